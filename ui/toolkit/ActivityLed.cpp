/*
 * A lamp whose brightness follows setLevel, with its label drawn to its right; setLevel skips
 * repaints for small changes.
 */
#include "ui/toolkit/ActivityLed.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"

namespace temolan
{
ActivityLed::ActivityLed (const juce::String& labelText, juce::Colour lampColour)
    : label (labelText), colour (lampColour)
{
}

void ActivityLed::setLevel (float newLevel)
{
    // A move from or to exactly zero always repaints, so a change under the 0.02 threshold cannot
    // leave a dark lamp lit: 0.01 to 0 repaints.
    const bool oneIsDark = (newLevel == 0.0f) != (level == 0.0f);
    if (std::abs (newLevel - level) > 0.02f || oneIsDark)
    {
        level = newLevel;
        repaint();
    }
}

void ActivityLed::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    const float lit = juce::jlimit (0.0f, 1.0f, level);

    // Alpha runs from 0.22 to 1 with the level: a dark lamp gets round(0.22 * 255) = 56.
    drawGlowDot (g, { 5.0f, h / 2.0f + 0.5f }, 7.0f,
                 colour.withAlpha ((juce::uint8) juce::roundToInt ((0.22f + 0.78f * lit) * 255.0f)), lit);

    g.setColour (Palette::textDim);
    g.setFont (getFont (9.0f, 400, 0.06f));
    drawText (g, label, juce::Rectangle<float> (13.0f, 0.0f, std::max ((float) getWidth() - 13.0f, 0.0f), h),
                juce::Justification::centredLeft, false);
}
} // namespace temolan
