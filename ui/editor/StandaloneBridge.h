#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The standalone shell's audio device and input mute, as the source bar reaches them.
    Message thread only. Outside the standalone program (the plug-ins, tests) there is no
    shell, and every function answers harmlessly: inactive, no inputs, microphone on, no
    status text, no dialog. */
namespace temolan::standalone
{
bool isActive();
bool hasActiveInputs();
/** Whether the shell's device is open and running its audio callback (true without a shell). */
bool isDeviceRunning();
bool isMicrophoneOn();
/** Off makes the shell feed silence in place of the device input. */
void setMicrophoneOn (bool on);
juce::String deviceStatusText();
void showAudioSettings();

/** The shell opens its audio device only after its window shows (opening can take a second
    or two), on a thread of its own. While it is opening, the status reads
    tr("Opening audio device...") and the input counts as active, so no hint claims there is
    none before the device is known; the device does not run yet, and the audio settings do
    not open (the device manager is the opening thread's). */
void setDeviceOpening (bool opening);
bool isDeviceOpening();
/** Whether the status text was read since the opening began: the bar has it to paint. */
bool openingStatusTaken();

/** The status text of a device: "Speakers  -  48.0 kHz  -  480 samples", or the hint to
    open the audio settings when there is no device. */
juce::String describeDevice (juce::AudioIODevice* device);

/** Whether the device has at least one active input channel (false without a device). */
bool deviceHasActiveInputs (juce::AudioIODevice* device);
} // namespace temolan::standalone
