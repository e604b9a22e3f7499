#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace temolan
{
/** The smallest height, in the pixels it lands on, that an interface text is drawn at. */
constexpr float minimumTextPixels = 8.0f;

/** The font a text is drawn with through g: the font itself, or, where the drawing is scaled
    down so far that the font would land below minimumTextPixels, the same font at the height
    that lands on that minimum. Texts that measure themselves measure with this font. */
juce::Font legibleFont (const juce::Graphics& g, const juce::Font& font);

/** The same for a layout that measures a text before it is drawn at pixelScale pixels a unit. */
juce::Font legibleFont (const juce::Font& font, float pixelScale);

/** One text as the calls below draw it, for a listener that checks legibility. */
struct DrawnText
{
    const juce::String& text;
    juce::Rectangle<float> box;
    juce::Justification justification;
    int maxLines;    // 1 for a single line; more for a fitted text
    bool useEllipses;
};

/** Tests install a listener to see every text drawn; in the interface nothing listens. The
    listener gets the graphics with the font and colour the text is drawn in. */
using TextListener = std::function<void (juce::Graphics&, const DrawnText&)>;
void setTextListener (TextListener listener);

/** The interface's text calls: the graphics' own drawText and drawFittedText with the current
    font held at the legible minimum, reported to the listener. A fitted text wraps onto its
    lines but is never squeezed narrower. */
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
               juce::Justification justification, bool useEllipses);
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
               juce::Justification justification, bool useEllipses);
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                     juce::Justification justification, int maxLines);
} // namespace temolan
