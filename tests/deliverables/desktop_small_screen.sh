#!/usr/bin/env bash
# The standalone program on a laptop's 1366 x 768 screen with a window manager (openbox),
# driven as a person would: the window opens on the screen; turning the microphone off and on
# keeps the window's size and the whole window on the screen; the size menu ticks the size in
# force and, after a smaller size was chosen, goes back to it; the close button ends the
# program with status 0 and leaves no child process behind. Screenshots go to the output
# folder.
#
# usage: desktop_small_screen.sh STANDALONE_BINARY OUTPUT_FOLDER
set -euo pipefail
binary="$1"
output="$2"
screen_w=1366
screen_h=768
if [ -z "${TEMOLAN_OWN_DISPLAY:-}" ]; then
    TEMOLAN_OWN_DISPLAY=1 exec "$(dirname "$0")/../support/on_own_display.sh" --screen "${screen_w}x${screen_h}x24" "$0" "$@"
fi
. "$(dirname "$0")/desktop_session.sh"

need_tools openbox pulseaudio pactl xdotool xprop xwininfo import convert

begin_session

wm_pid=""
cleanup()
{
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2> /dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2> /dev/null || true
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$home"
}
pulse_pid=""
app_pid=""
trap cleanup EXIT

start_null_sink
write_interface_settings microphoneHintShown=1

openbox > "$home/openbox.log" 2>&1 &
wm_pid=$!
wait_for 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"

start_program 30
wait_for 15 bash -c "pactl list short sink-inputs | grep -q ." || fail "the program plays nothing into PulseAudio"

# The window's geometry, and the window manager's frame around it (left right top bottom).
geometry() { read -r win_x win_y win_w win_h < <(geometry_of "$window"); }
frame_of() { xprop -id "$window" _NET_FRAME_EXTENTS | awk -F' = ' '{ gsub(",", "", $2); print $2 }'; }
# The window with its frame lies on the screen.
on_screen()
{
    geometry
    local l r t b
    read -r l r t b < <(frame_of)
    frame="${l:-0} ${r:-0} ${t:-0} ${b:-0}"
    [ $((win_x - ${l:-0})) -ge 0 ] && [ $((win_y - ${t:-0})) -ge 0 ] \
        && [ $((win_x + win_w + ${r:-0})) -le "$screen_w" ] && [ $((win_y + win_h + ${b:-0})) -le "$screen_h" ]
}
wait_for 10 on_screen || fail "the window ($win_w x $win_h at $win_x, $win_y, frame $frame) is not on the $screen_w x $screen_h screen"
# The size the window settles at: the same geometry twice, half a second apart.
settled()
{
    local before="$win_x $win_y $win_w $win_h"
    sleep 0.5
    geometry
    [ "$before" = "$win_x $win_y $win_w $win_h" ]
}
geometry
wait_for 10 settled || fail "the window did not settle"
opened="$win_w $win_h"
echo "$screen_w x $screen_h: window $win_w x $win_h at $win_x, $win_y, frame $frame"
shot opened

# The editor fills the window below JUCE's title bar (26 px) inside a resize border b on every
# side: width = E + 2b, height = E * 900 / 1440 + 26 + 2b. Canvas units map to pixels by E / 1440.
at()
{
    geometry
    echo "$win_x $win_y $win_w $win_h $1 $2" | awk '{
        b = int(($4 - 26 - $3 * 0.625) / 0.75 + 0.5); s = ($3 - 2 * b) / 1440
        printf "%.0f %.0f\n", $1 + b + $5 * s, $2 + $4 - b - 900 * s + $6 * s }'
}
# A region of the screen around a canvas point ($1 $2), $3 pixels square, as text to compare.
pixels_at()
{
    local x y
    read -r x y < <(at "$1" "$2")
    import -window root png:- | convert png:- -crop "$3x$3+$((x - $3 / 2))+$((y - $3 / 2))" +repage txt:- | md5sum
}

# --- the microphone off and on: the button changes, the window does not
read -r mic_x mic_y < <(at 234 863)
for state in off on; do
    before="$(pixels_at 234 863 24)"
    xdotool mousemove --sync "$mic_x" "$mic_y" click 1
    xdotool mousemove --sync 1 1
    wait_for 5 bash -c "[ \"\$(import -window root png:- | convert png:- -crop 24x24+$((mic_x - 12))+$((mic_y - 12)) +repage txt:- | md5sum)\" != '$before' ]" \
        || fail "the microphone button did not change"
    wait_for 5 grep -q "name=\"microphoneOn\" val=\"$([ "$state" = on ] && echo 1 || echo 0)\"" \
        "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings" || fail "the microphone $state was not stored"
    shot "microphone-$state"
    geometry
    [ "$win_w $win_h" = "$opened" ] || fail "the microphone $state changed the window from $opened to $win_w x $win_h"
    on_screen || fail "with the microphone $state the window ($win_w x $win_h at $win_x, $win_y, frame $frame) is off the screen"
