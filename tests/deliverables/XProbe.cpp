// What a person sees of a window on the X server, measured from outside the program: how long
// after the pointer moves the cursor changes, and how long after a click a new window shows.
//
//   temolan_xprobe cursor                 the current cursor's name (or "serial N" without one)
//   temolan_xprobe hover X Y [TIMEOUT_MS] moves the pointer to X Y, prints the milliseconds until
//                                         the cursor changes
//   temolan_xprobe click X Y [TIMEOUT_MS] clicks at X Y, prints the milliseconds until another
//                                         window is mapped on the root (a menu, a dialog)
//   temolan_xprobe key KEYSYM DOWN_MS     holds a key for DOWN_MS milliseconds (server repeat on)
//   temolan_xprobe windows                the number of windows mapped on the root (menus, dialogs
//                                         and the window manager's frames)
//   temolan_xprobe tabs COUNT L T R B [TIMEOUT_MS]
//                                         waits until the screen comes to rest, then presses Tab
//                                         COUNT times: after each press the screen, the rectangle
//                                         L T R B blacked out, must differ from the one before the
//                                         first press; prints each stop's milliseconds
//
// Exit status 0 when the change came, 1 on a timeout, 2 on a usage or display error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

// The root window's pixels (0xRRGGBB), the masked rectangle black.
struct ScreenPixels
{
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
};

struct Blackout
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

ScreenPixels grabScreen (Display* display, const Blackout& mask)
{
    XWindowAttributes attributes;
    XGetWindowAttributes (display, DefaultRootWindow (display), &attributes);
    ScreenPixels screen;
    screen.width = attributes.width;
    screen.height = attributes.height;
    screen.pixels.assign ((size_t) (screen.width * screen.height), 0);
    if (auto* image = XGetImage (display, DefaultRootWindow (display), 0, 0, (unsigned) screen.width,
                                 (unsigned) screen.height, AllPlanes, ZPixmap))
    {
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x)
            {
                const bool masked = x >= mask.left && x <= mask.right && y >= mask.top && y <= mask.bottom;
                screen.pixels[(size_t) (y * screen.width + x)] = masked ? 0 : (XGetPixel (image, x, y) & 0xffffff);
            }
        XDestroyImage (image);
    }
    return screen;
}

// Pixels whose colours lie more than 3 % of the full scale apart (as ImageMagick's
// `compare -metric AE -fuzz 3%` counts them).
int differingPixels (const ScreenPixels& a, const ScreenPixels& b)
{
    if (a.pixels.size() != b.pixels.size())
        return (int) std::max (a.pixels.size(), b.pixels.size());
    int count = 0;
    constexpr double fuzz = 0.03 * 255.0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
    {
        double sum = 0.0;
        for (int shift : { 0, 8, 16 })
        {
            const double d = (double) ((a.pixels[i] >> shift) & 0xff) - (double) ((b.pixels[i] >> shift) & 0xff);
            sum += d * d;
        }
        if (sum > 3.0 * fuzz * fuzz)
            ++count;
    }
    return count;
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

    if (command == "windows")
    {
        std::printf ("%d\n", countMappedTopWindows (display));
        return 0;
    }

    if (command == "tabs" && argc >= 7)
    {
        const int count = std::atoi (argv[2]);
        const Blackout mask { std::atoi (argv[3]), std::atoi (argv[4]), std::atoi (argv[5]), std::atoi (argv[6]) };
        const int stopTimeoutMs = argc > 7 ? std::atoi (argv[7]) : 3000;

        // At rest: two pictures half a second apart that differ in fewer than 10 pixels.
        ScreenPixels before = grabScreen (display, mask);
        bool rested = false;
        for (int attempt = 0; attempt < 30 && ! rested; ++attempt)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
            ScreenPixels now = grabScreen (display, mask);
            rested = differingPixels (before, now) < 10;
            before = std::move (now);
        }
        if (! rested)
        {
            std::printf ("the screen did not come to rest\n");
            return 1;
        }

        const KeyCode tab = XKeysymToKeycode (display, XStringToKeysym ("Tab"));
        for (int stop = 1; stop <= count; ++stop)
        {
            XTestFakeKeyEvent (display, tab, True, CurrentTime);
            XTestFakeKeyEvent (display, tab, False, CurrentTime);
            XFlush (display);
            const auto start = Clock::now();
            int changed = 0;
            if (waitForChange (start, stopTimeoutMs, [&] { return (changed = differingPixels (before, grabScreen (display, mask))) > 30; }) != 0)
            {
                std::printf ("Tab stop %d shows nothing of the focus (%d pixels changed)\n", stop, changed);
                return 1;
            }
        }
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
