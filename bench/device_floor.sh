#!/usr/bin/env bash
# The standalone program's audio path without its window, thread by thread: what the device
# alone costs (JUCE's audio thread and ALSA's PulseAudio client), what the engine adds at rest
# on the live input, and what playing a file adds. Set beside bench/standalone_idle_threads.sh
# and bench/standalone_cost.sh, run on the same machine, it splits the program's figures into
# the audio path and the window. Same sound path as those scripts: a PulseAudio null sink
# reached through ALSA's "pulse" device, with a private XDG_RUNTIME_DIR and HOME. Not a test:
# it prints figures.
#
# usage: device_floor.sh FLOOR_BINARY AUDIO_FILE [SECONDS]
#   FLOOR_BINARY  temolan-device-floor from the build's bench folder
#   SECONDS       length of each measurement (default 20)
set -euo pipefail
binary="$(realpath "$1")"
file="$(realpath "$2")"
seconds="${3:-20}"

# shellcheck source=../tests/deliverables/desktop_session.sh
. "$(dirname "$0")/../tests/deliverables/desktop_session.sh"
# shellcheck source=thread_figures.sh
. "$(dirname "$0")/thread_figures.sh"
need_tools pulseaudio pactl bc
make_private_home
output="$home"
end_session_on_exit
start_null_sink

for mode in device engine file; do
    "$binary" "$mode" "$file" > "$home/app.log" 2>&1 &
    app_pid=$!
    wait_for 15 bash -c "pactl list short sink-inputs | grep -q ." || fail "the $mode run plays nothing into PulseAudio"
    # As the standalone script: the first seconds of a device hold its start-up.
    sleep 5
    kill -0 "$app_pid" || fail "the $mode run ended"
    measure_threads "$app_pid" "$seconds" "$mode, $seconds s"
    kill "$app_pid"
    wait "$app_pid" 2> /dev/null || true
    app_pid=""
    wait_for 10 bash -c "! pactl list short sink-inputs | grep -q ." || true
done
