#!/usr/bin/env bash
# SIGTERM and SIGINT while the standalone program records end it in order: the take is
# complete (a WAV header that counts every frame in the file, a FLAC stream with its MD5
# signature, an Ogg stream with its last page marked), and the program exits with status 0.
# A PulseAudio null sink, reached through ALSA's "pulse" device, runs the audio callback.
#
# usage: standalone_stops_on_signal.sh STANDALONE_BINARY
set -euo pipefail
binary="$1"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

for tool in pulseaudio pactl xdotool xwininfo soxi flac metaflac python3; do
    command -v "$tool" > /dev/null || { echo "missing $tool: run scripts/install-deps.sh"; exit 1; }
done

home="$(mktemp -d)"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$home/Music"
chmod 700 "$XDG_RUNTIME_DIR"

pulse_pid=""
app_pid=""
cleanup()
{
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2> /dev/null || true
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

fail()
{
    echo "FAILED: $*"
    echo "--- program output"; cat "$home/app.log" 2> /dev/null || true
    exit 1
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_for()
{
    local seconds="$1"; shift
    for _ in $(seq $((seconds * 10))); do
        "$@" > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    --load="module-null-sink sink_name=temolan_null rate=48000" \
    --load="module-native-protocol-unix" > "$home/pulse.log" 2>&1 &
pulse_pid=$!
wait_for 10 pactl info || fail "PulseAudio did not start"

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

interface_settings="$XDG_CONFIG_HOME/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings"
mkdir -p "$(dirname "$interface_settings")"

# Whether the take was finished: the container says it ends where the file ends.
take_is_complete()
{
    python3 - "$1" << 'PY'
import struct, sys
path = sys.argv[1]
data = open(path, "rb").read()
if path.endswith(".wav"):
    riff, = struct.unpack_from("<I", data, 4)
    pos = 12
    while pos + 8 <= len(data):
        kind = data[pos:pos + 4]
        size, = struct.unpack_from("<I", data, pos + 4)
        if kind == b"data":
            ok = riff + 8 == len(data) and pos + 8 + size + (size & 1) == len(data)
            print("data %d bytes in the header, %d in the file" % (size, len(data) - pos - 8))
            sys.exit(0 if ok and size > 0 else 1)
        pos += 8 + size + (size & 1)
    sys.exit(1)
if path.endswith(".ogg"):
    last = data.rfind(b"OggS")
    sys.exit(0 if last >= 0 and data[last + 5] & 4 else 1)  # end-of-stream flag
sys.exit(0)
PY
    case "$1" in
        *.flac) [ "$(metaflac --show-md5sum "$1")" != "00000000000000000000000000000000" ] && flac -t -s "$1" ;;
    esac
}

# Records about two seconds, sends the signal, checks the take and the exit.
record_and_signal()
{
    local signal="$1" format="$2" extension="$3"
    rm -rf "$home/Music/TEMOLAN"
    cat > "$interface_settings" << XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="recordFormat" val="$format"/>
  <VALUE name="updateAutoCheck" val="0"/>
</PROPERTIES>
XML

    "$binary" > "$home/app.log" 2>&1 &
    app_pid=$!

    local window=""
    find_window() { window="$(xdotool search --onlyvisible --name '^TEMOLAN$' | head -n 1)"; [ -n "$window" ]; }
    wait_for 20 find_window || fail "no TEMOLAN window"
    wait_for 10 bash -c "pactl list short sink-inputs | grep -q ." || fail "the program plays nothing into PulseAudio"
    sleep 1

    # The record button of the source bar (canvas 1440 x 900 at the bottom of the window).
    local win_x win_y win_w win_h scale x y
    read -r win_x win_y win_w win_h < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                                                      /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    scale="$(echo "$win_w / 1440" | bc -l)"
    x="$(printf '%.0f' "$(echo "$win_x + (24 + 390) * $scale" | bc -l)")"
    y="$(printf '%.0f' "$(echo "$win_y + $win_h - 900 * $scale + (840 + 23) * $scale" | bc -l)")"
    xdotool mousemove --sync "$x" "$y" click 1

    local take=""
    find_take() { take="$(find "$home/Music/TEMOLAN" -maxdepth 1 -type f -name "TEMOLAN *$extension" 2> /dev/null | head -n 1)"; [ -n "$take" ]; }
    wait_for 10 find_take || fail "the record button started no recording"
    sleep 2
    kill -0 "$app_pid" || fail "the program ended while recording"

    kill -"$signal" "$app_pid"
    local status=0
    for _ in $(seq 150); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2> /dev/null && fail "SIG$signal: the program did not end within 15 s"
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "SIG$signal: the program ended with status $status"

    take_is_complete "$take" || fail "SIG$signal: the $extension take is not complete"
    local seconds
    seconds="$(soxi -D "$take")"
    echo "SIG$signal while recording $extension: exit status 0, complete take of $seconds s"
    [ "$(echo "$seconds >= 1.5" | bc -l)" -eq 1 ] || fail "SIG$signal: the take holds only $seconds s"
}

record_and_signal TERM 0 .wav
record_and_signal INT 1 .flac
record_and_signal TERM 2 .ogg
echo "PASSED"
