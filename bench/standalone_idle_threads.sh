#!/usr/bin/env bash
# Where the standalone program's idle time goes, thread by thread: per thread the CPU share of
# one core and the wake-ups a second (voluntary and involuntary context switches), measured
# from /proc once nothing moves any more (no file, no first-start notice, the level strip at
# rest, the pointer outside the window). Runs under its own Xvfb with a PulseAudio null sink
# reached through ALSA's "pulse" device, both with a private XDG_RUNTIME_DIR and HOME. Not a
# test: it prints figures.
#
# usage: standalone_idle_threads.sh STANDALONE_BINARY [SECONDS] [WIDTH]
#   SECONDS  length of the measurement (default 10)
#   WIDTH    window width to measure at, the height follows the 16:10 canvas (default: as opened)
set -euo pipefail
binary="$(realpath "$1")"
seconds="${2:-10}"
width="${3:-}"

# A display of its own, large enough for the biggest window.
if [ -z "${TEMOLAN_OWN_DISPLAY:-}" ]; then
    TEMOLAN_OWN_DISPLAY=1 exec "$(dirname "$0")/../tests/support/on_own_display.sh" --screen 3000x1900x24 "$0" "$@"
fi

# shellcheck source=../tests/deliverables/desktop_session.sh
. "$(dirname "$0")/../tests/deliverables/desktop_session.sh"
# shellcheck source=thread_figures.sh
. "$(dirname "$0")/thread_figures.sh"
need_tools pulseaudio pactl xdotool xwininfo bc
make_private_home
output="$home"
end_session_on_exit

start_null_sink
# The first-start microphone notice would keep the level strip moving for ten seconds.
write_interface_settings microphoneHintShown=1
start_program 30
wait_for 15 bash -c "pactl list short sink-inputs | grep -q ." || fail "the program plays nothing into PulseAudio"

if [ -n "$width" ]; then
    read -r _ _ first_w first_h < <(geometry_of "$window")
    bar=$((first_h - first_w * 900 / 1440))
    xdotool windowsize --sync "$window" "$width" "$((width * 900 / 1440 + bar))" 2> /dev/null || true
    xdotool windowmove --sync "$window" 0 0 2> /dev/null || true
fi
xdotool mousemove 2990 1890
# The level strip shows the last eight seconds; then two more for everything to settle.
sleep 12

read -r _ _ shown_w shown_h < <(geometry_of "$window")
measure_threads "$app_pid" "$seconds" "window ${shown_w}x${shown_h}, idle for $seconds s"
