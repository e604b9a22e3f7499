/*
 * Answers the source bar's questions by asking the standalone holder's single instance on every
 * call, so without a holder each function falls through to a fixed answer. Two flags track a
 * device still opening: setDeviceOpening sets the one and clears the other, and deviceStatusText
 * sets the second when it hands out the opening text.
 */
#include "ui/editor/StandaloneBridge.h"

#include "ui/toolkit/Translation.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace temolan::standalone
{
namespace
{
juce::StandalonePluginHolder* holder()
{
    return juce::StandalonePluginHolder::getInstance();
}

bool deviceOpening = false;
bool openingTaken = false;
} // namespace

void setDeviceOpening (bool opening)
{
    deviceOpening = opening;
    // Each change of state starts unread, so openingStatusTaken reports only reads made after this
    // call.
    openingTaken = false;
}

bool isDeviceOpening()
{
    return deviceOpening;
}

bool openingStatusTaken()
{
    return openingTaken;
}

bool isActive()
{
    return holder() != nullptr;
}

bool hasActiveInputs()
{
    if (deviceOpening)
        return true;

    if (auto* h = holder())
        return deviceHasActiveInputs (h->deviceManager.getCurrentAudioDevice());

    return false;
}

bool isDeviceRunning()
{
    if (deviceOpening)
        return false;

    if (auto* h = holder())
    {
        auto* device = h->deviceManager.getCurrentAudioDevice();
        return device != nullptr && device->isPlaying();
    }

    // With no shell there is no device to wait for, so this answers true.
    return true;
}

bool isMicrophoneOn()
{
    // The holder's mute value is true while input is muted, so the answer is its negation.
    if (auto* h = holder())
        return ! (bool) h->getMuteInputValue().getValue();

    return true;
}

void setMicrophoneOn (bool on)
{
    if (auto* h = holder())
        h->getMuteInputValue().setValue (! on);
}

juce::String deviceStatusText()
{
    if (deviceOpening)
    {
        openingTaken = true;
        return tr ("Opening audio device...");
    }

    if (auto* h = holder())
        return describeDevice (h->deviceManager.getCurrentAudioDevice());

    return {};
}

void showAudioSettings()
{
    if (deviceOpening)
        return;

    if (auto* h = holder())
        h->showAudioSettingsDialog();
}

juce::String describeDevice (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return tr ("No audio device: open Audio Settings");

    // The rate is shown in kHz with one decimal: 48000 Hz gives "48.0".
    return device->getName() + "  -  " + juce::String (device->getCurrentSampleRate() / 1000.0, 1)
           + " kHz  -  " + juce::String (device->getCurrentBufferSizeSamples()) + " " + tr ("samples");
}

bool deviceHasActiveInputs (juce::AudioIODevice* device)
{
    return device != nullptr && ! device->getActiveInputChannels().isZero();
}
} // namespace temolan::standalone
