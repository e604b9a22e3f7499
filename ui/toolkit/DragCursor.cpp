#include "ui/toolkit/DragCursor.h"

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace temolan
{
namespace
{
constexpr int size = 16;
constexpr int hotSpotX = 8, hotSpotY = 7;

// JUCE makes an image cursor through libXcursor, which it loads and, when its windowing shuts
// down (the last editor of a plug-in, the end of a program), unloads again while the display
// still holds what that library allocated for the cursor: about 12 KB lost at each shutdown.
// Kept loaded, the memory stays the library's.
juce::MouseCursor makeCursor (const juce::Image& image)
{
   #if JUCE_LINUX
    static void* const keptLoaded = dlopen ("libXcursor.so.1", RTLD_LAZY | RTLD_LOCAL);
    juce::ignoreUnused (keptLoaded);
   #endif
    return juce::MouseCursor (image, hotSpotX, hotSpotY);
}
} // namespace

DragCursor::DragCursor()
    : cursor (makeCursor (drawHand()))
{
}

juce::Image DragCursor::drawHand()
{
    juce::Path hand;
    // Four fingers side by side, the middle ones longest, over the palm, and the thumb at the side.
    const float fingerTops[] = { 3.5f, 1.5f, 2.0f, 4.0f };
    for (int i = 0; i < 4; ++i)
        hand.addRoundedRectangle (4.0f + 2.2f * (float) i, fingerTops[i], 1.8f, 8.0f - fingerTops[i] + 2.0f, 0.9f);
    hand.addRoundedRectangle (4.0f, 7.0f, 8.8f, 7.5f, 2.5f);
    juce::Path thumb;
    thumb.addRoundedRectangle (0.0f, 0.0f, 2.2f, 5.5f, 1.1f);
    hand.addPath (thumb, juce::AffineTransform::rotation (-0.7f).translated (1.2f, 8.0f));

    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const juce::Path outline = [&hand]
    {
        juce::Path p;
        juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (p, hand);
        return p;
    }();
    g.setColour (juce::Colours::black);
    g.fillPath (outline);
    g.setColour (juce::Colours::white);
    g.fillPath (hand);
    return image;
}
} // namespace temolan
