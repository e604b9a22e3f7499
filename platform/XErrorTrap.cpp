// Compiled with JUCE's GUI module by each of its users (see cmake/TemolanLinuxWindowing.cmake),
// so its header is found beside it.
#include "XErrorTrap.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <array>
#include <atomic>

namespace bmc::platform
{
namespace
{
using Handler = int (*) (Display*, XErrorEvent*);
using SetHandler = Handler (*) (Handler);

// The handlers ours hands errors on to, oldest first: the one found when ours first went in,
// then one more each time ours went in again while a handler installed over it could still
// call it. A call that reaches ours again through one of them goes one step further down.
constexpr int maxHandedOnTo = 16;
std::array<std::atomic<Handler>, maxHandedOnTo> handedOnTo {};
std::atomic<int> handedOnToCount { 0 };

std::atomic<Display*> trappedDisplay { nullptr };
std::atomic<int> keptErrors { 0 };
int windows = 0;
thread_local int callDepth = 0;

int handleError (Display* display, XErrorEvent* error)
{
    if (display != nullptr && display == trappedDisplay.load())
    {
        ++keptErrors;
        return 0;
    }

    const auto index = handedOnToCount.load() - 1 - callDepth;
    if (index < 0)
        return 0;

    const auto next = handedOnTo[(size_t) index].load();
    ++callDepth;
    const auto result = next != nullptr ? next (display, error) : 0;
    --callDepth;
    return result;
}

// Calls Xlib's XSetErrorHandler, which JUCE loaded before it opened its connection; returns
// the handler that was there, or nullptr without Xlib.
Handler setHandler (Handler handler)
{
    void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return nullptr;

    Handler previous = nullptr;
    if (auto set = reinterpret_cast<SetHandler> (dlsym (xlib, "XSetErrorHandler")))
        previous = set (handler);
    dlclose (xlib);
    return previous;
}

// A handler installed over ours may keep calling ours: the module must never be unloaded
// under it, even after the host has let go of the plug-in.
void keepModuleLoaded()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&handleError), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace

void XErrorTrap::windowCreated (_XDisplay* display) noexcept
{
    if (windows++ > 0)
        return;

    trappedDisplay = display;
    const auto previous = setHandler (handleError);
    if (previous == nullptr || previous == handleError)
        return;

    const auto count = handedOnToCount.load();
    if (count == maxHandedOnTo)
    {
        setHandler (previous);
        trappedDisplay = nullptr;
        return;
    }

    handedOnTo[(size_t) count] = previous;
    handedOnToCount = count + 1;
}

void XErrorTrap::windowDestroyed() noexcept
{
    if (windows == 0 || --windows > 0)
        return;

    trappedDisplay = nullptr;

    // Xlib has no call that only reads the handler: ours goes in for the moment it takes.
    const auto current = setHandler (handleError);
    if (current == nullptr)
        return;

    if (current != handleError)
    {
        // Installed over ours: it stays, and may call ours, which now hands everything on.
        setHandler (current);
        keepModuleLoaded();
        return;
    }

    const auto count = handedOnToCount.load();
    if (count == 0)
    {
        keepModuleLoaded();
        return;
    }

    setHandler (handedOnTo[(size_t) count - 1].load());
    handedOnToCount = count - 1;
}

int XErrorTrap::errorsKept() noexcept
{
    return keptErrors.load();
}
} // namespace bmc::platform
