#!/usr/bin/env bash
# Starts the standalone program on a display, checks that it is still running and shows a
# window after a few seconds, then closes it.
set -euo pipefail
binary="$1"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"

"$binary" > "$home/out.log" 2>&1 &
pid=$!
sleep 5

if ! kill -0 "$pid" 2>/dev/null; then
    echo "the standalone program exited early:"
    cat "$home/out.log"
    exit 1
fi

if command -v xwininfo > /dev/null; then
    xwininfo -root -tree | grep -q '"TEMOLAN' || { echo "no TEMOLAN window"; kill "$pid"; exit 1; }
fi

kill "$pid"
wait "$pid" 2>/dev/null || true
echo "standalone program started and ran"
