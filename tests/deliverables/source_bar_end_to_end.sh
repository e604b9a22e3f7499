#!/usr/bin/env bash
# The standalone program as a user drives it: open a voice file through the dialog, let it
# play, record two seconds with R, export it through the current settings. A PulseAudio null
# sink, reached through ALSA's "pulse" device, runs the audio callback without a sound card.
#
# usage: source_bar_end_to_end.sh STANDALONE_BINARY OUTPUT_FOLDER
set -euo pipefail
binary="$1"
output="$2"
. "$(dirname "$0")/desktop_session.sh"

ensure_display "$@"

need_tools pulseaudio pactl xdotool sox soxi espeak-ng import xwininfo

begin_session

pulse_pid=""
app_pid=""
cleanup()
{
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

# --- the voice: espeak-ng at 48 kHz, with 150 ms bursts of 6 kHz twice as loud as sibilants get
voice="$home/voice/voice.wav"
espeak-ng -w "$home/voice22.wav" "Sixty six sisters sell seashells by the seashore. She sees cheese, so she says yes."
sox "$home/voice22.wav" -r 48000 "$home/voice48.wav" norm -3
sox -n -r 48000 -c 1 "$home/burst.wav" synth 0.15 sine 6000 vol 0.3 pad 0.1 0.35
sox "$home/burst.wav" "$home/bursts.wav" repeat 8
sox -m "$home/voice48.wav" "$home/bursts.wav" -b 16 "$voice"
source_samples="$(soxi -s "$voice")"

# --- the sound path: a null sink that the ALSA "pulse" device plays into
start_null_sink

# The user chose FLAC for recordings earlier (the interface's own settings file); no update
# check from a test.
write_interface_settings recordFormat=1

start_program
kill -0 "$app_pid" || fail "the program ended"

# The audio callback really runs: the program is a client of the null sink.
wait_for 10 bash -c "pactl list short sink-inputs | grep -q ." || fail "the program plays nothing into PulseAudio"
shot started

# Window geometry: the editor shows its 1440 x 900 canvas at width / 1440, at the bottom of
# the window (the shell may put a notice bar above it).
read -r win_x win_y win_w win_h < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                                                  /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
scale="$(echo "$win_w / 1440" | bc -l)"
canvas_top="$(echo "$win_y + $win_h - 900 * $scale" | bc -l)"

# Clicks a point of the source bar, given in canvas units inside the bar (24, 840, 1392, 46).
click_bar()
{
    local x y
    x="$(printf '%.0f' "$(echo "$win_x + (24 + $1) * $scale" | bc -l)")"
    y="$(printf '%.0f' "$(echo "$canvas_top + (840 + $2) * $scale" | bc -l)")"
    xdotool mousemove --sync "$x" "$y" click 1
}

# Types into the window that has the keyboard focus.
type_text() { xdotool type --delay 20 "$1"; }

# The bar's buttons: open, (microphone before it), record, export; all 32 px, centred at 23.
open_x=246
export_x=976

# --- open the voice file through the dialog
click_bar "$open_x" 23
open_in_dialog "$voice" open-dialog
sleep 1
shot playing

# --- record two seconds with R (the window has the keyboard focus)
# A click on the window's title bar gives the window the keyboard focus back.
xdotool mousemove --sync "$((win_x + win_w / 2))" "$((win_y + 10))" click 1
xdotool windowfocus --sync "$window" 2> /dev/null || true
sleep 0.3
xdotool key r
started_at="$(date +%s.%N)"
# The picture is taken while the take grows, in the background: taking it can outlast the two
# seconds on a busy machine.
step=$((step + 1))
import -window root "$output/$(printf '%02d' "$step")-recording.png" &
picture=$!
sleep "$(echo "2 - ($(date +%s.%N) - $started_at)" | bc -l | awk '{ print ($1 > 0 ? $1 : 0) }')"
xdotool key r

recording="$(find "$home/Music/TEMOLAN" -maxdepth 1 -type f -name 'TEMOLAN *' 2> /dev/null | head -n 1 || true)"
[ -n "$recording" ] || fail "no recording in Music/TEMOLAN"
# The FLAC encoder writes the MD5 signature of the sound into STREAMINFO when the take ends.
take_ended() { [ "$(od -An -tx1 -j 26 -N 16 "$recording" | tr -d ' \n')" != "00000000000000000000000000000000" ]; }
wait_for 10 take_ended || fail "the second press of R did not end the take"
wait "$picture" || true
shot recorded

# --- export through the save dialog, under its offered name
click_bar "$export_x" 23
find_save() { dialog="$(xdotool search --onlyvisible --name 'Export processed audio' | head -n 1)"; [ -n "$dialog" ]; }
wait_for 10 find_save || fail "the export dialog did not appear"
sleep 0.5
click_file_name_box "$dialog"
shot export-dialog
xdotool key Return
exported="$home/voice/voice (TEMOLAN).wav"
wait_for 30 test -f "$exported" || fail "no exported file"
wait_for 30 bash -c "! ls '$home/voice/'*.part*.wav" || fail "the temporary export file stayed"
shot exported

# --- the files
echo "recording: $(basename "$recording")"
soxi "$recording"
case "$recording" in *.flac) ;; *) fail "the recording is not in the chosen format (FLAC)";; esac
[ "$(soxi -t "$recording")" = "flac" ] || fail "the recording is not a FLAC file"
duration="$(soxi -D "$recording")"
echo "$duration" | awk '{ exit !($1 >= 1.5 && $1 <= 2.8) }' || fail "the recording lasts $duration s, not about 2 s"
peak="$(sox "$recording" -n stats 2>&1 | awk '/Pk lev dB/ {print $4}')"
echo "$peak" | awk '{ exit !($1 > -40) }' || fail "the recording is silent (peak $peak dB)"

export_samples="$(soxi -s "$exported")"
[ "$export_samples" = "$source_samples" ] || fail "the export has $export_samples samples, the source $source_samples"

band_level() { sox "$1" -n remix 1 sinc 5500-6500 stats 2>&1 | awk '/RMS lev dB/ {print $4}'; }
before="$(band_level "$voice")"
after="$(band_level "$exported")"
echo "6 kHz bursts: source $before dB, export $after dB"
echo "$before $after" | awk '{ exit !($1 - $2 >= 4) }' || fail "the bursts are only $(echo "$before - $after" | bc) dB quieter"

kill -0 "$app_pid" || fail "the program ended"
echo "recorded, exported and de-essed as a user would"
