# Shared by the Qtractor scripts (sourced, not run): a private home, JACK's dummy driver under a
# private server name, and Qtractor opening a session made from a template with TEMOLAN.clap
# filled in. Ends only the processes it started.
#   qtractor_open_session <TEMOLAN.clap> <session template> [sed expression for the session]
# QTRACTOR_PRELOAD, if set, is preloaded into Qtractor alone.

work="$(mktemp -d)"
qtractor_pid=""
jackd_pid=""
qtractor_cleanup() {
    [ -n "$qtractor_pid" ] && kill -9 "$qtractor_pid" 2>/dev/null || true
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap qtractor_cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN" "$XDG_CONFIG_HOME/rncbc.org" "$XDG_RUNTIME_DIR" "$work/session"
chmod 700 "$XDG_RUNTIME_DIR"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="updateAutoCheck" val="0"/>\n</PROPERTIES>\n' \
    > "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings"
session="$work/session/temolan.qtr"

# The main window's title names the session once it is open, with "[modified]" when it is.
title() { xwininfo -root -tree 2>/dev/null | grep -o "\"[^\"]*temolan.qtr[^\"]*— Qtractor\"" | head -n 1 || true; }

# Without an ALSA sequencer (a container has none) Qtractor says its engine could not start, in a
# modal dialog that holds the session back until it is closed; its audio engine runs on JACK.
close_errors() {
    xwininfo -root -tree 2>/dev/null | grep '"Error — Qtractor"' | awk '{print $1}' | while read -r window; do
        xdotool windowfocus --sync "$window" key Return 2>/dev/null || true
    done || true
}

qtractor_open_session() {
    local clap="$1" template="$2" edit="${3:-}"
    sed -e "s|@SESSION_DIR@|$work/session|" -e "s|@TEMOLAN_CLAP@|$clap|" ${edit:+-e "$edit"} "$template" > "$session"

    export JACK_DEFAULT_SERVER="temolan-test-$$"
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 > "$work/jackd.log" 2>&1 &
    jackd_pid=$!
    for _ in $(seq 100); do
        JACK_NO_START_SERVER=1 jack_lsp > /dev/null 2>&1 && break
        sleep 0.1
    done

    LD_PRELOAD="${QTRACTOR_PRELOAD:-}" qtractor "$session" > "$work/qtractor.log" 2>&1 &
    qtractor_pid=$!

    for _ in $(seq 150); do
        close_errors
        [ -n "$(title)" ] && break
        kill -0 "$qtractor_pid" 2>/dev/null || { echo "Qtractor ended"; cat "$work/qtractor.log"; exit 1; }
        sleep 0.2
    done
    [ -n "$(title)" ] || { echo "the session did not open"; xwininfo -root -tree | grep -i qtractor; cat "$work/qtractor.log"; exit 1; }
}
