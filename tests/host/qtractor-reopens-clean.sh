#!/usr/bin/env bash
# Reopens a Qtractor session saved with TEMOLAN.clap at Threshold -5.8 dB and checks that it opens
# unmodified. Run it under its own X display; it starts JACK's dummy driver under a
# private server name and uses a private home, and ends only the processes it started.
#   qtractor-reopens-clean.sh <TEMOLAN.clap> <session template> <picture folder>
set -euo pipefail

clap="$1"
template="$2"
pictures="$3"

work="$(mktemp -d)"
qtractor_pid=""
jackd_pid=""
cleanup() {
    [ -n "$qtractor_pid" ] && kill -9 "$qtractor_pid" 2>/dev/null || true
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN" "$XDG_RUNTIME_DIR" "$work/session"
chmod 700 "$XDG_RUNTIME_DIR"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="updateAutoCheck" val="0"/>\n</PROPERTIES>\n' \
    > "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings"
session="$work/session/temolan.qtr"
sed -e "s|@SESSION_DIR@|$work/session|" -e "s|@TEMOLAN_CLAP@|$clap|" "$template" > "$session"

export JACK_DEFAULT_SERVER="temolan-test-$$"
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
sleep 2

qtractor "$session" > "$work/qtractor.log" 2>&1 &
qtractor_pid=$!

# The main window's title names the session once it is open, with "[modified]" when it is.
title() { xwininfo -root -tree 2>/dev/null | grep -o "\"[^\"]*temolan.qtr[^\"]*— Qtractor\"" | head -n 1 || true; }
# Without an ALSA sequencer (a container has none) Qtractor says its engine could not start, in a
# modal dialog that holds the session back until it is closed; its audio engine runs on JACK.
close_errors() {
    xwininfo -root -tree 2>/dev/null | grep '"Error — Qtractor"' | awk '{print $1}' | while read -r window; do
        xdotool windowfocus --sync "$window" key Return 2>/dev/null || true
    done || true
}
for _ in $(seq 150); do
    close_errors
    [ -n "$(title)" ] && break
    kill -0 "$qtractor_pid" 2>/dev/null || { echo "Qtractor ended"; cat "$work/qtractor.log"; exit 1; }
    sleep 0.2
done
[ -n "$(title)" ] || { echo "the session did not open"; xwininfo -root -tree | grep -i qtractor; cat "$work/qtractor.log"; exit 1; }

# The plug-in has loaded its state and Qtractor its own values by the time the session settles.
sleep 4
close_errors
mkdir -p "$pictures"
import -window root "$pictures/qtractor-reopened-session.png" || true
opened="$(title)"
echo "window: $opened"
grep -q "TEMOLAN" "$work/qtractor.log" && grep -i "TEMOLAN" "$work/qtractor.log" | head -n 5 || true
case "$opened" in
    *"[modified]"*) echo "the session reopened as modified"; exit 1 ;;
esac
echo "the session reopened unmodified"
