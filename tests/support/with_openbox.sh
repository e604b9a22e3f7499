#!/usr/bin/env bash
# Runs a command on the current X display with openbox managing its windows, and exits with the
# command's status. The command starts once openbox has taken the display.
#
# usage: with_openbox.sh COMMAND [ARGUMENTS...]
set -uo pipefail
log=$(mktemp)
openbox --sm-disable > "$log" 2>&1 &
openbox_pid=$!

# openbox names its check window on the root window once it manages the screen.
started=""
for _ in $(seq 1 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; then
        started=yes
        break
    fi
    kill -0 "$openbox_pid" 2> /dev/null || break
    sleep 0.05
done
if [ -z "$started" ]; then
    echo "openbox did not start" >&2
    cat "$log" >&2
    kill "$openbox_pid" 2> /dev/null
    rm -f "$log"
    exit 1
fi

status=0
"$@" || status=$?
kill "$openbox_pid" 2> /dev/null
wait "$openbox_pid" 2> /dev/null
rm -f "$log"
exit "$status"
