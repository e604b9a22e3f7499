#!/usr/bin/env bash
# Starts the standalone program without a display (none set, and one that cannot be opened):
# it must say why and exit with an error, not crash.
set -uo pipefail
binary="$1"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"

check() {
    local what="$1"; shift
    local output status
    output="$("$@" 2>&1)"
    status=$?
    if [ "$status" -ne 1 ]; then
        echo "$what: exit status $status, expected 1"; echo "$output"; exit 1
    fi
    if ! grep -q "TEMOLAN needs a graphical display" <<< "$output"; then
        echo "$what: no explanation"; echo "$output"; exit 1
    fi
}

check "no DISPLAY" env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$binary"
check "unreachable display" env DISPLAY=:4711 timeout 20 "$binary"
echo "the standalone program explains that it needs a display"
