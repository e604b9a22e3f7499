/*
 * Draws the icon buttons. A table of SVG path data is parsed once, and makeGlyphPath scales and
 * centres each path in the button. paintButton draws the plate (or the flat hover fill), the focus
 * frame, then the glyph in a colour chosen from the button's state, stroked or filled; the help
 * glyph is drawn as a question mark instead. KeptPicture keeps the button's picture and paints it
 * again after a repaint or when the packed look value from the constructor changes.
 */
#include "ui/toolkit/IconButton.h"

#include "ui/toolkit/CustomLookAndFeel.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/KeptPicture.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

#include <array>

namespace temolan
{
namespace
{
    // Rows follow the Glyph enum order, so the table must keep exactly numGlyphs rows. Each row
    // holds path data, view box width and height, stroke width and filled. The help row is empty
    // because help is drawn as text.
    const std::array<GlyphShape, IconButton::numGlyphs> glyphTable {{
        { "M8 1 2 7l6 6", 10, 14, 1.7f, false },
        { "M2 1l6 6-6 6", 10, 14, 1.7f, false },
        { "M2 2h9l3 3v9H2z M5 2v4h6V2M5 14v-4h6v4", 16, 16, 1.5f, false },
        { "M3 9a5.5 5.5 0 1 0 1.6-4.4L2 7M2 2.5V7h4.5", 16, 16, 1.5f, false },
        { "M5 1 1 5l4 4M1 5h9a5 5 0 0 1 0 8H7", 16, 14, 1.5f, false },
        { "M11 1l4 4-4 4M15 5H6a5 5 0 0 0 0 8h3", 16, 14, 1.5f, false },
        { "M15.2 12a3.2 3.2 0 1 0-6.4 0a3.2 3.2 0 1 0 6.4 0z M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1 7 17M17 7l2.1-2.1", 24, 24, 1.6f, false },
        { "M1 2h16M1 7h16M1 12h16", 18, 14, 1.7f, false },
        { "M7.5 12S1 8 1 4.3A3.2 3.2 0 0 1 7.5 3a3.2 3.2 0 0 1 6.5 1.3C14 8 7.5 12 7.5 12z", 15, 13, 1.5f, false },
        { "M1 5h12", 14, 10, 1.6f, false },
        { "M1 7h12M7 1v12", 14, 14, 1.6f, false },
        { "M2 8l5-5 5 5", 14, 10, 1.7f, false },
        { "M2 2l5 5 5-5", 14, 10, 1.7f, false },
        { "M9 2 4 7l5 5", 14, 14, 1.7f, false },
        { "M2 4h4l2 2h6v7H2z", 16, 16, 1.5f, false },
        { "M4 2l9 6-9 6z", 16, 16, 1.5f, true },
        { "M4 2.5h3v11H4z M9 2.5h3v11H9z", 16, 16, 1.5f, true },
        { "M4 3h8a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z", 16, 16, 1.5f, false },
        { "M13 8a5 5 0 1 1-1.5-3.6M12 1v4H8", 16, 16, 1.5f, false },
        { "M7 10V1M3.5 4.5 7 1l3.5 3.5M1 9v4h12V9", 14, 14, 1.5f, false },
        { "M13 8a5 5 0 1 0-10 0a5 5 0 1 0 10 0z", 16, 16, 1.5f, true },
        { "M8 1.5a2 2 0 0 1 2 2v4a2 2 0 0 1-4 0v-4a2 2 0 0 1 2-2z M4 7.5a4 4 0 0 0 8 0M8 11.5v3M5.5 14.5h5", 16, 16, 1.5f, false },
        { "", 16, 16, 1.5f, false },
        { "M12 3v8M6.3 6.3a8 8 0 1 0 11.4 0", 24, 24, 2.0f, false },
        { "M2 2l10 10M12 2 2 12", 14, 14, 1.7f, false },
    }};

// Parsed once: buttons repaint on every hover and press.
const juce::Path& parsedGlyph (int glyph)
{
    static const auto parsed = []
    {
        // The extra slot at index numGlyphs serves every out-of-range glyph: for example -1 and 25
        // both read slot 25, an empty path.
        std::array<juce::Path, IconButton::numGlyphs + 1> paths; // the last one stays empty
        for (size_t i = 0; i < glyphTable.size(); ++i)
            paths[i] = juce::Drawable::parseSVGPath (glyphTable[i].path);
        return paths;
    }();

    return parsed[glyph >= 0 && glyph < IconButton::numGlyphs ? (size_t) glyph : glyphTable.size()];
}
} // namespace

GlyphShape getGlyphShape (int glyph)
{
    // Outside the table the default shape applies: an empty path in a 16 x 16 view with stroke
    // 1.5, not filled.
    if (glyph < 0 || glyph >= (int) glyphTable.size())
        return {};
    return glyphTable[(size_t) glyph];
}

juce::Path makeGlyphPath (int glyph, float width, float height, float& strokeWidth)
{
    const auto shape = getGlyphShape (glyph);
    // View boxes wider than 20 units shrink to three quarters, stroke included. For example,
    // settings (24 x 24) in a 32 x 32 button becomes 18 x 18 with stroke 1.2, moved 16 - 9 = 7 on
    // each axis so it sits centred.
    const float s = shape.viewWidth > 20.0f ? 0.75f : 1.0f;
    strokeWidth = shape.strokeWidth * s;

    auto path = parsedGlyph (glyph);
    path.applyTransform (juce::AffineTransform::scale (s)
                             .translated (width / 2.0f - shape.viewWidth * s / 2.0f,
                                          height / 2.0f - shape.viewHeight * s / 2.0f));
    return path;
}

IconButton::IconButton (int glyphToShow, const juce::String& tooltip, bool isFlat)
    : juce::Button (tooltip), glyph (glyphToShow), flat (isFlat), activeColour (Palette::accentLight)
{
    const auto translated = tr (tooltip);
    setTitle (translated);
    setTooltip (translated);
    setWantsKeyboardFocus (true);

    // Plate, glyph and focus frame are antialiased paths: a window repainted in whole copies
    // the kept picture of every button that did not change. JUCE's button repaints itself on
    // hover, press and enablement; the members below are set without a repaint.
    setCachedComponentImage (new KeptPicture (*this, [this]
    {
        // Packs every setting that alters the look into one value: ARGB in bits 0 to 31, the
        // glyph's low byte in bits 32 to 39, then flat, active, round, quiet and the shown focus
        // frame in bits 40 to 44. When this value differs, KeptPicture paints again.
        return (juce::int64) activeColour.getARGB()
             | (juce::int64) (glyph & 0xff) << 32
             | (juce::int64) flat << 40 | (juce::int64) active << 41 | (juce::int64) round << 42
             | (juce::int64) quiet << 43 | (juce::int64) (focusFramesVisible && hasKeyboardFocus (false)) << 44;
    }));
}

void IconButton::setActive (bool shouldBeActive)
{
    // Repaints only on a real change; setGlyph follows the same rule.
    if (active != shouldBeActive)
    {
        active = shouldBeActive;
        repaint();
    }
}

void IconButton::setGlyph (int newGlyph)
{
    if (glyph != newGlyph)
    {
        glyph = newGlyph;
        repaint();
    }
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // Inset half a pixel on each side. The max keeps a button one pixel wide or less from getting
    // a negative size.
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
    // A round button's corner is half its shorter inner side, which gives a circle or pill; a 28 x
    // 28 button gets 13.5.
    const float corner = round ? std::min (w - 1.0f, h - 1.0f) / 2.0f : 12.0f;

    if (! flat)
        drawControlPlate (g, r, corner, highlighted || down);
    else if (highlighted || down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        // Caps the corner at half the inner height, so a 20-high button uses 9.5 rather than 12.
        g.fillRoundedRectangle (r, std::min ((h - 1.0f) / 2.0f, corner));
    }

    if (focusFramesVisible && hasKeyboardFocus (false))
        drawFocusFrame (g, r, corner);

    juce::Colour colour;
    // Active wins over disabled, so a disabled active button keeps activeColour. Quiet only dims
    // the glyph while it is not highlighted.
    if (active)
        colour = activeColour;
    else if (! isEnabled())
        colour = Palette::text.withAlpha ((juce::uint8) 0x66);
    else if (quiet)
        colour = highlighted ? Palette::text : Palette::textDim;
    else
        colour = highlighted ? Palette::text : Palette::text.withAlpha ((juce::uint8) 0xeb);

    g.setColour (colour);

    if (glyph == help)
    {
        g.setFont (getFont (17.0f, 400, 0.0f));
        drawText (g, "?", juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, false);
        return;
    }

    float strokeWidth = 0.0f;
    const auto path = makeGlyphPath (glyph, w, h, strokeWidth);

    // The heart fills only while active. Other glyphs follow the table's filled flag; the rest are
    // stroked with rounded caps.
    if (getGlyphShape (glyph).filled || (glyph == heart && active))
        g.fillPath (path);
    else
        g.strokePath (path, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
}
} // namespace temolan
