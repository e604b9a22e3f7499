#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and exits with its status. The server picks
# a free display number itself (-displayfd): two `xvfb-run -a` started at the same moment can
# choose the same number, and then one test runs on the other's display and loses it when that
# test ends ("the display cannot be opened").
#
# usage: on_own_display.sh [--screen WxHxD] COMMAND [ARGUMENTS...]
set -uo pipefail
screen="1920x1080x24"
if [ "${1:-}" = "--screen" ]; then
    screen="$2"
    shift 2
fi

exec {display_fd}<> <(:)
# -noreset: the server does not reset when its last client leaves, so a program that connects
# just as a helper (xdotool, xwininfo) disconnects does not meet a server in the middle of one.
Xvfb -displayfd "$display_fd" -screen 0 "$screen" -nolisten tcp -noreset > /dev/null 2>&1 &
xvfb_pid=$!
if ! read -r -t 20 display_number <&"$display_fd"; then
    echo "Xvfb did not start" >&2
    kill "$xvfb_pid" 2> /dev/null
    exit 1
fi
exec {display_fd}>&-

status=0
DISPLAY=":$display_number" "$@" || status=$?
kill "$xvfb_pid" 2> /dev/null
wait "$xvfb_pid" 2> /dev/null
exit "$status"
