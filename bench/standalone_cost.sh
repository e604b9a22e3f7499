#!/usr/bin/env bash
# What the standalone program costs as a user runs it: the time from start to its first mapped
# window, then per window size the CPU share of one core while idle (no file, nothing moving)
# and while a file plays, and the peak resident memory. Runs under its own Xvfb with a
# PulseAudio null sink reached through ALSA's "pulse" device, both with a private
# XDG_RUNTIME_DIR and HOME. Not a test: it prints figures.
#
# usage: standalone_cost.sh STANDALONE_BINARY AUDIO_FILE [SECONDS] [SIZES]
#   AUDIO_FILE  lasts at least SECONDS times the number of sizes, plus a few seconds
#   SECONDS  length of each idle and playing measurement (default 30)
#   SIZES    window widths to measure, heights follow the 16:10 canvas (default "1296 2880")
# With PROFILE_PREFIX set, perf records the program while it plays, one file per size
# (PREFIX-idle-WIDTH.data, PREFIX-playing-WIDTH.data), after the CPU measurement of that size.
set -euo pipefail
binary="$(realpath "$1")"
file="$(realpath "$2")"
seconds="${3:-30}"
sizes="${4:-1296 2880}"

# shellcheck source=../tests/deliverables/desktop_session.sh
. "$(dirname "$0")/../tests/deliverables/desktop_session.sh"
# shellcheck source=thread_figures.sh
. "$(dirname "$0")/thread_figures.sh"
need_tools Xvfb pulseaudio pactl xdotool xwininfo bc
make_private_home
output="$home"

xvfb_pid=""
pulse_pid=""
app_pid=""
cleanup()
{
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2> /dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

# A display of its own, large enough for the biggest window; -displayfd picks a free number.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 3000x1900x24 -nolisten tcp > "$home/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 display_number <&"$display_fd" || fail "Xvfb did not start"
export DISPLAY=":$display_number"

start_null_sink
mkdir -p "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN"
cat > "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="updateAutoCheck" val="0"/>
</PROPERTIES>
EOF

ticks="$(getconf CLK_TCK)"
# The share of one core the process used over the given seconds.
measure_cpu()
{
    local before after
    before="$(process_ticks "$app_pid")"
    sleep "$1"
    after="$(process_ticks "$app_pid")"
    echo "scale=1; 100 * ($after - $before) / $ticks / $1" | bc -l
}

start_ns="$(date +%s%N)"
start_program 30
mapped_ns="$(date +%s%N)"
echo "first window mapped after $(( (mapped_ns - start_ns) / 1000000 )) ms"

wait_for 15 bash -c "pactl list short sink-inputs | grep -q ." || fail "the program plays nothing into PulseAudio"
echo "audio device running after $(( ($(date +%s%N) - start_ns) / 1000000 )) ms"
sleep 3

# JUCE's own open dialog: the file name box runs across it 63 px above its bottom edge.
open_file()
{
    local win_x win_y win_w win_h scale canvas_top x y dialog dx dy dw dh
    read -r win_x win_y win_w win_h < <(geometry_of "$window")
    scale="$(echo "$win_w / 1440" | bc -l)"
    canvas_top="$(echo "$win_y + $win_h - 900 * $scale" | bc -l)"
    x="$(printf '%.0f' "$(echo "$win_x + (24 + 246) * $scale" | bc -l)")"
    y="$(printf '%.0f' "$(echo "$canvas_top + (840 + 23) * $scale" | bc -l)")"
    xdotool mousemove --sync "$x" "$y" click 1
    open_in_dialog "$file"
    xdotool mousemove 2990 1890
}

# The shell may show a bar above the editor: the window is that much taller than the canvas.
read -r _ _ first_w first_h < <(geometry_of "$window")
bar=$((first_h - first_w * 900 / 1440))
resize()
{
    local height=$(($1 * 900 / 1440 + bar))
    xdotool windowsize --sync "$window" "$1" "$height" 2> /dev/null || xdotool windowsize "$window" "$1" "$height"
    xdotool windowmove --sync "$window" 0 0 2> /dev/null || xdotool windowmove "$window" 0 0
    sleep 2
    read -r _ _ shown_w shown_h < <(geometry_of "$window")
    shown_h=$((shown_h - bar))
}

# Measures each size in turn; $1 names the phase (idle, playing) in the output and the profiles.
measure_sizes()
{
    for width in $sizes; do
        resize "$width"
        echo "editor ${shown_w}x${shown_h}: $1 $(measure_cpu "$seconds") % of one core"
        if [ -n "${PROFILE_PREFIX:-}" ]; then
            perf record -F 999 -g -p "$app_pid" -o "$PROFILE_PREFIX-$1-$width.data" -- sleep 10 > /dev/null 2>&1 || true
        fi
    done
}

# The pointer stays outside the window, so no hover state moves while measuring.
xdotool mousemove 2990 1890
measure_sizes idle

resize "${sizes%% *}"
open_file
sleep 1
measure_sizes playing

kill -0 "$app_pid" || fail "the program ended"
echo "peak resident memory $(awk '/VmHWM/ {print $2, $3}' "/proc/$app_pid/status")"
