/*
 * Opens a separate X display connection and creates a 1200 by 800 top-level window on the default
 * screen's root, mapped at once. The Display struct keeps the X connection type out of the header.
 * When no display opens, window stays 0 and show and the destructor do nothing.
 */
#include "support/ForeignWindow.h"

// JUCE's binding of Xlib is declared only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan::test
{
struct ForeignWindow::Display
{
    ::Display* connection = nullptr;
};

ForeignWindow::ForeignWindow() : display (std::make_unique<Display>())
{
    auto* x = juce::X11Symbols::getInstance();
    display->connection = x->xOpenDisplay (nullptr);
    // Here window stays 0, so isValid reports false.
    if (display->connection == nullptr)
        return;
    const auto root = x->xRootWindow (display->connection, x->xDefaultScreen (display->connection));
    window = x->xCreateWindow (display->connection, root, 0, 0, 1200, 800, 0, CopyFromParent, InputOutput,
                               nullptr, 0, nullptr);
    show (true);
}

ForeignWindow::~ForeignWindow()
{
    if (display->connection == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    if (window != 0)
        x->xDestroyWindow (display->connection, window);
    // The connection is closed only after its window is destroyed.
    x->xCloseDisplay (display->connection);
}

void ForeignWindow::show (bool shouldBeShown)
{
    if (window == 0)
        return;
    auto* x = juce::X11Symbols::getInstance();
    if (shouldBeShown)
        x->xMapWindow (display->connection, window);
    else
        x->xUnmapWindow (display->connection, window);
    // Flushing sends the request now instead of leaving it in Xlib's output buffer.
    x->xFlush (display->connection);
}
} // namespace temolan::test
