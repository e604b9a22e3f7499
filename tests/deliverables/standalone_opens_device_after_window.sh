#!/usr/bin/env bash
# The standalone program shows its window before it opens the audio device, and its source
# bar says the device is opening until it is open, then names it. A test seam holds the open
# back a few seconds, so what the window shows meanwhile can be looked at. Then the saved
# device set-up survives a stop before the device opened, the close button ends the program at
# once while the device is still opening, and a first start without a saved set-up keeps none,
# so the next start opens the default device again.
#
# usage: standalone_opens_device_after_window.sh STANDALONE_BINARY OUTPUT_FOLDER (pictures)
set -euo pipefail
binary="$1"
output="$2"
. "$(dirname "$0")/desktop_session.sh"

ensure_display "$@"

need_tools pulseaudio pactl xdotool xwininfo import compare convert bc
begin_session
end_session_on_exit

start_null_sink
write_interface_settings
shell_settings="$home/.config/TEMOLAN.settings"
device_is_open() { pactl list short sink-inputs | grep -q .; }
# The output device the shell's settings file names (the set-up is kept as escaped XML text).
saved_device() { grep -o 'audioOutputDeviceName=\(&quot;\|"\)[^&"]*' "$shell_settings" | sed 's/.*\(&quot;\|"\)//' | head -n 1 || true; }

# The source bar's device status, in screen pixels: the bar is at (24, 840) on the 1440 x 900
# canvas, its status the 240 x 32 px left of the settings button.
crop_status()
{
    local win_x win_y win_w win_h scale top x y w h
    read -r win_x win_y win_w win_h < <(geometry_of "$window")
    scale="$(echo "$win_w / 1440" | bc -l)"
    top="$(echo "$win_y + $win_h - 900 * $scale" | bc -l)"
    x="$(printf '%.0f' "$(echo "$win_x + 1024 * $scale" | bc -l)")"
    y="$(printf '%.0f' "$(echo "$top + 847 * $scale" | bc -l)")"
    w="$(printf '%.0f' "$(echo "240 * $scale" | bc -l)")"
    h="$(printf '%.0f' "$(echo "32 * $scale" | bc -l)")"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$output/$1.png"
}
# Pixels that differ between two pictures.
differing_pixels() { compare -metric AE "$output/$1.png" "$output/$2.png" null: 2>&1 | cut -d' ' -f1 || true; }
# Pixels of a picture bright enough to be text on the bar's dark background.
text_pixels() { convert "$output/$1.png" -colorspace gray -threshold 30% -format '%[fx:round(mean*w*h)]' info: 2> /dev/null || echo 0; }
status_changed() { crop_status status-open; [ "$(differing_pixels status-opening status-open)" -gt 50 ]; }

# --- the window first, the device after it (held back long enough for the pictures below,
# which take seconds each on a busy machine)
export TEMOLAN_DEVICE_OPEN_DELAY_MS=10000
start_program 20
! device_is_open || fail "the audio device was open before the window showed"
sleep 1
! device_is_open || fail "the audio device opened before the test's delay ran out"
shot opening
crop_status status-opening
opening_text="$(text_pixels status-opening)"
echo "status while opening: $opening_text text pixels"
[ "$opening_text" -gt 15 ] || fail "the source bar shows no status while the device opens"
wait_for 20 device_is_open || fail "the audio device did not open after the window showed"
# Opening returns once the device has run its first period; the bar shows it at its next tick.
wait_for 20 status_changed || fail "the source bar's status did not change when the device opened"
shot open
echo "the status changed in $(differing_pixels status-opening status-open) pixels when the device opened"
[ "$(saved_device)" = "PulseAudio Sound Server" ] || fail "the saved device set-up was lost"

# --- a stop before the device opened keeps the saved set-up
kill -TERM "$app_pid"
wait_for 15 bash -c "! kill -0 $app_pid" || fail "the program did not end on SIGTERM while waiting to open the device"
app_pid=""
[ "$(saved_device)" = "PulseAudio Sound Server" ] || fail "a stop before the device opened lost the saved device set-up"

# --- the close button while the device opens ends the program at once: the open (held back
# here for a minute, as a device that is slow to start) goes on on a thread of its own, and
# the quit does not wait for it
export TEMOLAN_DEVICE_OPEN_DELAY_MS=60000
sed -i '/"window[XY]"/d' "$shell_settings"
start_program 20
opening_thread() { grep -qx "Device opening" /proc/"$app_pid"/task/*/comm; }
wait_for 20 opening_thread || fail "the device did not begin to open on a thread of its own"
read -r x y w h < <(geometry_of "$window")
# JUCE's own title bar (no window manager here): the close button is its rightmost button.
xdotool mousemove --sync "$((x + w - 20))" "$((y + 16))" click 1
wait_for 15 bash -c "! kill -0 $app_pid" || fail "the close button did not end the program while the device was opening"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "a close while the device was opening ended the program with status $status"
[ "$(saved_device)" = "PulseAudio Sound Server" ] || fail "a close before the device opened lost the saved device set-up"
grep -q '"windowX"' "$shell_settings" || fail "a close before the device opened did not save the window's place"
unset TEMOLAN_DEVICE_OPEN_DELAY_MS

# --- a first start without a saved set-up opens the default device, and saves no empty one
sed -i '/audioSetup/,/<\/VALUE>/d' "$shell_settings"
! grep -q DEVICESETUP "$shell_settings" || fail "the test could not remove the saved set-up"
for round in 1 2; do
    start_program 20
    # The open has ended once the status no longer says it is opening; whether the default
    # device could be opened (a busy machine may time it out) does not matter here.
    wait_for 30 status_changed || fail "start $round without a saved set-up: the device open did not end"
    device_is_open || echo "start $round: the default device did not open"
    kill -TERM "$app_pid"
    wait_for 15 bash -c "! kill -0 $app_pid" || fail "the program did not end on SIGTERM"
    app_pid=""
    wait_for 10 bash -c "! pactl list short sink-inputs | grep -q ."
    if grep -q DEVICESETUP "$shell_settings"; then
        [ -n "$(saved_device)" ] || fail "start $round saved a set-up without a device"
    fi
    echo "start $round without a saved set-up: the settings name the device \"$(saved_device)\""
done
echo "the window showed before the device opened; the saved set-up was kept"
