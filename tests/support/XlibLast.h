#pragma once

// Xlib's own declarations, for a test that talks to the X server beside JUCE. Xlib's macros
// (None, Status, Bool) clash with JUCE's and the test's other headers, so this comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress
#undef SIZEOF
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
