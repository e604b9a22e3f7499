/*
 * Draws the logo: an emblem parsed once from embedded SVG with a two-layer gradient glow behind
 * it, then the name in two colours and a tagline beside it. Logo takes no mouse clicks and keeps
 * its picture with a KeptPicture.
 */
#include "ui/toolkit/Logo.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/KeptPicture.h"
#include "ui/toolkit/TextDrawing.h"

#include "ImageData.h"

namespace temolan
{
namespace
{
    const juce::Drawable* getEmblem()
    {
        // Parsed on first use only. If parsing fails the pointer stays null, and drawLogoEmblem
        // then draws nothing, glow included.
        static const std::unique_ptr<juce::Drawable> emblem = []
        {
            const juce::String text (juce::CharPointer_UTF8 (ImageData::temolanlogosmall_svg),
                                     (size_t) ImageData::temolanlogosmall_svgSize);
            if (auto xml = juce::parseXML (text))
                return juce::Drawable::createFromSVG (*xml);
            return std::unique_ptr<juce::Drawable>();
        }();
        return emblem.get();
    }
} // namespace

void drawLogoEmblem (juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto* emblem = getEmblem();
    if (emblem == nullptr)
        return;

    // Sizes come from a 120-unit design box scaled to the shorter side. The 62-pixel box in paint
    // gives a unit of about 0.52, a square of about 48.6 pixels, and strokes of about 5.7 and 3.4.
    const float u = std::min (box.getWidth(), box.getHeight()) / 120.0f;
    const float side = 94.0f * u;
    const auto square = juce::Rectangle<float> (side, side).withCentre (box.getCentre());

    juce::ColourGradient gradient (juce::Colour (0xff4cc9f0u), square.getX(), square.getY() + 0.2f * side,
                                   juce::Colour (0xffeea24au), square.getRight(), square.getBottom() - 0.2f * side,
                                   false);
    gradient.addColour (0.45, juce::Colour (0xff2bb8e6u));
    gradient.addColour (0.66, juce::Colour (0xffeea24au));

    g.setGradientFill (gradient);
    // A wide faint stroke under a narrower, stronger one of the same gradient forms the glow.
    g.setOpacity (0.1f);
    g.drawRoundedRectangle (square, 21.0f * u, 11.0f * u);
    g.setGradientFill (gradient);
    g.setOpacity (0.16f);
    g.drawRoundedRectangle (square, 21.0f * u, 6.5f * u);
    // Full opacity is restored before the emblem is drawn.
    g.setOpacity (1.0f);

    emblem->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
}

Logo::Logo()
{
    setTitle ("TEMOLAN");
    setInterceptsMouseClicks (false, false);

    // The emblem's vector picture and glow never change: a window repainted in whole copies them.
    setCachedComponentImage (new KeptPicture (*this));
}

void Logo::paint (juce::Graphics& g)
{
    drawLogoEmblem (g, { 0.0f, 0.0f, 62.0f, 62.0f });

    const auto mark = getFont (21.0f, 600, 0.24f);
    const float h = mark.getHeight();
    g.setFont (mark);
    g.setColour (juce::Colour (0xffeef2f8u));
    drawText (g, "TE", juce::Rectangle<float> (69.0f, 9.0f, 80.0f, h), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xffeea24au));
    // MOLAN starts where the measured width of TE ends, tracking included, so the two colours read
    // as one word.
    drawText (g, "MOLAN", juce::Rectangle<float> (69.0f + mark.getStringWidthFloat ("TE"), 9.0f, 160.0f, h),
                juce::Justification::centredLeft, false);

    const auto tag = getFont (8.6f, 400, 0.27f);
    g.setFont (tag);
    g.setColour (juce::Colour (0xff9fb0ccu));
    // The width is floored at zero, so a logo narrower than 69 pixels gets an empty box rather
    // than a negative one.
    drawText (g, "SMART SIBILANCE CONTROL",
                juce::Rectangle<float> (70.0f, 39.0f, std::max ((float) getWidth() - 69.0f, 0.0f), tag.getHeight()),
                juce::Justification::centredLeft, false);
}
} // namespace temolan
