#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
/** The cursor over things that move when dragged: an open hand, drawn here. JUCE's own
    dragging hand is decoded from a GIF by JUCE's GIF loader, which reads past the end of its
    buffer on that very image. Shared by its holders (juce::SharedResourcePointer), so the
    native cursor is made once and compares equal wherever it is set. Message thread only. */
class DragCursor
{
public:
    DragCursor();

    const juce::MouseCursor& get() const noexcept { return cursor; }

    /** The hand as an image: white with a dark outline on transparency, 16 x 16 pixels, the
        hot spot at (8, 7) as JUCE's hand had it. */
    static juce::Image drawHand();

private:
    juce::MouseCursor cursor;
};
} // namespace temolan
