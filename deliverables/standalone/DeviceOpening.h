#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <memory>

namespace temolan
{
/** Opens the standalone program's audio device once its window shows. JUCE's shell opens the
    device while it builds the window, and opening can take a second or two (a sound server
    that has to start a stream), all of it before the window appears. So the shell is handed
    a device set-up that names no device, and the saved one is opened after the window is on
    screen and the source bar shows that the device is opening.

    The open runs on a thread of its own: JUCE's open returns only once the device has run its
    first period, and a sound server may deliver that seconds late. Meanwhile the window stays
    live (its close button first of all); the source bar and the shell's settings leave the
    device manager alone until the open has ended (`standalone::isDeviceOpening`).

    Its calls are message thread only. Use: make it before the window (it hides the saved set-up from the
    shell's settings), `begin` once the window exists (it puts the set-up back), and around
    the window's destruction `windowClosing` and `windowClosed`, which keep the saved set-up
    when the device never opened or the person never chose one. */
class DeviceOpening : private juce::Timer,
                      private juce::Thread,
                      private juce::AsyncUpdater
{
public:
    explicit DeviceOpening (juce::PropertySet& shellSettings);
    ~DeviceOpening() override;

    void begin (juce::StandaloneFilterWindow& window);
    void windowClosing();
    void windowClosed();

    bool hasOpened() const noexcept { return opened; }

    /** Whether the open has begun on its thread and not yet ended. The device manager is the
        opening thread's until then: the window and its holder must not be destroyed. */
    bool isOpening() const noexcept { return openerStarted && ! openerDone.load(); }

    /** A test's delay at the start of the open, in milliseconds: a device that is slow to open. */
    static constexpr const char* delayVariable = "TEMOLAN_DEVICE_OPEN_DELAY_MS";

    /** How long the window may stay unmapped, or the bar without the opening text, before the
        device opens anyway (a window manager that starts the window minimised). */
    static constexpr int longestWaitMs = 2000;

private:
    void timerCallback() override;
    void run() override;
    void handleAsyncUpdate() override;
    void open();
    void finishOpen();
    void putBackSavedSetup();

    juce::PropertySet& settings;
    juce::StandaloneFilterWindow* window = nullptr;
    const bool hadSavedSetup;
    const juce::String savedSetup;
    std::unique_ptr<juce::XmlElement> setupToOpen;
    std::unique_ptr<juce::XmlElement> stateAfterOpen;
    juce::AudioDeviceManager* devices = nullptr;
    int inputChannels = 0;
    int outputChannels = 0;
    bool openerStarted = false;
    std::atomic<bool> openerDone { false };
    bool opened = false;
    bool putBack = false;
    bool viewable = false;
    int settleTicks = 3;
    int delayMs = 0;
    double beganMs = 0.0;
};
} // namespace temolan
