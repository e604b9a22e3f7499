/*
 * Paints the shared control shapes with JUCE's Graphics: plates, accent pills, card frames, glow
 * dots and single lines of text. The functions read the Palette colours at paint time, so a new
 * skin shows on the next paint without callers passing those colours in.
 */
#include "ui/toolkit/PaintingPrimitives.h"

#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"

namespace temolan
{
namespace
{
juce::Rectangle<float> insetNotBelowZero (juce::Rectangle<float> r, float inset)
{
    return { r.getX() + inset, r.getY() + inset,
             juce::jmax (0.0f, r.getWidth() - 2.0f * inset),
             juce::jmax (0.0f, r.getHeight() - 2.0f * inset) };
}
} // namespace

void drawControlPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool active)
{
    // The plate is drawn in three passes, in this order: the fill, a white veil fading downwards
    // over it, then the outline on top so no fill covers it.
    g.setColour (active ? Palette::plate.brighter (0.25f) : Palette::plate);
    g.fillRoundedRectangle (area, cornerRadius);

    const auto white = juce::Colours::white;
    g.setGradientFill (juce::ColourGradient::vertical (white.withAlpha (active ? 0.09f : 0.05f),
                                                       white.withAlpha (0.0f),
                                                       area));
    g.fillRoundedRectangle (area, cornerRadius);

    // An active plate raises the hairline's alpha by 1.8, which withAlphaRaised caps at 255.
    g.setColour (active ? withAlphaRaised (Palette::hairline, 1.8f) : Palette::hairline);
    g.drawRoundedRectangle (area, cornerRadius, 1.0f);
}

void fillAccentPill (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent)
{
    // A radius of half the height gives the pill fully round ends.
    const auto corner = area.getHeight() * 0.5f;

    // Fixed alpha bytes replace the accent's own, so a translucent accent still gives the same
    // pill.
    g.setGradientFill (juce::ColourGradient::vertical (accent.withAlpha ((juce::uint8) 0x57),
                                                       accent.withAlpha ((juce::uint8) 0x21),
                                                       area));
    g.fillRoundedRectangle (area, corner);

    g.setColour (accent.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (area, corner, 1.0f);
}

juce::Colour accentTextColour (juce::Colour accent)
{
    return accent.interpolatedWith (juce::Colours::white, 0.55f);
}

void drawCardFrame (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool highlighted)
{
    g.setColour (highlighted ? withAlphaRaised (Palette::hairline, 2.2f) : Palette::hairline);
    // The outline is inset by half its 1-pixel stroke, so it falls inside area instead of
    // straddling the edge.
    g.drawRoundedRectangle (insetNotBelowZero (area, 0.5f), cornerRadius, 1.0f);

    // The sheen fades out one corner radius below the top edge, so only the top corners
    // and the upper ends of the sides catch the light.
    const auto sheenArea = insetNotBelowZero (area, 1.5f);

    // A square card, or one too small for the 1.5 inset, gets the outline only.
    if (cornerRadius <= 0.0f || sheenArea.isEmpty())
        return;

    juce::Path sheen;
    // The radius shrinks by the same 1.5 as the inset, which keeps the sheen concentric with the
    // outline.
    sheen.addRoundedRectangle (sheenArea, juce::jmax (0.0f, cornerRadius - 1.5f));

    const auto white = juce::Colours::white;
    // Both points share x = 0, so the gradient runs straight down from area's top edge.
    g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 0x17), 0.0f, area.getY(),
                                             white.withAlpha ((juce::uint8) 0), 0.0f, area.getY() + cornerRadius,
                                             false));
    g.strokePath (sheen, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void drawGlowDot (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour, float glow)
{
    if (! std::isfinite (diameter) || diameter <= 0.0f || ! std::isfinite (centre.x) || ! std::isfinite (centre.y))
        return;

    if (glow > 0.0f)
    {
        // A glow of 1 gives a halo alpha of 0.45; a glow above about 2.2 is clamped to 1.
        const auto haloAlpha = juce::jlimit (0.0f, 1.0f, glow * 0.45f);
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (haloAlpha), centre,
                                                 colour.withAlpha (0.0f), centre.translated (1.3f * diameter, 0.0f),
                                                 true));
        // The halo's diameter is twice the gradient's radius of 1.3 times diameter, so the fade
        // reaches zero exactly at its rim.
        const auto haloDiameter = 2.6f * diameter;
        g.fillEllipse (juce::Rectangle<float> (haloDiameter, haloDiameter).withCentre (centre));
    }

    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

void drawTextLine (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                   float x, float y, float width, juce::Justification justification)
{
    g.setFont (font);
    // The box is one font height tall, and a negative width becomes 0.
    drawText (g, text, juce::Rectangle<float> (x, y, juce::jmax (0.0f, width), font.getHeight()), justification, false);
}
} // namespace temolan
