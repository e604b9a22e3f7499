#!/usr/bin/env bash
# How long the standalone program takes to end after its window's close button is clicked:
# from the click to the end of the process, with the audio device open or opening (a
# PulseAudio null sink behind ALSA's "pulse" device). Runs under its own X display with a
# private HOME and XDG_RUNTIME_DIR. Not a test: it prints figures, one a run, then the median
# and the spread of each case.
#
# The first start in the fresh home is reported on its own line. Then, RUNS times each:
#   at-once    the click comes as soon as the program plays into the sound server, while the
#              device may still be opening (the null sink's monitor delivers its first input
#              up to two seconds late, and the open waits for it);
#   settled    the click comes three seconds later, with the device running;
#   recording  the click comes a second into a recording.
#
# usage: standalone_quit_time.sh STANDALONE_BINARY [RUNS]
# With WINDOW_MANAGER set it runs under openbox; with UPDATE_CHECK set the automatic update
# check stays on, as for a new user. With STRACE_PREFIX set, each run's thread ends, fsyncs,
# renames and closes are traced (strace -f -tt) into PREFIX-CASE-N.txt, to see where the time
# goes (the trace itself slows the program down about three times).
set -euo pipefail
binary="$(realpath "$1")"
runs="${2:-5}"

if [ -z "${TEMOLAN_OWN_DISPLAY:-}" ]; then
    TEMOLAN_OWN_DISPLAY=1 exec "$(dirname "$0")/../tests/support/on_own_display.sh" "$0" "$@"
fi
# shellcheck source=../tests/deliverables/desktop_session.sh
. "$(dirname "$0")/../tests/deliverables/desktop_session.sh"
need_tools pulseaudio pactl xdotool xwininfo soxi
make_private_home
output="$home"

# The window manager, when there is one, ends with the display.
pulse_pid=""
app_pid=""
end_programs()
{
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2> /dev/null || true
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2> /dev/null && wait "$pulse_pid" 2> /dev/null || true
    rm -rf "$home"
}
trap end_programs EXIT

# With WINDOW_MANAGER set, under openbox as on a desktop.
if [ -n "${WINDOW_MANAGER:-}" ]; then
    openbox > "$home/openbox.log" 2>&1 &
    wait_for 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"
fi

start_null_sink
write_interface_settings microphoneHintShown=1
# As a new user runs it: the automatic update check on (it finds no server here).
[ -z "${UPDATE_CHECK:-}" ] || sed -i '/updateAutoCheck/d' "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings"

# One start, one click on the close button ($1: the run's number, $2: the case); prints
# milliseconds.
quit_once()
{
    local run="$1" case="$2" x y w h start_ns end_ns status
    if [ -n "${STRACE_PREFIX:-}" ]; then
        strace -f -tt -e trace=process,fsync,rename,unlink,exit_group,close -o "$STRACE_PREFIX-$case-$run.txt" "$binary" > "$home/app.log" 2>&1 &
    else
        "$binary" > "$home/app.log" 2>&1 &
    fi
    app_pid=$!
    wait_for 30 find_window || fail "no TEMOLAN window"
    wait_for 15 bash -c "pactl list short sink-inputs | grep -q ." || fail "the program plays nothing into PulseAudio"
    read -r x y w h < <(geometry_of "$window")
    [ "$case" != settled ] || sleep 3
    if [ "$case" = recording ]; then
        xdotool mousemove --sync "$((x + w / 2))" "$((y + h / 2))"
        xdotool key r
        wait_for 10 bash -c "ls '$home/Music/TEMOLAN/'*.wav" || fail "no recording started"
        sleep 1
    fi
    # JUCE's own title bar: the close button is its rightmost button, about a title bar's
    # height wide (26 px), inside a 4 px border. The pointer leaves the spot first: a --sync
    # move to where the pointer already is (the previous run's click) waits some 17 s for a
    # motion that never comes, and the click would then always find the device long open.
    xdotool mousemove "$((x + w / 4))" "$((y + h - 8))"
    xdotool mousemove --sync "$((x + w - 20))" "$((y + 16))"
    start_ns="$(date +%s%N)"
    xdotool click 1
    status=0
    wait "$app_pid" || status=$?
    end_ns="$(date +%s%N)"
    app_pid=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    if [ "$case" = recording ]; then
        local take
        take="$(ls -t "$home/Music/TEMOLAN/"*.wav | head -n 1)"
        soxi -D "$take" > /dev/null 2>&1 || fail "the take $take is not a complete file"
        rm -f "$home/Music/TEMOLAN/"*.wav
    fi
    echo $(( (end_ns - start_ns) / 1000000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -n | awk 'NR == 1 { low = $1 } { high = $1 } END { print low "-" high }'; }

echo "first start in a fresh home (at-once): close button to process end $(quit_once 0 at-once) ms"
for case in ${CASES:-at-once settled recording}; do
    times=()
    for run in $(seq "$runs"); do
        times+=("$(quit_once "$run" "$case")") || { echo "${times[*]}"; exit 1; }
    done
    echo "$case: close button to process end (ms): ${times[*]}; median $(printf '%s\n' "${times[@]}" | median), spread $(printf '%s\n' "${times[@]}" | spread)"
done
