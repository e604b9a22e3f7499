#pragma once

// Xlib's macros (None, Bool, Status) clash with other headers' names: include this last.
#include <X11/Xlib.h>

#include <clap/ext/gui.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace temolan::testhost
{
// The host's side of the window: a plain top-level X window the plug-in embeds into.
class HostWindow
{
public:
    HostWindow()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1440, 900, 0, 0, 0x202020);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;
        destroyWindow();
        XCloseDisplay (display);
    }

    // The host's window goes, and the plug-in's window inside it with it.
    void destroyWindow()
    {
        if (window != 0)
            XDestroyWindow (display, window);
        window = 0;
        XSync (display, False);
    }

    struct Child
    {
        int width = 0, height = 0;
        bool mapped = false;
        Window id = 0;
    };

    std::vector<Child> children() const
    {
        XSync (display, False);
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Child> result;
        if (XQueryTree (display, window, &root, &parent, &list, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes {};
                if (XGetWindowAttributes (display, list[i], &attributes) != 0)
                    result.push_back ({ attributes.width, attributes.height, attributes.map_state == IsViewable, list[i] });
            }
            XFree (list);
        }
        return result;
    }

    clap_window_t clapWindow() const
    {
        clap_window_t w {};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = window;
        return w;
    }

    Display* display = nullptr;
    Window window = 0;
};

// Window cycles a test runs: forty on a desktop with a window manager, where focus and frames
// move as a user's do; a few on a bare display, where the window manager's atoms are missing.
inline int windowCyclesForDisplay()
{
    HostWindow probe;
    if (probe.display == nullptr)
        return 0;
    const auto check = XInternAtom (probe.display, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    const bool managed = check != 0
        && XGetWindowProperty (probe.display, DefaultRootWindow (probe.display), check, 0, 1, False, AnyPropertyType,
                               &type, &format, &items, &left, &data) == Success
        && items > 0;
    if (data != nullptr)
        XFree (data);
    return managed ? 40 : 3;
}

// The X error handler of a GTK host: the first error it is handed ends the program. A test
// host installs it before it loads the plug-in.
inline int endOnXError (Display* display, XErrorEvent* error)
{
    char text[128] {};
    XGetErrorText (display, error->error_code, text, sizeof (text));
    std::fprintf (stderr, "X error reached the host: %s (request %d.%d, resource 0x%lx)\n", text,
                  error->request_code, error->minor_code, error->resourceid);
    std::_Exit (86);
}
} // namespace temolan::testhost
