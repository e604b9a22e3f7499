#!/usr/bin/env bash
# What the audio device alone costs, for comparison with standalone_cost.sh's idle figure: a
# plain ALSA client plays silence and records from the same PulseAudio null sink, through the
# same "pulse" device, rate, format and period as the standalone program opens there (48 kHz,
# two channels of 32-bit float, 1024 frames). Prints the CPU share of one core that the two
# clients take together. Not a test: it prints figures. Needs aplay and arecord (alsa-utils).
#
# usage: device_floor.sh [SECONDS] [PERIOD_FRAMES]
set -euo pipefail
seconds="${1:-30}"
period="${2:-1024}"

# shellcheck source=../tests/deliverables/desktop_session.sh
. "$(dirname "$0")/../tests/deliverables/desktop_session.sh"
command -v aplay > /dev/null && command -v arecord > /dev/null \
    || { echo "missing aplay or arecord: apt-get install alsa-utils"; exit 1; }
need_tools pulseaudio pactl bc
make_private_home

pulse_pid=""
play_pid=""
record_pid=""
cleanup()
{
    for pid in "$play_pid" "$record_pid" "$pulse_pid"; do
        [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
    done
    wait 2> /dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

start_null_sink

format=(-q -D pulse -t raw -f FLOAT_LE -c 2 -r 48000 --period-size="$period" --buffer-size=$((2 * period)))
aplay "${format[@]}" /dev/zero &
play_pid=$!
arecord "${format[@]}" > /dev/null &
record_pid=$!
sleep 3

ticks="$(getconf CLK_TCK)"
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$play_pid/stat" "/proc/$record_pid/stat" | paste -sd+ | bc; }
before="$(cpu_ticks)"
sleep "$seconds"
after="$(cpu_ticks)"
echo "ALSA playback and capture through PulseAudio, $period frames: $(echo "scale=2; 100 * ($after - $before) / $ticks / $seconds" | bc -l) % of one core"
