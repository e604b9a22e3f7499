/*
 * Draws every interface text through one path: the current font is raised to land on at least
 * minimumTextPixels device pixels, a test listener set by setTextListener sees the text, and then
 * JUCE's graphics draws it.
 */
#include "ui/toolkit/TextDrawing.h"

namespace temolan
{
namespace
{
TextListener& listener()
{
    static TextListener current;
    return current;
}

void holdLegible (juce::Graphics& g)
{
    const auto& font = g.getCurrentFont();
    const auto held = legibleFont (g, font);
    if (held.getHeight() != font.getHeight())
        g.setFont (held);
}
} // namespace

juce::Font legibleFont (const juce::Font& font, float pixelScale)
{
    // A scale of zero, below zero or NaN fails the test and keeps the font. Example: height 10 at
    // scale 0.5 lands on 5 pixels, so the height becomes 16, which lands on 8.
    if (! (pixelScale > 0.0f) || font.getHeight() * pixelScale >= minimumTextPixels)
        return font;
    return font.withHeight (minimumTextPixels / pixelScale);
}

juce::Font legibleFont (const juce::Graphics& g, const juce::Font& font)
{
    return legibleFont (font, g.getInternalContext().getPhysicalPixelScaleFactor());
}

void setTextListener (TextListener newListener)
{
    listener() = std::move (newListener);
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
               juce::Justification justification, bool useEllipses)
{
    // The font is held first so that the listener sees the font the text is drawn with.
    holdLegible (g);
    if (auto& l = listener())
        l (g, { text, box, justification, 1, useEllipses });
    g.drawText (text, box, justification, useEllipses);
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
               juce::Justification justification, bool useEllipses)
{
    drawText (g, text, box.toFloat(), justification, useEllipses);
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                     juce::Justification justification, int maxLines)
{
    holdLegible (g);
    if (auto& l = listener())
        l (g, { text, box.toFloat(), justification, maxLines, true });
    // Wrapped onto its lines, never squeezed: a squeezed text is a cut text.
    g.drawFittedText (text, box, justification, maxLines, 1.0f);
}
} // namespace temolan
