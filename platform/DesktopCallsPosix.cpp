#include "platform/DesktopCalls.h"

// JUCE's X window system object is declared only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <chrono>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace bmc::platform
{
namespace
{
::Display* openDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

juce::File findOnPath (const juce::String& name)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (name);
        if (candidate.existsAsFile())
            return candidate;
    }
    return {};
}
} // namespace

void openFolderInFileBrowser (const juce::File& folder, std::function<void (bool shown)> shown)
{
    auto report = [shown = std::move (shown)] (bool wasShown)
    {
        juce::MessageManager::callAsync ([shown, wasShown]
        {
            if (shown != nullptr)
                shown (wasShown);
        });
    };

    // JUCE's revealToUser hands the path to /bin/sh inside the command text, where a "$",
    // backtick or quote in a folder name would be run.
    const auto opener = findOnPath ("xdg-open");
    if (folder == juce::File() || opener == juce::File()
        || ::access (opener.getFullPathName().toRawUTF8(), X_OK) != 0)
    {
        report (false);
        return;
    }

    // The opener's answer can take a moment (it looks for the desktop's file manager); the
    // message thread does not wait for it.
    std::thread ([arguments = juce::StringArray { opener.getFullPathName(), folder.getFullPathName() }, report]
    {
        juce::ChildProcess process;
        if (! process.start (arguments, 0))
        {
            report (false);
            return;
        }
        // Asked once more after the end, JUCE's child forgets the exit status it collected.
        const auto answerBy = juce::Time::getMillisecondCounter() + (juce::uint32) openerAnswerMs;
        bool running = process.isRunning();
        while (running && juce::Time::getMillisecondCounter() < answerBy)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            running = process.isRunning();
        }
        if (! running)
        {
            report (process.getExitCode() == 0);
            return;
        }
        // A file manager some desktops run in the opener's place: it shows the folder for
        // as long as it runs, and is collected when it ends.
        report (true);
        while (process.isRunning())
            std::this_thread::sleep_for (std::chrono::milliseconds (250));
    }).detach();
}

std::optional<bool> isKeyForCharacterDown (juce::juce_wchar character)
{
    // The server's own key map says whether the key is held now. JUCE's key states follow
    // the events it was sent, and X's auto-repeat sends a release before every repeated press
    // (JUCE spots the pair only when both have already arrived), so those would call a held
    // key up a few times a second.
    auto* display = openDisplay();
    auto* xlib = display != nullptr ? dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD) : nullptr;
    if (xlib == nullptr)
    {
        const auto lower = juce::CharacterFunctions::toLowerCase (character);
        const auto upper = juce::CharacterFunctions::toUpperCase (character);
        return juce::KeyPress::isKeyCurrentlyDown ((int) lower) || juce::KeyPress::isKeyCurrentlyDown ((int) upper);
    }

    using QueryKeymap = int (*) (::Display*, char[32]);
    auto queryKeymap = reinterpret_cast<QueryKeymap> (dlsym (xlib, "XQueryKeymap"));
    char keys[32] = {};
    bool down = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (queryKeymap != nullptr)
            queryKeymap (display, keys);
        // X answers "up" for a key the layout does not have, so the answer is never "no key"
        // here; the editor also ends a held R that typed another letter on the next release.
        for (const auto c : { juce::CharacterFunctions::toLowerCase (character), juce::CharacterFunctions::toUpperCase (character) })
        {
            const auto code = juce::X11Symbols::getInstance()->xKeysymToKeycode (display, (KeySym) c);
            if (code != 0 && (keys[code >> 3] & (1 << (code & 7))) != 0)
                down = true;
        }
    }
    dlclose (xlib);

    // The query read a reply; events that came with it wait in Xlib's queue.
    if (windowEventsAreQueued())
        juce::MessageManager::callAsync (dispatchQueuedWindowEvents);
    return down;
}

bool windowEventsAreQueued()
{
    auto* display = openDisplay();
    if (display == nullptr)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
}

void dispatchQueuedWindowEvents()
{
    if (auto* display = openDisplay())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
}

bool requestDetectableKeyRepeat()
{
    auto* display = openDisplay();
    if (display == nullptr)
        return false;

    // JUCE loads libX11 at run time and has no binding for this call.
    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return false;
    using SetDetectable = Bool (*) (::Display*, Bool, Bool*);
    auto setDetectable = reinterpret_cast<SetDetectable> (dlsym (xlib, "XkbSetDetectableAutoRepeat"));
    Bool supported = False;
    if (setDetectable != nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        setDetectable (display, True, &supported);
    }
    dlclose (xlib);
    return supported == True;
}

bool keepWindowAbove (void* dialogWindow, void* ownerWindow)
{
    auto* display = openDisplay();
    if (display == nullptr || dialogWindow == nullptr || ownerWindow == nullptr)
        return false;
    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return false;
    using SetTransientFor = int (*) (::Display*, ::Window, ::Window);
    auto setTransientFor = reinterpret_cast<SetTransientFor> (dlsym (xlib, "XSetTransientForHint"));

    auto* x = juce::X11Symbols::getInstance();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // The owner may be a window embedded in a host's window: the window manager knows
        // only the top-level one, the first ancestor that carries WM_STATE.
        const auto wmState = x->xInternAtom (display, "WM_STATE", True);
        const auto dialog = (::Window) (juce::pointer_sized_uint) dialogWindow;
        auto owner = (::Window) (juce::pointer_sized_uint) ownerWindow;
        for (auto window = owner; window != 0 && wmState != None;)
        {
            // A window that holds the owner (a host's window around a plug-in) is no dialog.
            if (window == dialog)
            {
                dlclose (xlib);
                return false;
            }
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (x->xGetWindowProperty (display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items, &after, &data) == Success)
            {
                if (data != nullptr)
                    x->xFree (data);
                if (type != None)
                {
                    owner = window;
                    break;
                }
            }
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (x->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
                break;
            if (children != nullptr)
                x->xFree (children);
            window = parent != root ? parent : 0;
        }

        if (setTransientFor != nullptr)
            setTransientFor (display, dialog, owner);
        x->xFlush (display);
    }
    dlclose (xlib);

    if (windowEventsAreQueued())
        juce::MessageManager::callAsync (dispatchQueuedWindowEvents);
    return setTransientFor != nullptr;
}

bool isWindowViewable (void* window)
{
    auto* display = openDisplay();
    if (display == nullptr || window == nullptr)
        return true;

    XWindowAttributes attributes {};
    bool viewable = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, (::Window) (juce::pointer_sized_uint) window, &attributes) != 0)
            viewable = attributes.map_state == IsViewable;
    }

    // The reply may have pulled input events into Xlib's queue.
    if (windowEventsAreQueued())
        juce::MessageManager::callAsync (dispatchQueuedWindowEvents);
    return viewable;
}
} // namespace bmc::platform
