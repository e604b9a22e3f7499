#!/usr/bin/env bash
# In Qtractor (CLAP), the plug-in's window and Qtractor's own parameter dialog follow each other,
# with the transport stopped and playing. Qtractor answers neither request_callback nor
# request_flush, and runs a track's plug-ins only while it plays or monitors the track (its
# monitor button, or the current track with Track/Auto Monitor, on by default): a change made in
# its dialog while the track does not run waits in Qtractor's own queue. Run it under its own X
# display.
#   qtractor-window-follows-host.sh <TEMOLAN.clap> <session template> <ALSA sequencer stand-in> <picture folder>
set -euo pipefail

clap="$1"
template="$2"
standin="$3"
pictures="$4"

. "$(dirname "$0")/qtractor-common.sh"
# The engine, JACK's side included, starts only with an ALSA sequencer.
export QTRACTOR_PRELOAD="$standin"
qtractor_open_session "$clap" "$template"
mkdir -p "$pictures"
shots="$work/shots"
mkdir -p "$shots"

fail() {
    echo "$1"
    import -window root "$pictures/qtractor-window-follows-host.png" || true
    exit 1
}

# Waits up to ten seconds for a command to succeed.
wait_for() {
    local deadline=$(( SECONDS + 10 ))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

window_named() { # <name> <test on the width>
    xwininfo -root -tree 2>/dev/null | grep "\"$1\"" | awk -v test="$2" \
        '{ for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, s, "[x+]"); if ((test == "wide" && s[1] > 1000) || (test == "narrow" && s[1] <= 1000)) print $1 } }' | head -n 1
}
window_open() { [ -n "$(window_named "$@")" ]; }
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width/ {w=$NF} /Height/ {h=$NF} END {print x, y, w, h}'; }

# The plug-in's row in the track's plug-in list: a double-click opens its window, a double-click
# with Shift Qtractor's parameter dialog.
xdotool mousemove 182 179 click --repeat 2 --delay 80 1
wait_for window_open 'TEMOLAN - Track 1 — Qtractor' wide || fail "the plug-in's window did not open"
xdotool mousemove 182 179 keydown shift click --repeat 2 --delay 80 1 keyup shift
wait_for window_open 'TEMOLAN - Track 1 — Qtractor' narrow || fail "the parameter dialog did not open"
editor="$(window_named 'TEMOLAN - Track 1 — Qtractor' wide)"
dialog="$(window_named 'TEMOLAN - Track 1 — Qtractor' narrow)"
read -r ex ey ew eh < <(geometry "$editor")
read -r dx dy _ _ < <(geometry "$dialog")

# The Threshold knob, at its place in the editor's canvas.
knob_x=$(( ex + ew * 242 / 1000 )) knob_y=$(( ey + eh * 715 / 1000 ))
knob_crop="80x80+$(( knob_x - 40 ))+$(( knob_y - 40 ))"
knob_shot() { import -window root -crop "$knob_crop" "$1"; }
differs() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != "0" ]; }
knob_moved_from() { knob_shot "$shots/now.png"; differs "$1" "$shots/now.png"; }

# Qtractor's Threshold slider, first in the dialog: a click on its groove gives it the keyboard,
# Home and End set its ends (-30 and 0 dB).
dialog_sets_threshold() { # <key>
    xdotool windowraise "$dialog" windowfocus --sync "$dialog" mousemove $(( dx + 95 )) $(( dy + 71 )) click 1 sleep 0.2 key "$1"
}

# What Qtractor holds for Threshold, as it saves it once it has taken a change (it saves only a
# modified session).
modified() { title | grep -q '\[modified\]'; }
saved() { [ "$(stat -c %Y "$session")" != 946684800 ] && tail -c 64 "$session" | grep -q "</session>"; }
saved_threshold() {
    wait_for modified || { echo "no change"; return; }
    touch -d @946684800 "$session"
    xdotool windowfocus --sync "$(xwininfo -root -tree | grep 'temolan.qtr' | awk '{print $1}' | head -n 1)" key ctrl+s
    wait_for saved || { echo "not saved"; cp "$session" "$pictures/unsaved.qtr"; return; }
    sed -n 's|.*<param [^>]*name="Threshold"[^>]*>\([^<]*\)</param>.*|\1|p' "$session"
}

transport() { printf '%s\nquit\n' "$1" | JACK_NO_START_SERVER=1 timeout 10 jack_transport > /dev/null; }

# A knob turned in the window reaches Qtractor: what it saves is neither of the values given.
window_reaches_qtractor() { # <when> <pixels to drag down> <values it must not hold>...
    local when="$1" drag="$2" threshold
    shift 2
    xdotool mousemove "$knob_x" "$knob_y" sleep 0.1 mousedown 1 sleep 0.1 mousemove "$knob_x" $(( knob_y + drag / 2 )) \
        sleep 0.1 mousemove "$knob_x" $(( knob_y + drag )) sleep 0.1 mouseup 1
    threshold="$(saved_threshold)"
    for old in "$@" "" "no change" "not saved"; do
        [ "$threshold" != "$old" ] || fail "$when: the knob turned in the window did not reach Qtractor ($threshold)"
    done
    echo "$when, window to Qtractor: Threshold $threshold dB"
}

# The knob follows Qtractor's dialog, which sets one end of the range (Home -30 dB, End 0 dB).
knob_follows_dialog() { # <when> <key> <value the key sets>
    local threshold
    knob_shot "$shots/before-$1.png"
    dialog_sets_threshold "$2"
    wait_for knob_moved_from "$shots/before-$1.png" || fail "$1: the knob did not follow Qtractor's dialog"
    echo "$1, Qtractor's dialog to the window: the knob moved"
    threshold="$(saved_threshold)"
    [ "$threshold" = "$3" ] || fail "$1: Qtractor holds $threshold, not the $3 dB its dialog set"
}

# 1. Stopped, the track not running: only the values rescan reaches Qtractor.
modified && fail "the session opened as modified"
window_reaches_qtractor stopped 60 -5.8 0

# 2. Stopped, the track current (Auto Monitor runs it).
xdotool mousemove 50 132 click 1
knob_follows_dialog stopped End 0

# 3. Playing.
transport play
knob_follows_dialog playing Home -30
window_reaches_qtractor playing -30 -30
transport stop

import -window root "$pictures/qtractor-window-follows-host.png" || true
echo "the window and Qtractor followed each other"
