/*
 * Renders each painting primitive into a fresh transparent software image and checks sampled
 * pixels. It covers plate fills and their sheen, the accent pill's alpha ramp, the glow dot's halo
 * falloff, the card frame's outline and sheen, text placement, and degenerate geometry. The
 * fixture applies skin row 0 before each test, so the Palette colours the expectations compare
 * against hold their row-zero values. Checks use coloursClose with a small tolerance where
 * antialiasing or gradient interpolation can move a channel by a few steps. They compare exactly
 * where nothing may be drawn or where two renders must match bit for bit.
 */
#include "InterfaceFontLook.h"
#include "WidgetTestSupport.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace temolan;

// Cleared ARGB image on the software renderer, so pixel reads are repeatable and every unpainted
// pixel reads as alpha 0, which the draws-nothing checks depend on.
juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

using temolan::test::coloursClose;

class PaintingPrimitives : public ::testing::Test
{
protected:
    // Palette is global state that applySkin rewrites, so every test starts from row 0 regardless
    // of what ran before it.
    void SetUp() override { applySkin (0); }
};

TEST_F (PaintingPrimitives, AccentTextColourBlendsFiftyFivePercentTowardsWhite)
{
    // Exact ARGB values pin the blend for two accents, so any change to the blend amount or its
    // rounding shows up as a mismatch.
    EXPECT_EQ (accentTextColour (Palette::accent).getARGB(), 0xff9edef3u);
    EXPECT_EQ (accentTextColour (Palette::amber).getARGB(), 0xfff7d4acu);
}

TEST_F (PaintingPrimitives, ControlPlateFillsWithThePlateColourBrighterWhileActive)
{
    // The active fill must keep the plate's own alpha 0x8c after brightening, so an active plate
    // stays as translucent as a resting one.
    const auto brightPlate = Palette::plate.brighter (0.25f);
    EXPECT_EQ (brightPlate.getAlpha(), 0x8c);

    for (bool active : { false, true })
    {
        // A new image each pass keeps the resting and active renders from overlapping.
        auto image = blankImage (100, 30);
        {
            // The inner scope ends the Graphics context before any pixel is sampled.
            juce::Graphics g (image);
            // The rectangle is inset by half a pixel so its edges fall on pixel centres.
            drawControlPlate (g, { 0.5f, 0.5f, 99.0f, 29.0f }, 10.0f, active);
        }

        // Near the bottom edge the sheen has faded out: only the plate shows.
        EXPECT_TRUE (coloursClose (image.getPixelAt (50, 27), active ? brightPlate : Palette::plate, 3)) << active;

        // Near the top the white sheen lightens it.
        const auto top = image.getPixelAt (50, 2);
        // Row 2 lies under the sheen and row 27 below it, so the top must read brighter in both
        // states.
        const auto bottom = image.getPixelAt (50, 27);
        EXPECT_GT (top.getBrightness(), bottom.getBrightness()) << active;
    }
}

TEST_F (PaintingPrimitives, ActivePlateHasTheStrongerSheenAndOutline)
{
    auto plain = blankImage (100, 30);
    auto active = blankImage (100, 30);
    {
        juce::Graphics g (plain);
        drawControlPlate (g, { 0.5f, 0.5f, 99.0f, 29.0f }, 10.0f, false);
    }
    {
        juce::Graphics g (active);
        drawControlPlate (g, { 0.5f, 0.5f, 99.0f, 29.0f }, 10.0f, true);
    }

    // The top edge carries the outline: alpha 0x24 at rest, 0x41 (0x24 x 1.8) while active.
    EXPECT_GT (active.getPixelAt (50, 0).getAlpha(), plain.getPixelAt (50, 0).getAlpha());
    // Row 0 carries the outline and row 2 the sheen, and the active plate must be stronger in
    // both.
    EXPECT_GT (active.getPixelAt (50, 2).getBrightness(), plain.getPixelAt (50, 2).getBrightness());
}

