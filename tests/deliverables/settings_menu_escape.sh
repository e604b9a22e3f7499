#!/usr/bin/env bash
# The standalone program on a desktop with a window manager (openbox): "About TEMOLAN" and
# "Check for updates..." picked from the settings menu with a click of the pointer each open
# their panel, and one Escape closes it. (A click in the menu moves the display's focus to the
# menu's window; the program's window gets it back as the menu closes.) The update check has no
# list to read in a test build and says so; the panel still opens and closes. Pictures of each
# step, and what each look at the panel found (checks.log), go to the output folder.
#
# usage: settings_menu_escape.sh STANDALONE_BINARY OUTPUT_FOLDER
set -euo pipefail
binary="$1"
output="$2"
. "$(dirname "$0")/desktop_session.sh"

ensure_display "$@"

need_tools openbox Xvfb pulseaudio pactl xdotool xprop xwininfo import compare convert bc

begin_session

end_pids_on_exit

start_null_sink
pids+=("$pulse_pid")
write_interface_settings microphoneHintShown=1

openbox > "$home/openbox.log" 2>&1 &
pids+=($!)
wait_for 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"
start_program
pids+=("$app_pid")

# The client window's geometry, and the editor inside it: a resize border around it, at the
# window's bottom, at width / 1440.
geometry() { read -r win_x win_y win_w win_h < <(geometry_of "$window"); }
at()
{
    printf '%.0f %.0f\n' "$(echo "$left + $1 * $scale" | bc -l)" "$(echo "$canvas_top + $2 * $scale" | bc -l)"
}

# The screen's pixels 240 x 120 around the canvas point both panels cover, kept under a name.
panel_pixels()
{
    local x y
    read -r x y < <(at 720 450)
    import -window root -crop "240x120+$((x - 120))+$((y - 60))" +repage "$home/$1.png"
}
differing_pixels() { compare -metric AE -fuzz 3% "$home/$1.png" "$home/$2.png" null: 2>&1 || true; }
# Of the 28800 pixels, the dimmed canvas and the panel change nearly all.
panel_open() { panel_pixels now; local d; d="$(differing_pixels now closed)"; echo "open? $d pixels differ" >> "$output/checks.log"; [ "$d" -gt 3000 ]; }
panel_closed() { panel_pixels now; local d; d="$(differing_pixels now closed)"; echo "closed? $d pixels differ" >> "$output/checks.log"; [ "$d" -lt 300 ]; }

# The window manager has placed the window when two looks in a row find it at one place.
last_geometry=""
placed()
{
    local now
    now="$(geometry_of "$window")"
    [ "$now" = "$last_geometry" ] && [ "${now##* }" -gt 300 ] && return 0
    last_geometry="$now"
    return 1
}
wait_for 20 placed || fail "the window was not placed"
geometry
border=$(((win_w - 1296) / 2))
scale="$(echo "($win_w - 2 * $border) / 1440" | bc -l)"
left=$((win_x + border))
canvas_top="$(echo "$win_y + $win_h - $border - 900 * $scale" | bc -l)"

# The pointer off the window, where no tooltip of the program comes up over the pictures.
xdotool mousemove --sync 2 2

# The window has painted when two pictures in a row agree.
panel_pixels previous
settled() { panel_pixels now; local d; d="$(differing_pixels now previous)"; cp "$home/now.png" "$home/previous.png"; [ "$d" -lt 30 ]; }
wait_for 20 settled || fail "the window did not settle"
panel_pixels closed
shot started

# Windows on the screen that the window manager does not frame (menus, tips): "id height y x".
unframed_windows()
{
    xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
        xwininfo -id "$id" 2> /dev/null | awk -v id="$id" '
            /Map State:/ {m=$3} /Override Redirect State:/ {o=$4} /Absolute upper-left X/ {x=$4}
            /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2}
            END { if (m == "IsViewable" && o == "yes") print id, h, y, x, w }'
    done
}

# The open menu: the tallest unframed window; sets menu_y, menu_x, menu_w, menu_h.
menu_y=""
find_menu()
{
    local line
    line="$(unframed_windows | sort -k2 -n -r | head -n 1)"
    [ -n "$line" ] || return 1
    read -r _ menu_h menu_y menu_x menu_w <<< "$line"
    [ "$menu_h" -gt 150 ]
}
menu_gone() { ! find_menu; }

read -r settings_x settings_y < <(at 1314 47)

# Item rows of the menu are 17 units tall inside a border of 2, in the window's scale; the
# last three rows are "Check for updates...", "Check for updates automatically", "About TEMOLAN".
check_item()
{
    local name="$1" rows_from_bottom="$2"
    xdotool mousemove --sync "$settings_x" "$settings_y" click 1
    wait_for 5 find_menu || fail "$name: the settings menu did not open"
    shot "$name-menu"
    local x y
    x=$((menu_x + menu_w / 2))
    y="$(printf '%.0f' "$(echo "$menu_y + $menu_h - (2 + 17 * $rows_from_bottom + 8.5) * $scale" | bc -l)")"
    xdotool mousemove --sync "$x" "$y"
    # The menu takes no release in its first quarter second: click until it closes.
    for _ in 1 2 3 4 5; do
        xdotool click 1
        wait_for 1 menu_gone && break
    done
    menu_gone || fail "$name: the menu stayed open after clicks on its item"
    xdotool mousemove --sync 2 2
    wait_for 5 panel_open || fail "$name: the panel did not open"
    shot "$name-open"

    xdotool key Escape
    if ! wait_for 3 panel_closed; then
        xdotool key Escape
        wait_for 2 panel_closed && fail "$name: the panel closed only on the second Escape"
        fail "$name: Escape did not close the panel"
    fi
    shot "$name-closed"
    echo "$name: opened from the menu with a click, closed with Escape"
}

check_item about 0
check_item update 2

kill -0 "$app_pid" || fail "the program ended"
echo "PASSED"
