# Pieces every script that drives the standalone program on an X display shares. Sourced;
# the script sets `home` (a private temporary home) and `output` (where screenshots go).

# Runs the calling script again under a virtual display of its own; call with "$@". The
# suite runs several of these scripts at once under one display, where one script's clicks
# could land in another's window that happens to lie on top.
ensure_display()
{
    if [ -z "${TEMOLAN_OWN_DISPLAY:-}" ]; then
        TEMOLAN_OWN_DISPLAY=1 exec "$(dirname "${BASH_SOURCE[0]}")/../support/on_own_display.sh" "$0" "$@"
    fi
}

# Checks that the tools named are installed.
need_tools()
{
    for tool in "$@"; do
        command -v "$tool" > /dev/null || { echo "missing $tool: run scripts/install-deps.sh"; exit 1; }
    done
}

# An empty output folder (the script's `output`) and a private home, as every session starts.
begin_session()
{
    rm -rf "$output"
    mkdir -p "$output"
    make_private_home
}

# A private home for the program (its settings, recordings and PulseAudio's socket): sets
# and exports home, HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR.
make_private_home()
{
    home="$(mktemp -d)"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run"
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN" "$home/Music" "$home/voice"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# The interface's own settings file with the given values (name=value ...); no update check
# from a test or a benchmark.
write_interface_settings()
{
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<PROPERTIES>'
        echo '  <VALUE name="updateAutoCheck" val="0"/>'
        for setting in "$@"; do
            echo "  <VALUE name=\"${setting%%=*}\" val=\"${setting#*=}\"/>"
        done
        echo '</PROPERTIES>'
    } > "$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings"
}

# On exit: ends the program (app_pid) and the sound server (pulse_pid) the script started,
# both empty until then, and removes the private home.
end_session_on_exit()
{
    pulse_pid=""
    app_pid=""
    trap end_session EXIT
}
end_session()
{
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2> /dev/null || true
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$home"
}

# On exit: ends every process whose id the script added to pids, and removes the private home.
end_pids_on_exit()
{
    pids=()
    trap end_pids EXIT
}
end_pids()
{
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$home"
}

# Waits up to $1 seconds for the command that follows to succeed; polls every 50 ms, fine
# enough for the benchmark's time to the first window.
wait_for()
{
    local seconds="$1"; shift
    for _ in $(seq $((seconds * 20))); do
        "$@" > /dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

step=0
shot()
{
    step=$((step + 1))
    import -window root "$output/$(printf '%02d' "$step")-$1.png"
}

fail()
{
    echo "FAILED: $*"
    shot failure || true
    echo "--- program output"; cat "$home/app.log" 2> /dev/null || true
    echo "--- pulseaudio output"; tail -n 20 "$home/pulse.log" 2> /dev/null || true
    exit 1
}

# A sound path without a card: a PulseAudio null sink that ALSA's "pulse" device plays into,
# and the shell's own settings file (~/.config/TEMOLAN.settings) choosing that device for
# output and input (JUCE names ALSA devices by their description). Sets pulse_pid.
start_null_sink()
{
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
        --load="module-null-sink sink_name=temolan_null rate=48000" \
        --load="module-native-protocol-unix" > "$home/pulse.log" 2>&1 &
    pulse_pid=$!
    wait_for 10 pactl info || fail "PulseAudio did not start"
    mkdir -p "$home/.config"
    cat > "$home/.config/TEMOLAN.settings" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="PulseAudio Sound Server" audioInputDeviceName="PulseAudio Sound Server"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="1024"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
}

# The geometry of window $1: x y width height.
geometry_of()
{
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The program's main window; sets window.
find_window() { window="$(xdotool search --onlyvisible --name '^TEMOLAN$' 2> /dev/null | head -n 1)"; [ -n "$window" ]; }

# Starts the program ($binary, its output in app.log) and waits up to $1 seconds (default 20)
# for its main window; sets app_pid and window.
start_program()
{
    "$binary" > "$home/app.log" 2>&1 &
    app_pid=$!
    window=""
    wait_for "${1:-20}" find_window || fail "no TEMOLAN window"
}

# JUCE's own file dialog (no desktop dialog program here): its file name box runs across the
# dialog 63 px above its bottom edge. Clicking it gives it the keyboard focus.
click_file_name_box()
{
    local dx dy dw dh
    read -r dx dy dw dh < <(geometry_of "$1")
    xdotool mousemove --sync "$((dx + dw / 2))" "$((dy + dh - 63))" click 1
    sleep 0.3
}

# Opens file $1 through the open dialog the caller has just asked for, with a picture named
# $2 (if given) before it is opened. A path first moves the dialog to its folder and leaves
# the name; the second Return opens it.
open_in_dialog()
{
    local dialog=""
    find_open_dialog() { dialog="$(xdotool search --onlyvisible --name 'Open an audio file' | head -n 1)"; [ -n "$dialog" ]; }
    wait_for 10 find_open_dialog || fail "the open dialog did not appear"
    sleep 0.5
    click_file_name_box "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    [ -z "${2:-}" ] || shot "$2"
    xdotool key Return
    sleep 0.5
    xdotool key Return
    wait_for 10 bash -c "! xdotool search --onlyvisible --name 'Open an audio file' | grep -q ." || fail "the open dialog stayed"
}
