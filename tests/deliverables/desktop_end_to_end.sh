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

pids=()
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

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

# Starts openbox and the program on the current display; sets window.
window=""
start_desktop()
{
    openbox > "$home/openbox-$1.log" 2>&1 &
    pids+=($!)
    wait_for 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"
    start_program
    pids+=("$app_pid")
    sleep 2
    kill -0 "$app_pid" || fail "the program ended"
}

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
"$probe" hover "$empty_x" "$empty_y" 2000 > /dev/null || true
sleep 0.5
hover=()
for _ in 1 2 3; do
    hover+=("$(latency "hover onto the band edge" hover "$edge_x" "$edge_y")")
    wait_for 2 bash -c "[ \"\$('$probe' cursor)\" = sb_h_double_arrow ]" || fail "the cursor over the band edge is $("$probe" cursor)"
    sleep 0.3
    hover+=("$(latency "hover off the band edge" hover "$empty_x" "$empty_y")")
    sleep 0.3
done

# --- click: the settings button opens its menu
read -r settings_x settings_y < <(at 1314 47)
click=()
for _ in 1 2 3; do
    click+=("$(latency "click on the settings button" click "$settings_x" "$settings_y")")
    sleep 0.3
    xdotool key Escape
    sleep 0.5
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
differing_pixels() { compare -metric AE -fuzz 3% "$home/$1.png" "$home/$2.png" null: 2>&1 || true; }
# The mode control (Split / Wide), where its focus frame shows.
mode_pixels() { pixels_around 763 581 "$1"; }
mode_pixels mode-unfocused
read -r knob_x knob_y < <(at 352 585)
xdotool mousemove --sync "$knob_x" "$knob_y"
sleep 0.5
value_lit 352 || fail "the threshold's value is not lit while the pointer is on its knob"
xdotool mousemove --sync "$empty_x" "$empty_y"
sleep 0.5
! value_lit 352 || fail "the threshold's value stays lit after the pointer left its knob"
xdotool mousemove --sync "$knob_x" "$knob_y" click 1
xdotool mousemove --sync "$empty_x" "$empty_y"
sleep 0.3
xdotool key Tab
sleep 0.5
shot knob-focus-moved
! value_lit 352 || fail "the threshold's value stays lit after Tab took the focus from its knob"
value_lit 465 || fail "the frequency's value is not lit when Tab gave its knob the focus"
# Past the range knob to the mode control, then on to the next.
xdotool key Tab
sleep 0.3
xdotool key Tab
sleep 0.5
mode_pixels mode-focused
[ "$(differing_pixels mode-unfocused mode-focused)" -gt 50 ] || fail "the mode control has the focus but shows no frame"
xdotool key Tab
sleep 0.5
mode_pixels mode-left
[ "$(differing_pixels mode-unfocused mode-left)" -lt 10 ] || fail "the mode control kept its focus frame after Tab moved on"
# The stereo choice's outline brightens under the pointer and darkens when it leaves (but for
# a few edge pixels of its arrow). A quick pass across it, as a hand moves: outside, its bare
# left end, its text, off its right end.
pixels_around 1328 581 choice-away
for cx in 1212 1262 1312 1362; do
    read -r x y < <(at "$cx" 575)
    xdotool mousemove "$x" "$y"
    sleep 0.012
done
sleep 0.3
pixels_around 1328 581 choice-hovered
[ "$(differing_pixels choice-away choice-hovered)" -gt 50 ] || fail "the stereo choice shows no hover"
read -r x y < <(at 1412 575)
xdotool mousemove "$x" "$y"
sleep 0.012
xdotool mousemove --sync "$empty_x" "$empty_y"
sleep 0.5
pixels_around 1328 581 choice-left
[ "$(differing_pixels choice-away choice-left)" -lt 20 ] || fail "the stereo choice still looks hovered after the pointer left"

