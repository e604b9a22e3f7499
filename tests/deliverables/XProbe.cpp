// What a person sees of a window on the X server, measured from outside the program: how long
// after the pointer moves the cursor changes, and how long after a click a new window shows.
//
//   temolan_xprobe cursor                 the current cursor's name (or "serial N" without one)
//   temolan_xprobe hover X Y [TIMEOUT_MS] moves the pointer to X Y, prints the milliseconds until
//                                         the cursor changes
//   temolan_xprobe click X Y [TIMEOUT_MS] clicks at X Y, prints the milliseconds until another
//                                         window is mapped on the root (a menu, a dialog)
//   temolan_xprobe key KEYSYM DOWN_MS     holds a key for DOWN_MS milliseconds (server repeat on)
//
// Exit status 0 when the change came, 1 on a timeout, 2 on a usage or display error.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

struct CursorState
{
    unsigned long serial = 0;
    std::string name;
};

CursorState currentCursor (Display* display)
{
    CursorState state;
    if (auto* image = XFixesGetCursorImage (display))
    {
        state.serial = image->cursor_serial;
        state.name = image->name != nullptr ? image->name : "";
        XFree (image);
    }
    return state;
}

int countMappedTopWindows (Display* display)
{
    Window root = DefaultRootWindow (display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, root, &root, &parent, &children, &count) == 0)
        return -1;
    int mapped = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            ++mapped;
    }
    if (children != nullptr)
        XFree (children);
    return mapped;
}

// Windows come and go while the probe looks at them; such errors are not the probe's.
int ignoreErrors (Display*, XErrorEvent*)
{
    return 0;
}

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

template <typename Changed>
int waitForChange (Clock::time_point start, int timeoutMs, Changed changed)
{
    while (millisecondsSince (start) < timeoutMs)
    {
        if (changed())
        {
            std::printf ("%.1f\n", millisecondsSince (start));
            return 0;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    std::printf ("timeout\n");
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no display\n");
        return 2;
    }
    XSetErrorHandler (ignoreErrors);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XFixesQueryExtension (display, &eventBase, &errorBase)
        || ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        std::fprintf (stderr, "the server lacks XFixes or XTest\n");
        return 2;
    }

    const std::string command = argv[1];
    const int timeoutMs = argc > 4 ? std::atoi (argv[4]) : 5000;

    if (command == "cursor")
    {
        const auto cursor = currentCursor (display);
        if (cursor.name.empty())
            std::printf ("serial %lu\n", cursor.serial);
        else
            std::printf ("%s\n", cursor.name.c_str());
        return 0;
    }

    if ((command == "hover" || command == "click") && argc >= 4)
    {
        const int x = std::atoi (argv[2]), y = std::atoi (argv[3]);

        if (command == "hover")
        {
            const auto before = currentCursor (display);
            XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
            XFlush (display);
            const auto start = Clock::now();
            CursorState after;
            const int result = waitForChange (start, timeoutMs, [&]
            {
                after = currentCursor (display);
                return after.serial != before.serial;
            });
            if (getenv ("XPROBE_VERBOSE") != nullptr)
                std::fprintf (stderr, "cursor %s -> %s\n", before.name.c_str(), after.name.c_str());
            return result;
        }

        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        const int before = countMappedTopWindows (display);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        const auto start = Clock::now();
        return waitForChange (start, timeoutMs, [&] { return countMappedTopWindows (display) > before; });
    }

    if (command == "key" && argc >= 4)
    {
        const KeySym sym = XStringToKeysym (argv[2]);
        const KeyCode code = sym != NoSymbol ? XKeysymToKeycode (display, sym) : 0;
        if (code == 0)
            return 2;
        XAutoRepeatOn (display);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XFlush (display);
        std::this_thread::sleep_for (std::chrono::milliseconds (std::atoi (argv[3])));
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XSync (display, False);
        return 0;
    }

    return 2;
}
