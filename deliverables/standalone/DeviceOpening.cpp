#include "DeviceOpening.h"

#include "platform/DesktopCalls.h"
#include "ui/editor/StandaloneBridge.h"

namespace temolan
{
namespace
{
constexpr const char* setupKey = "audioSetup";
constexpr int pollIntervalMs = 10;
} // namespace

DeviceOpening::DeviceOpening (juce::PropertySet& shellSettings)
    : settings (shellSettings),
      hadSavedSetup (shellSettings.containsKey (setupKey)),
      savedSetup (shellSettings.getValue (setupKey))
{
    // A set-up without device names: the shell's device manager scans the devices (quick)
    // and opens none, and reports no error, so it does not fall back to the default device.
    const juce::XmlElement noDevice ("DEVICESETUP");
    settings.setValue (setupKey, &noDevice);
    standalone::setDeviceOpening (true);
}

DeviceOpening::~DeviceOpening()
{
    stopTimer();
    standalone::setDeviceOpening (false);
}

void DeviceOpening::begin (juce::StandaloneFilterWindow& windowToWatch)
{
    window = &windowToWatch;
    putBackSavedSetup();

    const auto delay = juce::SystemStats::getEnvironmentVariable (delayVariable, {});
    delayMs = juce::jlimit (0, 60000, delay.getIntValue());
    beganMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (pollIntervalMs);
}

void DeviceOpening::putBackSavedSetup()
{
    if (hadSavedSetup)
        settings.setValue (setupKey, savedSetup);
    else
        settings.removeValue (setupKey);
}

void DeviceOpening::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const bool waitedLongEnough = now - beganMs > longestWaitMs;
    auto* peer = window->getPeer();

    if (peer == nullptr || ! window->isShowing())
    {
        if (! waitedLongEnough)
            return;
    }
    else if (! viewable)
    {
        viewable = bmc::platform::isWindowViewable (peer->getNativeHandle());
        if (! viewable && ! waitedLongEnough)
            return;
    }

    // The bar polls the status on its first tick; the text it took is then painted on the
    // mapped window before the message thread waits for the device.
    if (! standalone::openingStatusTaken() && ! waitedLongEnough)
        return;

    if (settleTicks > 0)
    {
        --settleTicks;
        if (peer != nullptr)
            peer->performAnyPendingRepaintsNow();
        shownMs = now;
        return;
    }

    if (now - shownMs < delayMs)
        return;

    stopTimer();
    open();
}

void DeviceOpening::open()
{
    auto& holder = *window->pluginHolder;
    auto& devices = holder.deviceManager;

    // The person chose a device in the shell's own settings in the meantime: that one stays.
    if (devices.getCurrentAudioDevice() == nullptr)
    {
        const auto saved = settings.getXmlValue (setupKey);
        // As the shell itself does: the saved set-up, or the default device when it cannot be
        // opened or there is none.
        devices.initialise (holder.getNumInputChannels(), holder.getNumOutputChannels(), saved.get(), true, {}, nullptr);

        if (saved == nullptr)
            stateAfterOpen = devices.createStateXml();
    }

    opened = true;
    standalone::setDeviceOpening (false);
}

void DeviceOpening::windowClosing()
{
    stopTimer();

    if (! opened)
    {
        putBack = true;
        return;
    }

    // Without a saved set-up the default device was opened, and the device manager still
    // describes the set-up without a device: unless the person chose a device since, the
    // settings keep having none, so the next start opens the default device again.
    if (! hadSavedSetup && stateAfterOpen != nullptr && window != nullptr)
        if (auto now = window->pluginHolder->deviceManager.createStateXml())
            putBack = now->isEquivalentTo (stateAfterOpen.get(), false);
}

void DeviceOpening::windowClosed()
{
    window = nullptr;
    if (putBack)
        putBackSavedSetup();
}
} // namespace temolan
