// The standalone program's entry point: JUCE's standalone application, started only where it
// can open a window. Without a display JUCE's shell crashes while it builds its window.

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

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
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
