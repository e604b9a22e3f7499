#pragma once

#include <juce_graphics/juce_graphics.h>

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
void drawPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
               const juce::Font& font, juce::Colour fill, juce::Colour outline,
               juce::Colour textColour);
} // namespace temolan
