#!/usr/bin/env bash
# How fast the standalone window answers the pointer on a desktop with a window manager:
# Xvfb with openbox, the program idle, the pointer moved between empty spectrum and the band's
# lower edge (the cursor name changes, read through XFixes), and clicks on the settings button
# (the menu window maps). Prints every sample and the median and worst of each.
#
# usage: desktop_latency.sh STANDALONE_BINARY XPROBE_BINARY [ROUNDS]
set -euo pipefail
binary="$1"
probe="$2"
rounds="${3:-10}"
. "$(dirname "$0")/../tests/deliverables/desktop_session.sh"

# SLOW_X=1 runs the X server at the lowest priority, as on a machine busy with other work:
# its replies come late, and events that arrive meanwhile land in Xlib's queue.
if [ -n "${SLOW_X:-}" ] && [ -z "${BENCH_X_STARTED:-}" ]; then
    displayfile="$(mktemp)"
    exec 5> "$displayfile"
    nice -n 19 Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
    DISPLAY=":$(head -n 1 "$displayfile")" BENCH_X_STARTED=1 "$0" "$@" || true
    kill "$xvfb_pid"
    rm -f "$displayfile"
    exit 0
fi
ensure_display "$@"

need_tools openbox pulseaudio pactl xdotool xwininfo bc
make_private_home
output="$home"
wm_pid=""
app_pid=""
pulse_pid=""
cleanup()
{
    [ -n "${player_pid:-}" ] && kill "$player_pid" 2> /dev/null || true
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2> /dev/null || true
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

write_interface_settings microphoneHintShown=1

# The audio callback runs into a PulseAudio null sink, as on a desktop with a sound card.
start_null_sink

# A voice-like sound on the live input (the null sink's monitor): the panels animate as they
# do while someone speaks.
player_pid=""
if command -v sox > /dev/null && command -v paplay > /dev/null; then
    sox -n -r 48000 -c 1 -b 16 "$home/noise.wav" synth 60 pinknoise vol 0.3 tremolo 3 90
    paplay "$home/noise.wav" > /dev/null 2>&1 &
    player_pid=$!
fi

openbox > "$home/openbox.log" 2>&1 &
wm_pid=$!
sleep 1
start_program
sleep 3

read -r win_x win_y win_w win_h < <(geometry_of "$window")
# The editor starts at 1296 x 810 inside the window's resize border, at the window's bottom.
border=$(((win_w - 1296) / 2))
scale="$(echo "($win_w - 2 * $border) / 1440" | bc -l)"
left="$((win_x + border))"
canvas_top="$(echo "$win_y + $win_h - $border - 900 * $scale" | bc -l)"
# A canvas point in screen pixels.
at() { printf '%.0f %.0f\n' "$(echo "$left + $1 * $scale" | bc -l)" "$(echo "$canvas_top + $2 * $scale" | bc -l)"; }

# The spectrum well starts at canvas x 281 with the preset column shown; the band's lower
# edge (3 kHz by default) sits 595 units into it, and 300 units in is empty spectrum.
read -r empty_x empty_y < <(at 581 214)
read -r edge_x edge_y < <(at 877 214)
read -r settings_x settings_y < <(at 1314 47)

report()
{
    sort -n | awk -v what="$1" '{ v[NR] = $1 } END { if (NR == 0) { print what ": no samples"; exit }
        printf "%s: median %.1f ms, worst %.1f ms over %d samples\n", what, v[int((NR + 1) / 2)], v[NR], NR }'
}

hover=()
"$probe" hover "$empty_x" "$empty_y" 2000 > /dev/null || true
for _ in $(seq "$rounds"); do
    sleep 0.4
    hover+=("$("$probe" hover "$edge_x" "$edge_y" 10000)")
    sleep 0.4
    hover+=("$("$probe" hover "$empty_x" "$empty_y" 10000)")
done
echo "hover samples (ms): ${hover[*]}"
printf '%s\n' "${hover[@]}" | grep -v timeout | report "hover to cursor change"

click=()
for _ in $(seq "$rounds"); do
    sleep 0.4
    click+=("$("$probe" click "$settings_x" "$settings_y" 10000)")
    sleep 0.3
    xdotool key Escape
    sleep 0.3
done
echo "click samples (ms): ${click[*]}"
printf '%s\n' "${click[@]}" | grep -v timeout | report "click to menu shown"