TEST_F (PaintingPrimitives, AccentPillIgnoresTheAlphaOfTheAccent)
{
    auto render = [] (juce::Colour accent)
    {
        auto image = blankImage (80, 24);
        juce::Graphics g (image);
        fillAccentPill (g, { 1.0f, 1.0f, 78.0f, 22.0f }, accent);
        return image;
    };

    const auto opaque = render (Palette::accent);
    const auto faint = render (Palette::accent.withAlpha (0.1f));

    // Every pixel is compared exactly, so the pill may use only the accent's RGB and must supply
    // its own alpha ramp.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (opaque.getPixelAt (x, y).getARGB(), faint.getPixelAt (x, y).getARGB()) << x << ", " << y;

    // The fill fades from alpha 0x57 at the top to 0x21 at the bottom.
    EXPECT_GT (opaque.getPixelAt (40, 3).getAlpha(), opaque.getPixelAt (40, 20).getAlpha());
    // Row 12 is midway down the 1..23 pill, and (0x57 + 0x21) / 2 = 0x3c is the middle of the
    // ramp; the tolerance of 6 allows for gradient steps.
    EXPECT_TRUE (coloursClose (opaque.getPixelAt (40, 12), Palette::accent.withAlpha ((juce::uint8) 0x3c), 6));
}

TEST_F (PaintingPrimitives, GlowDotHaloOnlyWithGlow)
{
    const juce::Point<float> centre (50.0f, 50.0f);
    const float diameter = 20.0f;

    auto render = [&] (float glow)
    {
        auto image = blankImage (100, 100);
        juce::Graphics g (image);
        drawGlowDot (g, centre, diameter, Palette::amber, glow);
        return image;
    };

    const auto noGlow = render (0.0f);
    const auto fullGlow = render (1.0f);

    // The solid dot is the colour itself.
    EXPECT_TRUE (coloursClose (noGlow.getPixelAt (50, 50), Palette::amber, 1));
    EXPECT_TRUE (coloursClose (fullGlow.getPixelAt (50, 50), Palette::amber, 1));

    // 12 px from the centre lies outside the dot (radius 10) but inside the halo (26).
    EXPECT_EQ (noGlow.getPixelAt (62, 50).getAlpha(), 0);
    // 115 is 0.45 x 255 rounded, and the halo radius is 1.3 x 20 = 26; a linear fall to zero at 26
    // px gives 115 x 14 / 26 ≈ 61.9 at 12 px. The point (50, 78) is 28 px away, past the halo.
    const auto expectedHalo = 115.0 * (1.0 - 12.0 / 26.0); // 0.45 at the centre, 0 at 1.3 x diameter
    EXPECT_NEAR (fullGlow.getPixelAt (62, 50).getAlpha(), expectedHalo, 10.0);

    // Beyond the halo nothing is drawn.
    EXPECT_EQ (fullGlow.getPixelAt (50, 78).getAlpha(), 0);
}

TEST_F (PaintingPrimitives, CardFrameHighlightRaisesTheOutline)
{
    auto render = [] (bool highlighted)
    {
        auto image = blankImage (120, 80);
        juce::Graphics g (image);
        drawCardFrame (g, { 0.0f, 0.0f, 120.0f, 80.0f }, 22.0f, highlighted);
        return image;
    };

    const auto plain = render (false);
    const auto highlighted = render (true);

    // Middle of the left side: only the outline, in the hairline alpha 0x24, raised by
    // 2.2 when highlighted (the edge pixel carries most of the 1 px line's coverage).
    const auto plainEdge = plain.getPixelAt (0, 60).getAlpha();
    const auto highlightedEdge = highlighted.getPixelAt (0, 60).getAlpha();
    // Antialiasing may leave the edge pixel a little under full alpha: the lower bound is 0x24 x 3
    // / 4 = 27 in integer arithmetic.
    EXPECT_GE (plainEdge, 0x24 * 3 / 4);
    EXPECT_LE (plainEdge, 0x24);
    EXPECT_NEAR ((double) highlightedEdge / plainEdge, 2.2, 0.25);

    // The sheen lights the top (alpha 0x17 fading to 0 one corner radius down) just
    // inside the outline, and nothing below it.
    EXPECT_NEAR (plain.getPixelAt (60, 1).getAlpha(), 0x17 * (1.0 - 1.5 / 22.0), 4.0);
    // Pixel row 1 has its centre at y 1.5, so the sheen there is 0x17 x (1 - 1.5 / 22) ≈ 21.4. Row
    // 2, the middle and a point just inside the left edge must stay empty, because the frame draws
    // no fill.
    EXPECT_EQ (plain.getPixelAt (60, 2).getAlpha(), 0);
    EXPECT_EQ (plain.getPixelAt (60, 40).getAlpha(), 0);
    EXPECT_EQ (plain.getPixelAt (3, 60).getAlpha(), 0);
}