done

# --- the size menu: the size in force is ticked, a smaller one can be chosen and the way back
# leads to the size the window had. The menu opens from the settings button, its "Interface
# Size" sub-menu (two items down) with the keyboard; JUCE names each menu window "menu". The
# sub-menu on this screen holds "75 %", a separator and "Fit to Screen (82 %)".
menus() { xdotool search --onlyvisible --name '^menu$' 2> /dev/null || true; }
open_size_menu()
{
    local settings_x settings_y main
    read -r settings_x settings_y < <(at 1314 47)
    xdotool mousemove --sync "$settings_x" "$settings_y" click 1
    main="$(xdotool search --sync --onlyvisible --name '^menu$' | head -n 1)"
    xdotool key Down Down Right
    wait_for 5 bash -c "[ \$(xdotool search --onlyvisible --name '^menu$' | wc -l) -eq 2 ]" || fail "the size sub-menu did not open"
    size_menu="$(menus | grep -v "^$main\$" | head -n 1)"
}
close_menus() { xdotool key Escape Escape; wait_for 5 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^menu$')\" ]" || fail "the menu stayed open"; }
# Whether row $1 of the sub-menu (1: its first item, 2: its last) shows a tick: light pixels in
# the column left of the item's text.
ticked()
{
    local x y w h top bottom
    read -r x y w h < <(geometry_of "$size_menu")
    if [ "$1" = 1 ]; then top=0; bottom=$((h * 38 / 100)); else top=$((h * 60 / 100)); bottom=$h; fi
    import -window root png:- | convert png:- -crop "$((w * 15 / 100 - 2))x$((bottom - top))+$((x + 2))+$((y + top))" +repage txt:- \
        | awk -F'[(),]' 'NR > 1 && $2 > 150 && $3 > 150 && $4 > 150 { n++ } END { exit !(n >= 6) }'
}
# The tick stands on row $1 alone.
tick_on()
{
    local other=$((3 - $1))
    wait_for 5 ticked "$1" || fail "$2: the size in force (row $1 of the size menu) is not ticked"
    ! ticked "$other" || fail "$2: row $other of the size menu is ticked too"
}
# Waits for the window to take the given width, then for it to settle; on the screen.
size_becomes()
{
    wait_for 10 bash -c "[ \"\$(xwininfo -id $window | awk '/Width:/ {print \$2}')\" $1 ]" || fail "the window did not resize ($2)"
    geometry
    wait_for 10 settled || fail "the window did not settle after $2"
    on_screen || fail "after $2 the window ($win_w x $win_h at $win_x, $win_y, frame $frame) is off the screen"
}

open_size_menu
tick_on 2 "as opened"
shot size-menu-opened
# The first item is 75 %: chosen, the window shrinks.
xdotool key Return
size_becomes "-lt ${opened%% *}" "choosing 75 %"
smaller="$win_w $win_h"
echo "75 %: window $smaller"
shot size-75

open_size_menu
tick_on 1 "at 75 %"
shot size-menu-at-75
# The last item is the largest size that fits the screen: back to the size it opened with.
xdotool key Up Return
size_becomes "-gt ${smaller%% *}" "choosing the largest size that fits"
[ "$win_w $win_h" = "$opened" ] || fail "the way back gave $win_w x $win_h, not the $opened the window opened with"
shot size-back
open_size_menu
tick_on 2 "back at the largest size"
close_menus

# --- the close button: the program ends with status 0 and leaves no child behind
descendants()
{
    local pid
    for pid in $(pgrep -P "$1" || true); do echo "$pid"; descendants "$pid"; done
}
defunct="$(ps -o pid=,stat=,comm= --ppid "$app_pid" | awk '$2 ~ /Z/' || true)"
[ -z "$defunct" ] || fail "defunct children while the program runs: $defunct"
children="$(descendants "$app_pid")"
geometry
# JUCE's own title bar (the window manager adds no frame): the close button is its rightmost.
xdotool mousemove --sync "$((win_x + win_w - 20))" "$((win_y + 16))" click 1
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the close button ended the program with status $status"
for pid in $children; do
    ! kill -0 "$pid" 2> /dev/null || fail "child $pid ($(cat /proc/"$pid"/comm 2> /dev/null)) outlived the program"
done
echo "the window kept its size with the microphone, found its way back to its size and closed cleanly"
