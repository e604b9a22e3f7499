#!/usr/bin/env bash
# SIGTERM and SIGINT while the standalone program records end it in order: the take is
# complete (a WAV header that counts every frame in the file, a FLAC stream with its MD5
# signature, an Ogg stream with its last page marked), and the program exits with status 0.
# A PulseAudio null sink, reached through ALSA's "pulse" device, runs the audio callback.
#
# usage: standalone_stops_on_signal.sh STANDALONE_BINARY OUTPUT_FOLDER (a failure's picture)
#        standalone_stops_on_signal.sh STANDALONE_BINARY OUTPUT_FOLDER SIGNAL FORMAT EXTENSION
#        (one take: what the first form runs for each format)
set -euo pipefail
binary="$1"
output="$2"
. "$(dirname "$0")/desktop_session.sh"

# The three takes at once, each with a display, a home and a sound server of its own: three
# starts of the program then take the time of one.
if [ $# -eq 2 ]; then
    rm -rf "$output"
    mkdir -p "$output"
    rounds=("TERM 0 .wav" "INT 1 .flac" "TERM 2 .ogg")
    round_pids=()
    for round in "${rounds[@]}"; do
        read -r signal format extension <<< "$round"
        "$0" "$binary" "$output/$signal$extension" "$signal" "$format" "$extension" > "$output/$signal$extension.log" 2>&1 &
        round_pids+=($!)
    done
    status=0
    for i in "${!rounds[@]}"; do
        wait "${round_pids[$i]}" || status=1
        read -r signal format extension <<< "${rounds[$i]}"
        cat "$output/$signal$extension.log"
    done
    [ "$status" -eq 0 ] && echo "PASSED"
    exit "$status"
fi

ensure_display "$@"

need_tools pulseaudio pactl xdotool xwininfo soxi bc od import
begin_session
end_session_on_exit

start_null_sink

# Whether the take was finished: the container says it ends where the file ends.
uint_at() { od -An -t "u$3" -j "$2" -N "$3" "$1" | tr -d ' '; }
take_is_complete()
{
    local file="$1" length
    length="$(stat -c %s "$file")"
    case "$file" in
        *.wav)
            # RIFF size + 8 is the file; the data chunk, after the others, runs to its end.
            [ "$(( $(uint_at "$file" 4 4) + 8 ))" -eq "$length" ] || return 1
            local position=12 kind size
            while [ $((position + 8)) -le "$length" ]; do
                kind="$(dd if="$file" bs=1 skip="$position" count=4 status=none)"
                size="$(uint_at "$file" $((position + 4)) 4)"
                if [ "$kind" = data ]; then
                    echo "data: $size bytes in the header, $((length - position - 8)) in the file"
                    [ "$size" -gt 0 ] && [ $((position + 8 + size + (size & 1))) -eq "$length" ]
                    return
                fi
                position=$((position + 8 + size + (size & 1)))
            done
            return 1 ;;
        *.flac)
            # The encoder's MD5 signature of the sound lands in STREAMINFO only when it finishes.
            [ "$(od -An -tx1 -j 26 -N 16 "$file" | tr -d ' \n')" != "00000000000000000000000000000000" ] ;;
        *.ogg)
            # The last page carries the end-of-stream flag.
            local last
            last="$(grep -obUa OggS "$file" | tail -n 1 | cut -d: -f1)"
            [ -n "$last" ] && [ $(( $(uint_at "$file" $((last + 5)) 1) & 4 )) -ne 0 ] ;;
    esac
}

# Records about two seconds, sends the signal, checks the take and the exit.
record_and_signal()
{
    local signal="$1" format="$2" extension="$3"
    rm -rf "$home/Music/TEMOLAN"
    write_interface_settings "recordFormat=$format"

    start_program
    wait_for 10 bash -c "pactl list short sink-inputs | grep -q ." || fail "the program plays nothing into PulseAudio"

    # The record button of the source bar (canvas 1440 x 900 at the bottom of the window).
    local win_x win_y win_w win_h scale x y
    read -r win_x win_y win_w win_h < <(geometry_of "$window")
    scale="$(echo "$win_w / 1440" | bc -l)"
    x="$(printf '%.0f' "$(echo "$win_x + (24 + 390) * $scale" | bc -l)")"
    y="$(printf '%.0f' "$(echo "$win_y + $win_h - 900 * $scale + (840 + 23) * $scale" | bc -l)")"
    xdotool mousemove --sync "$x" "$y" click 1

    local take=""
    find_take() { take="$(find "$home/Music/TEMOLAN" -maxdepth 1 -type f -name "TEMOLAN *$extension" 2> /dev/null | head -n 1)"; [ -n "$take" ]; }
    wait_for 10 find_take || fail "the record button started no recording"
    # About two seconds on disk (the take is brought up to date twice a second) before the signal.
    take_holds() { soxi -D "$take" 2> /dev/null | awk '{ exit !($1 >= 2.0) }'; }
    wait_for 15 take_holds || fail "the take does not grow to two seconds"
    kill -0 "$app_pid" || fail "the program ended while recording"

    kill -"$signal" "$app_pid"
    local status=0
    for _ in $(seq 150); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2> /dev/null && fail "SIG$signal: the program did not end within 15 s"
    wait "$app_pid" || status=$?
    app_pid=""
    # The next start looks for the program's stream: the sound server must have dropped this one.
    wait_for 10 bash -c "! pactl list short sink-inputs | grep -q ." || fail "the ended program's stream stayed"
    [ "$status" -eq 0 ] || fail "SIG$signal: the program ended with status $status"

    take_is_complete "$take" || fail "SIG$signal: the $extension take is not complete"
    local seconds
    seconds="$(soxi -D "$take")"
    echo "SIG$signal while recording $extension: exit status 0, complete take of $seconds s"
    [ "$(echo "$seconds >= 1.5" | bc -l)" -eq 1 ] || fail "SIG$signal: the take holds only $seconds s"
}

record_and_signal "$3" "$4" "$5"
