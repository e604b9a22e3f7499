#pragma once

#include <juce_graphics/juce_graphics.h>

namespace temolan
{
/** Raised plate behind ordinary buttons, off toggles, icon buttons and header controls:
    Palette::plate (brighter while active), a top sheen and a hairline outline. */
void drawControlPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool active);

/** Selected segment or toggle: a pill in the accent, whose own alpha is ignored. */
void fillAccentPill (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent);

/** Colour of text drawn on an accent pill: the accent blended 55 % towards white. */
juce::Colour accentTextColour (juce::Colour accent);

/** Outline and top sheen of a card (module cards and the glass cards of the canvas). */
void drawCardFrame (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool highlighted);

/** A solid dot of `diameter` around `centre`, with a halo when glow (0..1) is above 0. */
void drawGlowDot (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour, float glow);

/** One line of text without ellipsis in a box (x, y, width, font height). */
void drawTextLine (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                   float x, float y, float width, juce::Justification justification);
} // namespace temolan
