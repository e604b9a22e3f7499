// The standalone program's application: JUCE's standalone shell, with its settings file read
// by our guarded reader. JUCE's own application reads it with JUCE's XML parser, which a
// damaged file (deep nesting, a processing instruction) crashes or hangs at every start.
// The audio device opens after the window shows (DeviceOpening).

#include "DeviceOpening.h"
#include "ShellMuteStrip.h"

#include "processor/TemolanAudioProcessor.h"
#include "ui/toolkit/ShellSettings.h"
#include "ui/toolkit/UiSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// The shell's window, gone from the screen as soon as its close button is pressed: the
// program still finishes a take and saves its settings on the way out, but the message
// thread paints no further frames of an interface that is about to go (on a loaded machine
// each one delays the quit by tens of milliseconds).
class StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void closeButtonPressed() override
    {
        setVisible (false);
        juce::StandaloneFilterWindow::closeButtonPressed();
    }
};

class StandaloneApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        settings = temolan::shellsettings::open();
        deviceOpening = std::make_unique<temolan::DeviceOpening> (*settings);
        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window = std::make_unique<StandaloneWindow> (getApplicationName(), background, settings.get(), false);
        muteStrip = std::make_unique<temolan::ShellMuteStrip> (*window);
        window->setVisible (true);
        deviceOpening->begin (*window);
    }

    void shutdown() override
    {
        if (deviceOpening != nullptr && deviceOpening->isOpening())
            endWhileTheDeviceOpens();

        if (deviceOpening != nullptr)
            deviceOpening->windowClosing();

        muteStrip = nullptr;
        window = nullptr;

        if (deviceOpening != nullptr)
            deviceOpening->windowClosed();

        deviceOpening = nullptr;

        if (settings != nullptr)
            settings->saveIfNeeded();

        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    // The device is still opening on its own thread, inside the shell's device manager, and
    // JUCE's open cannot be cut short: it returns only after the device's first period, which
    // a sound server may deliver seconds late. Waiting for it would keep the program running
    // long after its window went. So what a normal end keeps is kept here (the take, the
    // interface's own work, both settings files, the window's place), and the process ends
    // without taking the device manager down under the opening thread; the system releases
    // the device that was being opened.
    [[noreturn]] void endWhileTheDeviceOpens()
    {
        window->setVisible (false);
        deviceOpening->windowClosing();

        if (auto* processor = dynamic_cast<temolan::TemolanAudioProcessor*> (window->getAudioProcessor()))
            if (auto* recorder = processor->getRecorder())
                recorder->stop();

        // The editor ends as on every quit (an export in progress stops), and the interface's
        // settings are written.
        muteStrip = nullptr;
        window->clearContentComponent();
        {
            juce::SharedResourcePointer<temolan::UiSettings> interfaceSettings;
            interfaceSettings->properties->saveIfNeeded();
        }

        // As the window's destructor does.
        settings->setValue ("windowX", window->getX());
        settings->setValue ("windowY", window->getY());
        deviceOpening->windowClosed();
        settings->saveIfNeeded();

        std::fflush (nullptr);
        std::_Exit (0);
    }

    std::unique_ptr<temolan::SettingsFile> settings;
    std::unique_ptr<temolan::DeviceOpening> deviceOpening;
    std::unique_ptr<StandaloneWindow> window;
    std::unique_ptr<temolan::ShellMuteStrip> muteStrip;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
