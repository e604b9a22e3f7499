#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace temolan
{
/** Keeps the dialogs and message boxes of the editor's window above that window. JUCE puts
    them on the desktop as windows of their own with nothing that ties them to the window
    they came from, so a window manager may stack them below it while they hold the
    keyboard. Every tick, a dialog that appeared since (a desktop window that is not a menu,
    a tooltip or the editor's own) is made a transient of the window of the editor the person
    used last. Looking at the desktop's list costs no call to the window system. */
class DialogKeeper
{
public:
    explicit DialogKeeper (juce::Component& editorToServe);
    ~DialogKeeper();

    /** The person pressed a key or the mouse in this editor: its window owns the next dialogs. */
    void noteUse() noexcept;

    /** Claims the dialogs that appeared since the last tick. */
    void tick();

    /** Ties a dialog to the editor's window; the window system's call unless a test swaps it. */
    std::function<void (juce::Component& dialog, juce::Component& editor)> keepAbove;

private:
    juce::Component& editor;
};
} // namespace temolan
