#!/usr/bin/env bash
# Starts the standalone program on a display, checks that it is still running and shows a
# window after a few seconds, then closes it. Given a folder as well, it also leaves a
# screenshot there and checks that the window holds the designed interface.
set -euo pipefail
binary="$1"
pictures="${2:-}"

# A display of its own: a screenshot must hold no other test's window.
if [ -z "${TEMOLAN_OWN_DISPLAY:-}" ]; then
    TEMOLAN_OWN_DISPLAY=1 exec "$(dirname "$0")/../support/on_own_display.sh" "$0" "$@"
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
mkdir -p "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN"
# No update check from a test.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="updateAutoCheck" val="0"/>\n</PROPERTIES>\n' \
    > "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings"

"$binary" > "$home/out.log" 2>&1 &
pid=$!
sleep 6

if ! kill -0 "$pid" 2>/dev/null; then
    echo "the standalone program exited early:"
    cat "$home/out.log"
    exit 1
fi

shot=""
if [ -n "$pictures" ]; then
    mkdir -p "$pictures"
    shot="$pictures/standalone-window.png"
    import -window root "$shot"
fi
tree="$(xwininfo -root -tree)"
kill "$pid"
wait "$pid" 2>/dev/null || true

# The program's window: the editor (1296 x 810 at the opening scale) inside the shell's
# frame, title bar and notice strip.
geometry="$(echo "$tree" | grep '"TEMOLAN' | grep -Eo '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -n 1 || true)"
if [ -z "$geometry" ]; then
    echo "no TEMOLAN window:"
    echo "$tree" | head -40
    exit 1
fi
echo "standalone program started and ran"
[ -n "$shot" ] || exit 0

width="${geometry%%x*}"
rest="${geometry#*x}"
height="${rest%%+*}"
x="$(echo "$geometry" | cut -d+ -f2)"
y="$(echo "$geometry" | cut -d+ -f3)"
if [ "$width" -lt 1296 ] || [ "$width" -gt 1320 ] || [ "$height" -lt 810 ] || [ "$height" -gt 900 ]; then
    echo "the window is $geometry, not the editor's 1296 x 810 in a frame"
    exit 1
fi

# The editor's area (bottom of the window, inside a 4 px frame): the designed interface is
# dark but never black.
ex=$((x + (width - 1296) / 2))
ey=$((y + height - 4 - 810))
mean="$(convert "$shot" -crop "1296x810+$ex+$ey" -colorspace Gray -format '%[fx:mean]' info:)"
echo "window $geometry, editor at +$ex+$ey, mean brightness $mean, screenshot $shot"
awk -v m="$mean" 'BEGIN { exit !(m > 0.03 && m < 0.6) }' || { echo "the window looks empty"; exit 1; }
echo "standalone program shows the designed interface"
