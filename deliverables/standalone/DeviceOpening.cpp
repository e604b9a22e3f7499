#include "DeviceOpening.h"

#include "platform/DesktopCalls.h"
#include "ui/editor/StandaloneBridge.h"

namespace temolan
{
namespace
{
constexpr const char* setupKey = "audioSetup";
constexpr int pollIntervalMs = 10;

// The shell's Options button leads to its device settings and to rebuilding the plug-in,
// neither of which may run while the device manager is the opening thread's. It is the
// window's only text button; the title bar's own buttons are drawn shapes.
void enableShellOptions (juce::StandaloneFilterWindow& window, bool enable)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setEnabled (enable);
}
} // namespace

DeviceOpening::DeviceOpening (juce::PropertySet& shellSettings)
    : juce::Thread ("Device opening"),
      settings (shellSettings),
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
    cancelPendingUpdate();
    // Only ever destroyed once the open has ended (see isOpening): this joins a thread that
    // has already returned.
    stopThread (-1);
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

    // The bar polls the status on its first tick; the text it took is painted on the mapped
    // window before the device starts to open.
    if (! standalone::openingStatusTaken() && ! waitedLongEnough)
        return;

    if (settleTicks > 0)
    {
        --settleTicks;
        if (peer != nullptr)
            peer->performAnyPendingRepaintsNow();
        return;
    }

    stopTimer();
    open();
}

void DeviceOpening::open()
{
    // The person chose a device in the shell's own settings in the meantime: that one stays.
    auto& holder = *window->pluginHolder;
    devices = &holder.deviceManager;

    if (devices->getCurrentAudioDevice() != nullptr)
    {
        finishOpen();
        return;
    }

    setupToOpen = settings.getXmlValue (setupKey);
    inputChannels = holder.getNumInputChannels();
    outputChannels = holder.getNumOutputChannels();
    enableShellOptions (*window, false);
    openerStarted = true;
    startThread();
}

void DeviceOpening::run()
{
    if (delayMs > 0)
        wait (delayMs);

    // As the shell itself does: the saved set-up, or the default device when it cannot be
    // opened or there is none.
    devices->initialise (inputChannels, outputChannels, setupToOpen.get(), true, {}, nullptr);

    if (setupToOpen == nullptr)
        stateAfterOpen = devices->createStateXml();

    openerDone = true;
    triggerAsyncUpdate();
}

void DeviceOpening::handleAsyncUpdate()
{
    finishOpen();
}

void DeviceOpening::finishOpen()
{
    if (opened)
        return;

    stopThread (-1);
    opened = true;
    standalone::setDeviceOpening (false);

    if (window != nullptr)
        enableShellOptions (*window, true);
}

void DeviceOpening::windowClosing()
{
    stopTimer();

    // Ended, with its message to say so still on its way.
    if (openerStarted && openerDone)
        finishOpen();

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
