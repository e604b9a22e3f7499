#pragma once

// Xlib's display connection, by its own name (Xlib's macros stay out of this header).
struct _XDisplay;

namespace bmc::platform
{
/*  Keeps the X errors of one display connection, JUCE's own inside a plug-in, away from the
    process's X error handler. Xlib has one handler for the whole process and the host owns it:
    a GTK host ends on the first error it is handed, whichever connection it came from, and a
    window of ours meets errors it cannot avoid (a focus event about a host window that is gone
    by the time it is looked at, a host that destroys its frame before our window).

    From the first window of ours until the last is gone, a handler of ours sits in front of the
    one that was there: it drops the errors of our connection and hands every other error on.
    A host may install another handler over ours meanwhile, and that one may call ours in turn:
    then ours is not taken out from under it, it only hands everything on from then on, and the
    module stays loaded so that the call stays valid.

    Called on the thread that makes and destroys the windows; the handler runs on whichever
    thread reads an error from any connection. */
class XErrorTrap
{
public:
    /** Before a window is made on this connection. */
    static void windowCreated (_XDisplay* display) noexcept;

    /** After a window is destroyed and the server has answered every request made for it
        (XSync), so that its last errors have come in while the trap was still set. */
    static void windowDestroyed() noexcept;

    /** Errors of our connection kept from the host since the module was loaded. */
    static int errorsKept() noexcept;
};
} // namespace bmc::platform
