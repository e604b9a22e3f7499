#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
class Component;
}

namespace temolan
{
/** Width of the text on one line in the font, rounded up to a whole pixel. Cached in one
    process-wide map that is emptied when it holds more than 4000 entries. Message thread
    (painting code) only. */
float measureTextWidth (const juce::Font& font, const juce::String& text);

/** Number of entries in measureTextWidth's cache. */
int measureTextWidthCacheSize();

/** A notice drawn in place of a panel's content: centred, at most two lines, 20 px in
    from the sides. */
void drawPanelMessage (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                       juce::Colour colour);

/** A fully rounded pill with an optional 1 px outline (skipped when its alpha is zero) and
    the text centred in it, never shortened with an ellipsis. */
/** Where the component's origin falls inside a pixel of the window it is painted in, at
    the given pixel scale: under a scale of the window that is not whole, the origin need
    not lie on a pixel's edge. An image drawn at this offset and placed on whole pixels
    is what drawing in place would give. */
juce::Point<float> pixelOffsetInWindow (const juce::Component& component, float scale);

void drawPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
               const juce::Font& font, juce::Colour fill, juce::Colour outline,
               juce::Colour textColour);
} // namespace temolan
