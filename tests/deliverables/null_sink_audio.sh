# Sourced by the scripts that run the standalone program without a sound card: a PulseAudio
# null sink reached through ALSA's "pulse" device. Needs HOME, XDG_RUNTIME_DIR and
# XDG_CONFIG_HOME pointing at a private folder, and the caller's wait_for and fail.

# Starts PulseAudio with the null sink; sets pulse_pid for the caller's cleanup.
start_null_sink()
{
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
        --load="module-null-sink sink_name=temolan_null rate=48000" \
        --load="module-native-protocol-unix" > "$HOME/pulse.log" 2>&1 &
    pulse_pid=$!
    wait_for 10 pactl info || fail "PulseAudio did not start"
}

# The shell's own settings file (~/.config/TEMOLAN.settings) picks the device: output and
# input on ALSA's "pulse" device (JUCE names ALSA devices by their description).
write_shell_audio_settings()
{
    cat > "$HOME/.config/TEMOLAN.settings" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="PulseAudio Sound Server" audioInputDeviceName="PulseAudio Sound Server"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="1024"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
EOF
}