TEST_F (PaintingPrimitives, CardFrameNarrowerThanThreePixelsStillDrawsItsOutline)
{
    auto image = blankImage (10, 40);
    {
        juce::Graphics g (image);
        // A 2 px wide card supplies the ink the check needs. The empty rectangle is drawn as well,
        // to exercise a zero-size frame.
        drawCardFrame (g, { 4.0f, 0.0f, 2.0f, 40.0f }, 6.0f, false);
        drawCardFrame (g, { 0.0f, 0.0f, 0.0f, 0.0f }, 6.0f, true);
    }

    EXPECT_GT (temolan::test::countInkPixels (image, juce::Colours::transparentBlack, 0), 0);
}

TEST_F (PaintingPrimitives, TextLineDrawsInsideABoxAsHighAsTheFont)
{
    temolan::test::InterfaceFontLook look;

    auto image = blankImage (200, 60);
    const auto font = getFont (14.0f, 400, 0.0f);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        drawTextLine (g, "Sibilance", font, 10.0f, 20.0f, 180.0f, juce::Justification::centredLeft);
    }

    // inkLeft starts beyond the 200 px width, so the first inked pixel always lowers it.
    int inkTop = -1, inkBottom = -1, inkLeft = 1000;

    // The scan runs row by row, so the first inked row becomes inkTop and the last becomes
    // inkBottom. The alpha threshold of 40 ignores faint antialiasing.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                if (inkTop < 0)
                    inkTop = y;

                inkBottom = y;
                inkLeft = juce::jmin (inkLeft, x);
            }

    ASSERT_GE (inkTop, 0) << "no text was drawn";
    EXPECT_GE (inkTop, 20);
    // The ink must fit in the box from y 20 down by one font height, rounded up.
    EXPECT_LE (inkBottom, 20 + (int) std::ceil (font.getHeight()));
    EXPECT_GE (inkLeft, 10);
    // The first ink may start up to 4 px right of x 10, which leaves room for the glyph's left
    // bearing.
    EXPECT_LE (inkLeft, 14);
}

TEST_F (PaintingPrimitives, GlowDotWithBadGeometryDrawsNothing)
{
    auto image = blankImage (40, 40);
    {
        juce::Graphics g (image);
        // A NaN centre, a negative diameter and a NaN diameter each have to leave the image
        // untouched.
        const auto nan = std::numeric_limits<float>::quiet_NaN();
        drawGlowDot (g, { nan, 10.0f }, 8.0f, Palette::accent, 1.0f);
        drawGlowDot (g, { 10.0f, 10.0f }, -4.0f, Palette::accent, 1.0f);
        drawGlowDot (g, { 10.0f, 10.0f }, nan, Palette::accent, 1.0f);
    }

    EXPECT_EQ (temolan::test::countInkPixels (image, juce::Colours::transparentBlack, 0), 0);
}

TEST_F (PaintingPrimitives, GlowDotWithANanGlowDrawsOnlyTheDot)
{
    auto image = blankImage (40, 40);
    {
        juce::Graphics g (image);
        // With a NaN glow the dot of radius 4 is still drawn. (26, 20) is 6 px from the centre,
        // outside the dot, and must stay empty because no halo is drawn.
        drawGlowDot (g, { 20.0f, 20.0f }, 8.0f, Palette::accent, std::numeric_limits<float>::quiet_NaN());
    }

    EXPECT_TRUE (coloursClose (image.getPixelAt (20, 20), Palette::accent, 1));
    EXPECT_EQ (image.getPixelAt (26, 20).getAlpha(), 0);
}
} // namespace
