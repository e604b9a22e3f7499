#!/usr/bin/env bash
# Starts the standalone program once with each of several damaged shell settings files
# (~/.config/TEMOLAN.settings) and checks that its window comes up every time. A file that
# cannot be read is found set aside, whole; one with a processing instruction is read past and
# stays where it is.
set -euo pipefail
binary="$1"

if [ -z "${TEMOLAN_OWN_DISPLAY:-}" ]; then
    TEMOLAN_OWN_DISPLAY=1 exec "$(dirname "$0")/../support/on_own_display.sh" "$0" "$@"
fi

work="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

repeat() { local i; for ((i = 0; i < $2; ++i)); do printf '%s' "$1"; done; }

# name, then whether the file is to be set aside
cases=(deep-nesting aside
       device-setup-deep-nesting aside
       device-setup-processing-instruction kept
       processing-instruction kept)

write_case() {
    local file="$2"
    case "$1" in
        deep-nesting)
            { printf '<PROPERTIES>'; repeat '<a>' 100000; printf '</PROPERTIES>'; } > "$file" ;;
        device-setup-deep-nesting)
            { printf '<PROPERTIES><VALUE name="audioSetup" val="'; repeat '&lt;a&gt;' 100000; printf '"/></PROPERTIES>'; } > "$file" ;;
        device-setup-processing-instruction)
            printf '<PROPERTIES><VALUE name="audioSetup"><DEVICESETUP><a/><?x?>t</DEVICESETUP></VALUE></PROPERTIES>' > "$file" ;;
        processing-instruction)
            printf '<PROPERTIES><VALUE name="windowX" val="10"/><?x?>t</PROPERTIES>' > "$file" ;;
    esac
}

failed=0
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    name="${cases[i]}"
    expect="${cases[i + 1]}"
    home="$work/$name"
    mkdir -p "$home/.config/BRINDLEMOSSCOVE/TEMOLAN"
    printf '<PROPERTIES><VALUE name="updateAutoCheck" val="0"/></PROPERTIES>' \
        > "$home/.config/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings"
    settings="$home/.config/TEMOLAN.settings"
    write_case "$name" "$settings"
    cp "$settings" "$home/original"

    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$binary" > "$home/out.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 60); do
        kill -0 "$pid" 2>/dev/null || break
        window="$(xdotool search --pid "$pid" --name '^TEMOLAN' 2>/dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        sleep 0.25
    done

    ok=1
    if [ -z "$window" ]; then
        if kill -0 "$pid" 2>/dev/null; then
            echo "$name: no window after 15 s"
        else
            echo "$name: the program ended:"
            cat "$home/out.log"
        fi
        ok=0
    else
        aside="$settings.bad"
        if [ "$expect" = aside ]; then
            if ! cmp -s "$aside" "$home/original"; then
                echo "$name: the damaged file was not set aside whole"
                ok=0
            fi
        elif [ -e "$aside" ] || [ ! -e "$settings" ]; then
            echo "$name: a readable file was moved aside"
            ok=0
        fi
    fi
    kill -0 "$pid" 2>/dev/null || { [ "$ok" = 0 ] || echo "$name: the program ended"; ok=0; }
    [ "$ok" = 1 ] && echo "$name: started, file $expect" || failed=1
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
done
exit "$failed"
