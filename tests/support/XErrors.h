#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace temolan::test
{
/** A test program that puts windows on an X server without a window manager: Xlib's
    default error handler would end the process on the first harmless error (a window-state
    atom that does not exist there). JUCE installs its own quiet handler only in a JUCE
    application, so a test installs one. */
inline void ignoreXErrors()
{
    juce::Desktop::getInstance().getDisplays();  // loads and opens Xlib the way JUCE does

    void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return;
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto set = reinterpret_cast<SetHandler> (dlsym (xlib, "XSetErrorHandler")))
        set ([] (void*, void*) { return 0; });
}
} // namespace temolan::test
