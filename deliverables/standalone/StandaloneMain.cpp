// The standalone program's entry point: JUCE's standalone application, started only where it
// can open a window. Without a display JUCE's shell crashes while it builds its window.

#include "StopSignals.h"

#include "platform/ChildReaping.h"
#include "processor/TemolanAudioProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
// JUCE reaches X through libX11 loaded at run time, so the check does the same.
bool canOpenDisplay()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));

    bool opened = false;

    if (openDisplay != nullptr && closeDisplay != nullptr)
        if (auto* display = openDisplay (nullptr))
        {
            closeDisplay (display);
            opened = true;
        }

    dlclose (x11);
    return opened;
}

// A signal to end the program finishes the take in progress first, so that it is complete
// whatever the shell does on its way out, then quits as the window's close button does. The
// program ends within a grace time even when the way out stalls (a sound server that went
// away with it, a dialog that does not close): whoever sent the signal expects it to end.
constexpr int quitGraceSeconds = 10;

void stopRecordingAndQuit()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        if (auto* processor = dynamic_cast<temolan::TemolanAudioProcessor*> (holder->processor.get()))
            if (auto* recorder = processor->getRecorder())
                recorder->stop();

    std::thread ([]
    {
        std::this_thread::sleep_for (std::chrono::seconds (quitGraceSeconds));
        std::fprintf (stderr, "TEMOLAN did not end within %d s of the signal to end; ending it now.\n", quitGraceSeconds);
        std::_Exit (1);
    }).detach();

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    else
        juce::JUCEApplicationBase::quit();
}
} // namespace

int main (int argc, char* argv[])
{
    if (! canOpenDisplay())
    {
        const char* display = std::getenv ("DISPLAY");
        std::fprintf (stderr, "TEMOLAN needs a graphical display, and %s.\n",
                      display == nullptr || *display == 0 ? "DISPLAY is not set"
                                                          : (juce::String ("the display \"") + display + "\" cannot be opened").toRawUTF8());
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;

    // The message manager made now is the one the application runs on.
    juce::MessageManager::getInstance();
    installStopSignals (stopRecordingAndQuit);
    // JUCE's questions to the desktop's settings program (display scale, theme) give up on
    // a slow answer and leave the child behind; it is collected as it ends.
    bmc::platform::reapChildrenAsTheyEnd ({ "gsettings" });

    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