# --- hold R for three seconds with the server's auto-repeat: one take
read -r logo_x logo_y < <(at 200 47)
xdotool mousemove --sync "$logo_x" "$logo_y" click 1
sleep 0.5
xset r on 2> /dev/null || true
xdotool keydown r
sleep 3
xdotool keyup r
sleep 1
shot held-r
takes="$(find "$home/Music/TEMOLAN" -maxdepth 1 -type f -name 'TEMOLAN *' 2> /dev/null | wc -l)"
[ "$takes" = 1 ] || fail "holding R for 3 s made $takes takes"
xdotool key r
sleep 1
takes="$(find "$home/Music/TEMOLAN" -maxdepth 1 -type f -name 'TEMOLAN *' | wc -l)"
[ "$takes" = 1 ] || fail "the press that stops it made $takes takes in all"
take="$(find "$home/Music/TEMOLAN" -maxdepth 1 -type f -name 'TEMOLAN *')"
duration="$(soxi -D "$take")"
echo "held R: one take of $duration s"
echo "$duration" | awk '{ exit !($1 >= 3.0) }' || fail "the take lasts $duration s, not the 4 s between the presses"

# --- open the 22050 Hz file through the bar's open button (canvas 24 + 246, 840 + 23)
read -r open_x open_y < <(at 270 863)
xdotool mousemove --sync "$open_x" "$open_y" click 1
open_in_dialog "$home/voice/voice22.wav"
sleep 1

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
sleep 1
shot rate-notice
stacked_above "$notice" "$window" || fail "the rate notice is stacked below the window"
stacked_above "$save" "$window" || fail "the save dialog is stacked below the window"

# A click on the window while they are open sinks neither.
read -r empty_x empty_y < <(at 700 300)
xdotool mousemove --sync "$empty_x" "$empty_y" click 1
sleep 1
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
sleep 0.3
xdotool key Return
exported="$home/voice/voice22 (TEMOLAN).wav"
wait_for 30 test -f "$exported" || fail "no exported file"
sleep 1
shot exported
[ "$(soxi -r "$exported")" = "22050" ] || fail "the export is not at the file's own rate"

# --- every Tab stop shows where the focus is. The file is stopped and the window left to come
# to rest, and a click on the logo ends the focus frames; from that picture on, each press of a
# round of Tab must change the window. The middle of the source bar (its notice and the file's
# overview) is masked out.
read -r stop_x stop_y < <(at 340 863)
xdotool mousemove --sync "$stop_x" "$stop_y" click 1
xdotool mousemove --sync "$logo_x" "$logo_y" click 1
xdotool mousemove --sync 1 1
read -r mask_left mask_top < <(at 430 843)
read -r mask_right mask_bottom < <(at 900 883)
# Uncompressed, as the round takes one picture a stop.
masked_shot()
{
    import -window root miff:- | convert miff:- -fill black \
        -draw "rectangle $mask_left,$mask_top $mask_right,$mask_bottom" "$home/$1.miff"
}
changed_pixels() { compare -metric AE -fuzz 3% "$home/$1.miff" "$home/$2.miff" null: 2>&1 || true; }
at_rest()
{
    masked_shot rest-a
    sleep 0.5
    masked_shot rest-b
    [ "$(changed_pixels rest-a rest-b)" -lt 10 ]
}
rested=""
for _ in $(seq 30); do at_rest && { rested=1; break; }; done
[ -n "$rested" ] || fail "the window did not come to rest after the file stopped"
masked_shot tab-none
for stop in $(seq 1 44); do
    xdotool key Tab
    sleep 0.2
    masked_shot tab-step
    [ "$(changed_pixels tab-none tab-step)" -gt 30 ] || fail "Tab stop $stop shows nothing of the focus"
done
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
wait_for 5 fits || fail "the window ($win_w x $win_h at $win_x, $win_y, frame $frame) does not fit the 1280 x 800 screen"

# The same resize border as on the wide screen.
scale="$(echo "($win_w - 2 * $border) / 1440" | bc -l)"
left=$((win_x + border))
canvas_top="$(echo "$win_y + $win_h - $border - 900 * $scale" | bc -l)"
read -r settings_x settings_y < <(at 1314 47)
xdotool mousemove --sync "$settings_x" "$settings_y" click 1
sleep 0.8
xdotool key Down Down Right
sleep 0.5
shot size-menu
xdotool key Up Return
sleep 1.5
shot largest-size
wait_for 5 fits || fail "after the largest offered size the window ($win_w x $win_h at $win_x, $win_y, frame $frame) does not fit"
echo "1280 x 800 after the largest offered size: window $win_w x $win_h at $win_x, $win_y"
echo "the desktop answered, kept its dialogs above the window and fitted the screen"
