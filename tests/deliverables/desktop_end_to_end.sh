#!/usr/bin/env bash
# The standalone program on a desktop with a window manager (openbox), driven as a person
# would: the cursor over a band handle and a click on a header button answer at once (the
# latencies are printed; the test only asks for under a second), a knob's value lights up with
# its hover and focus and the choices show their focus and hover, each only while they last, a
# held R records one take, the rate notice of a 22050 Hz export stays above the window and
# answers a click, every Tab stop shows the focus, and on a 1280 x 800 screen the window and
# every size the menu offers fit the screen.
#
# usage: desktop_end_to_end.sh STANDALONE_BINARY XPROBE_BINARY OUTPUT_FOLDER
set -euo pipefail
binary="$1"
probe="$2"
output="$3"
. "$(dirname "$0")/desktop_session.sh"

ensure_display "$@"

need_tools openbox Xvfb pulseaudio pactl xdotool xprop xwininfo sox soxi espeak-ng import

begin_session

end_pids_on_exit

# Waits up to $1 seconds of the clock for the command that follows to succeed: a check that
# takes a picture can itself take seconds on a busy machine, which wait_for's count of tries
# would stretch many times over.
wait_until()
{
    local deadline=$(($(date +%s%N) / 1000000 + $1 * 1000)); shift
    until "$@" > /dev/null 2>&1; do
        [ $(($(date +%s%N) / 1000000)) -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# Milliseconds from the probe, checked against the one-second bound.
latency()
{
    local what="$1"; shift
    local ms
    ms="$("$probe" "$@" 5000)" || fail "$what: no change within 5 s"
    echo "$what: $ms ms" >&2
    awk -v ms="$ms" 'BEGIN { exit !(ms < 1000) }' || fail "$what took $ms ms"
    echo "$ms"
}

# --- sound: a null sink behind ALSA's "pulse" device; a 22050 Hz voice file
start_null_sink
pids+=("$pulse_pid")
espeak-ng -w "$home/voice/voice22.wav" "She sells sea shells by the sea shore."
[ "$(soxi -r "$home/voice/voice22.wav")" = "22050" ] || fail "the voice file is not 22050 Hz"

write_interface_settings microphoneHintShown=1

# Starts openbox and the program on the current display and waits until the program plays into
# the sound server (it opens its device after its window shows); sets window.
window=""
start_desktop()
{
    openbox > "$home/openbox-$1.log" 2>&1 &
    pids+=($!)
    wait_for 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"
    start_program
    pids+=("$app_pid")
    wait_for 20 bash -c "pactl list short sink-inputs | grep -q ." || fail "the program plays nothing into PulseAudio"
    kill -0 "$app_pid" || fail "the program ended"
}

# The windows mapped on the root, menus and dialogs among them.
mapped_windows() { "$probe" windows; }
mapped_windows_are() { [ "$(mapped_windows)" = "$1" ]; }

# The client window's geometry, and the editor inside it: a resize border around it, at the
# window's bottom, at width / 1440.
geometry() { read -r win_x win_y win_w win_h < <(geometry_of "$window"); }
at()
{
    printf '%.0f %.0f\n' "$(echo "$left + $1 * $scale" | bc -l)" "$(echo "$canvas_top + $2 * $scale" | bc -l)"
}

# Whether window $1 is stacked above window $2 (both clients of the window manager).
stacked_above()
{
    xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" '
        { for (i = 5; i <= NF; ++i) { if ($i == a) ia = i; if ($i == b) ib = i } }
        END { exit !(ia > ib && ib > 0) }'
}

# ================= 1920 x 1080 with openbox
start_desktop wide
geometry
border=$(((win_w - 1296) / 2))
scale="$(echo "($win_w - 2 * $border) / 1440" | bc -l)"
left=$((win_x + border))
canvas_top="$(echo "$win_y + $win_h - $border - 900 * $scale" | bc -l)"
shot started

# --- hover: empty spectrum, then the band's lower edge (3 kHz, 595 units into the well at 281)
read -r empty_x empty_y < <(at 581 214)
read -r edge_x edge_y < <(at 877 214)
xdotool mousemove --sync "$empty_x" "$empty_y"
wait_for 2 bash -c "[ \"\$('$probe' cursor)\" != sb_h_double_arrow ]" || fail "the cursor off the band edge is $("$probe" cursor)"
hover=()
for _ in 1 2 3; do
    hover+=("$(latency "hover onto the band edge" hover "$edge_x" "$edge_y")")
    wait_for 2 bash -c "[ \"\$('$probe' cursor)\" = sb_h_double_arrow ]" || fail "the cursor over the band edge is $("$probe" cursor)"
    hover+=("$(latency "hover off the band edge" hover "$empty_x" "$empty_y")")
done

# --- click: the settings button opens its menu
read -r settings_x settings_y < <(at 1314 47)
click=()
windows_alone="$(mapped_windows)"
for _ in 1 2 3; do
    click+=("$(latency "click on the settings button" click "$settings_x" "$settings_y")")
    xdotool key Escape
    wait_for 5 mapped_windows_are "$windows_alone" || fail "Escape left the settings menu open"
done
echo "hover latencies (ms): ${hover[*]}"
echo "click latencies (ms): ${click[*]}"

# --- the value under a knob is lit while the knob is hovered or has the keyboard focus, and
# only then: the value lies below the knob's own box, which is all the knob repaints
value_lit()
{
    local x y blue
    read -r x y < <(at "$1" 658)
    blue="$(import -window root png:- | convert png:- -crop "56x14+$((x - 28))+$((y - 7))" +repage \
            -fx 'b-r' -format '%[fx:round(maxima.r*255)]' info:)"
    [ "$blue" -gt 85 ]
}
# The screen's pixels 140 x 40 around a canvas point, kept under a name.
pixels_around()
{
    local x y
    read -r x y < <(at "$1" "$2")
    import -window root png:- | convert png:- -crop "140x40+$((x - 70))+$((y - 20))" +repage "$home/$3.png"
}
value_dark() { ! value_lit "$1"; }
differing_pixels() { compare -metric AE -fuzz 3% "$home/$1.png" "$home/$2.png" null: 2>&1 || true; }
# Whether the pixels around a canvas point, taken now under name $4, differ from those under
# name $3 by more than $5 pixels (more_than) or by fewer than $5 (fewer_than).
more_than() { pixels_around "$1" "$2" "$4"; [ "$(differing_pixels "$3" "$4")" -gt "$5" ]; }
fewer_than() { pixels_around "$1" "$2" "$4"; [ "$(differing_pixels "$3" "$4")" -lt "$5" ]; }
# The mode control (Split / Wide), where its focus frame shows.
mode_pixels() { pixels_around 763 581 "$1"; }
mode_pixels mode-unfocused
read -r knob_x knob_y < <(at 352 585)
xdotool mousemove --sync "$knob_x" "$knob_y"
wait_until 3 value_lit 352 || fail "the threshold's value is not lit while the pointer is on its knob"
xdotool mousemove --sync "$empty_x" "$empty_y"
wait_until 3 value_dark 352 || fail "the threshold's value stays lit after the pointer left its knob"
xdotool mousemove --sync "$knob_x" "$knob_y" click 1
xdotool mousemove --sync "$empty_x" "$empty_y"
xdotool key Tab
wait_until 3 value_lit 465 || fail "the frequency's value is not lit when Tab gave its knob the focus"
shot knob-focus-moved
wait_until 3 value_dark 352 || fail "the threshold's value stays lit after Tab took the focus from its knob"
# Past the range knob to the mode control, then on to the next.
xdotool key Tab Tab
wait_until 3 more_than 763 581 mode-unfocused mode-focused 50 || fail "the mode control has the focus but shows no frame"
xdotool key Tab
wait_until 3 fewer_than 763 581 mode-unfocused mode-left 10 || fail "the mode control kept its focus frame after Tab moved on"
# The stereo choice's outline brightens under the pointer and darkens when it leaves (but for
# a few edge pixels of its arrow). A quick pass across it, as a hand moves: outside, its bare
# left end, its text, off its right end.
pixels_around 1328 581 choice-away
for cx in 1212 1262 1312 1362; do
    read -r x y < <(at "$cx" 575)
    xdotool mousemove "$x" "$y"
    sleep 0.012
done
wait_until 3 more_than 1328 581 choice-away choice-hovered 50 || fail "the stereo choice shows no hover"
read -r x y < <(at 1412 575)
xdotool mousemove "$x" "$y"
sleep 0.012
xdotool mousemove --sync "$empty_x" "$empty_y"
wait_until 3 fewer_than 1328 581 choice-away choice-left 20 || fail "the stereo choice still looks hovered after the pointer left"

# --- hold R for two seconds with the server's auto-repeat (after 660 ms, 25 a second): one take
read -r logo_x logo_y < <(at 200 47)
xdotool mousemove --sync "$logo_x" "$logo_y" click 1
xset r on 2> /dev/null || true
held=2
takes() { find "$home/Music/TEMOLAN" -maxdepth 1 -type f -name 'TEMOLAN *' 2> /dev/null | wc -l; }
xdotool keydown r
sleep "$held"
xdotool keyup r
wait_for 5 test "$(takes)" -gt 0 || fail "holding R made no take"
shot held-r
[ "$(takes)" = 1 ] || fail "holding R for $held s made $(takes) takes"
take="$(find "$home/Music/TEMOLAN" -maxdepth 1 -type f -name 'TEMOLAN *')"
# The press that stops it comes once the take on disk (brought up to date twice a second) holds
# half a second more than the hold.
take_holds() { soxi -D "$take" 2> /dev/null | awk -v least="$held" '{ exit !($1 >= least + 0.5) }'; }
wait_until 10 take_holds || fail "the take does not grow past $held s"
xdotool key r
# A take being recorded grows by 192 kB a second: one that stays the same size has ended.
take_ended() { local size; size="$(stat -c %s "$take")"; sleep 0.3; [ "$(stat -c %s "$take")" = "$size" ]; }
wait_until 10 take_ended || fail "the press of R did not stop the take"
[ "$(takes)" = 1 ] || fail "the press that stops it made $(takes) takes in all"
duration="$(soxi -D "$take")"
echo "held R: one take of $duration s"
echo "$duration" | awk -v held="$held" '{ exit !($1 >= held) }' || fail "the take lasts $duration s, not the time from the first press to the last"

# --- open the 22050 Hz file through the bar's open button (canvas 24 + 246, 840 + 23); it is
# open once the middle of the bar shows it
read -r mask_left mask_top < <(at 430 843)
read -r mask_right mask_bottom < <(at 900 883)
bar_middle() { import -window root png:- | convert png:- -crop "$((mask_right - mask_left))x$((mask_bottom - mask_top))+$mask_left+$mask_top" +repage "$home/$1.png"; }
bar_shows_the_file() { bar_middle bar-file; [ "$(differing_pixels bar-empty bar-file)" -gt 50 ]; }
bar_middle bar-empty
read -r open_x open_y < <(at 270 863)
xdotool mousemove --sync "$open_x" "$open_y" click 1
open_in_dialog "$home/voice/voice22.wav"
wait_until 10 bar_shows_the_file || fail "the source bar does not show the opened file"

# --- export: the rate notice and the save dialog open together
dialog=""
find_dialog() { dialog="$(xdotool search --onlyvisible --name "$1" | head -n 1)"; [ -n "$dialog" ]; }
read -r export_x export_y < <(at 1000 863)
xdotool mousemove --sync "$export_x" "$export_y" click 1
notice=""
find_notice() { notice="$(xdotool search --onlyvisible --name '^Export$' | head -n 1)"; [ -n "$notice" ]; }
wait_for 10 find_notice || fail "no rate notice"
wait_for 10 find_dialog 'Export processed audio' || fail "no save dialog"
save="$dialog"
wait_until 5 stacked_above "$notice" "$window" || fail "the rate notice is stacked below the window"
wait_until 5 stacked_above "$save" "$window" || fail "the save dialog is stacked below the window"
shot rate-notice

# A click on the window while they are open sinks neither. Nothing announces that it did not
# happen: the window manager is given half a second to do it.
read -r empty_x empty_y < <(at 700 300)
xdotool mousemove --sync "$empty_x" "$empty_y" click 1
sleep 0.5
shot clicked-window
stacked_above "$notice" "$window" || fail "a click on the window sank the rate notice"
stacked_above "$save" "$window" || fail "a click on the window sank the save dialog"

# OK: the notice's one button, centred at its bottom.
xdotool windowraise "$notice" 2> /dev/null || true
read -r nx ny nw nh < <(geometry_of "$notice")
xdotool mousemove --sync "$((nx + nw / 2))" "$((ny + nh - 26))" click 1
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Export\$' | grep -q ." || fail "the rate notice did not answer the click on OK"

read -r dx dy dw dh < <(geometry_of "$save")
xdotool mousemove --sync "$((dx + dw / 2))" "$((dy + dh - 63))" click 1
xdotool key Return
exported="$home/voice/voice22 (TEMOLAN).wav"
wait_for 30 test -f "$exported" || fail "no exported file"
shot exported
[ "$(soxi -r "$exported")" = "22050" ] || fail "the export is not at the file's own rate"

# --- every Tab stop shows where the focus is. The file is stopped and the window left to come
# to rest, and a click on the logo ends the focus frames; from that picture on, each press of a
# round of Tab must change the window. The middle of the source bar (its notice and the file's
# overview) is masked out. The probe takes the pictures itself, as it presses the keys.
read -r stop_x stop_y < <(at 340 863)
xdotool mousemove --sync "$stop_x" "$stop_y" click 1
xdotool mousemove --sync "$logo_x" "$logo_y" click 1
xdotool mousemove --sync 1 1
round="$("$probe" tabs 44 "$mask_left" "$mask_top" "$mask_right" "$mask_bottom" 3000)" || fail "$round"
echo "the focus showed at each of 44 Tab stops after (ms):" $round
kill "$app_pid" 2> /dev/null || true
wait "$app_pid" 2> /dev/null || true

# ================= 1280 x 800 with openbox
exec 5> "$home/display"
# -noreset: xprop, polling for the window manager, may connect and leave before openbox
# connects; a server that resets then can lose openbox in the middle of its start.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp -noreset > "$home/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 test -s "$home/display" || fail "no second X server"
export DISPLAY=":$(head -n 1 "$home/display")"
rm -rf "$home/Music/TEMOLAN"
start_desktop small
geometry
echo "1280 x 800: window $win_w x $win_h at $win_x, $win_y"
# The window with the window manager's frame around it lies on the screen.
fits()
{
    geometry
    local l r t b
    read -r l r t b < <(xprop -id "$window" _NET_FRAME_EXTENTS | awk -F' = ' '{ gsub(",", "", $2); print $2 }')
    frame="${l:-0} ${r:-0} ${t:-0} ${b:-0}"
    [ $((win_x - ${l:-0})) -ge 0 ] && [ $((win_y - ${t:-0})) -ge 0 ] \
        && [ $((win_x + win_w + ${r:-0})) -le 1280 ] && [ $((win_y + win_h + ${b:-0})) -le 800 ]
}
wait_until 5 fits || fail "the window ($win_w x $win_h at $win_x, $win_y, frame $frame) does not fit the 1280 x 800 screen"

# The same resize border as on the wide screen.
scale="$(echo "($win_w - 2 * $border) / 1440" | bc -l)"
left=$((win_x + border))
canvas_top="$(echo "$win_y + $win_h - $border - 900 * $scale" | bc -l)"
read -r settings_x settings_y < <(at 1314 47)
windows_alone="$(mapped_windows)"
"$probe" click "$settings_x" "$settings_y" 5000 > /dev/null || fail "the settings button opened no menu"
with_menu="$(mapped_windows)"
xdotool key Down Down Right
wait_for 5 bash -c "[ \"\$('$probe' windows)\" -gt $with_menu ]" || fail "the size menu did not open"
shot size-menu
before_size="$win_w x $win_h"
# The window opened at the size that fills this screen, the menu's last item ("Fit to Screen"):
# one more step up, past the separator, is the largest fixed size.
xdotool key Up Up Return
wait_for 5 mapped_windows_are "$windows_alone" || fail "the menus stayed open after a size was chosen"
resized() { geometry; [ "$win_w x $win_h" != "$before_size" ]; }
wait_until 5 resized || fail "the largest fixed size left the window at $before_size"
shot largest-size
wait_until 5 fits || fail "after the largest fixed size the window ($win_w x $win_h at $win_x, $win_y, frame $frame) does not fit"
echo "1280 x 800 after the largest fixed size: window $win_w x $win_h at $win_x, $win_y"
echo "the desktop answered, kept its dialogs above the window and fitted the screen"
