#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace temolan
{
/** Opens the standalone program's audio device once its window shows. JUCE's shell opens the
    device while it builds the window, and opening can take a second or two (a sound server
    that has to start a stream), all of it before the window appears. So the shell is handed
    a device set-up that names no device, and the saved one is opened from a message after
    the window is on screen and the source bar shows that the device is opening.

    Message thread only. Use: make it before the window (it hides the saved set-up from the
    shell's settings), `begin` once the window exists (it puts the set-up back), and around
    the window's destruction `windowClosing` and `windowClosed`, which keep the saved set-up
    when the device never opened or the person never chose one. */
class DeviceOpening : private juce::Timer
{
public:
    explicit DeviceOpening (juce::PropertySet& shellSettings);
    ~DeviceOpening() override;

    void begin (juce::StandaloneFilterWindow& window);
    void windowClosing();
    void windowClosed();

    bool hasOpened() const noexcept { return opened; }

    /** A test's delay between the window showing and the device opening, in milliseconds. */
    static constexpr const char* delayVariable = "TEMOLAN_DEVICE_OPEN_DELAY_MS";

    /** How long the window may stay unmapped, or the bar without the opening text, before the
        device opens anyway (a window manager that starts the window minimised). */
    static constexpr int longestWaitMs = 2000;

private:
    void timerCallback() override;
    void open();
    void putBackSavedSetup();

    juce::PropertySet& settings;
    juce::StandaloneFilterWindow* window = nullptr;
    const bool hadSavedSetup;
    const juce::String savedSetup;
    std::unique_ptr<juce::XmlElement> stateAfterOpen;
    bool opened = false;
    bool putBack = false;
    bool viewable = false;
    int settleTicks = 3;
    int delayMs = 0;
    double beganMs = 0.0;
    double shownMs = 0.0;
};
} // namespace temolan
