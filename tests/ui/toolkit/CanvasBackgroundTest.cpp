#include "WidgetTestSupport.h"

#include "ui/toolkit/CanvasBackground.h"
#include "ui/toolkit/Palette.h"

namespace
{
using namespace temolan;
using test::coloursClose;

class CanvasBackgroundRendering : public ::testing::Test
{
protected:
    void SetUp() override { applySkin (0); }
};

juce::Image filledImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST_F (CanvasBackgroundRendering, SizesFollowTheScale)
{
    struct Case { float scale; int w, h, qw, qh; };
    for (const auto& c : { Case { 1.0f, 1440, 900, 360, 225 }, Case { 1.5f, 2160, 1350, 540, 337 } })
    {
        const auto background = renderCanvasBackground (c.scale, {}, {});
        EXPECT_EQ (background.scale, c.scale);
        EXPECT_EQ (background.image.getWidth(), c.w);
        EXPECT_EQ (background.image.getHeight(), c.h);
        EXPECT_EQ (background.blurred.getWidth(), c.qw);
        EXPECT_EQ (background.blurred.getHeight(), c.qh);
        test::savePicture (background.image, "canvas-background-x" + juce::String (c.scale));
    }
}

TEST_F (CanvasBackgroundRendering, TheEmbeddedPictureDecodes)
{
    const auto picture = loadBackdropPicture();
    ASSERT_TRUE (picture.isValid());
    const auto withPicture = renderBackdrop (1.0f);
    const auto flat = renderBackdrop (1.0f, {});
    EXPECT_FALSE (samePixels (withPicture, flat));
}

TEST_F (CanvasBackgroundRendering, WithoutThePictureTheBackdropIsTheFlatFillWithTwoGlows)
{
    const auto flat = renderBackdrop (1.0f, {});

    // Far from both glows: the plain background colour.
    EXPECT_TRUE (coloursClose (flat.getPixelAt (1439, 899), Palette::background, 0));
    EXPECT_TRUE (coloursClose (flat.getPixelAt (0, 0), Palette::background, 0));

    // At the glows' centres: the background with the glow colour laid over it.
    EXPECT_TRUE (coloursClose (flat.getPixelAt (259, 810), Palette::background.overlaidWith (juce::Colour (0x1f2bb8e6u)), 2));
    EXPECT_TRUE (coloursClose (flat.getPixelAt (1037, 162), Palette::background.overlaidWith (juce::Colour (0x21eea24au)), 2));

    // The cyan glow is squashed: it reaches further sideways (0.7 x 800) than up (0.7 x 600).
    const auto at = [&] (int x, int y) { return flat.getPixelAt (x, y).getBlue(); };
    EXPECT_GT (at (259 + 450, 810), at (259, 810 - 450));

    // And the glass still works on it.
    const auto blurred = makeBlurredQuarter (flat);
    EXPECT_TRUE (blurred.isValid());
}

TEST_F (CanvasBackgroundRendering, AGlowIsTheSameAsTheGradientFilledOverTheWholeArea)
{
    // The glow fills only the box its gradient reaches; past it the gradient is fully
    // transparent, so the picture must equal the gradient filled over the whole area.
    struct Case { float scale; juce::Colour colour; juce::Point<float> centre; float radius, squash; };
    const Case cases[] = {
        { 0.9f, juce::Colour (0x1f2bb8e6u), { 259.2f, 810.0f }, 800.0f, 600.0f },
        { 2.0f, juce::Colour (0x21eea24au), { 1036.8f, 162.0f }, 900.0f, 520.0f },
        { 0.7f, juce::Colour (0xffff0000u), { 700.0f, 450.0f }, 100.0f, 300.0f },   // taller than wide
        { 1.0f, juce::Colour (0x80ffffffu), { -50.0f, 20.0f }, 400.0f, 50.0f },     // centre off the canvas
    };
    for (const auto& c : cases)
    {
        const juce::Rectangle<float> canvas (0.0f, 0.0f, (float) canvasWidth, (float) canvasHeight);
        auto draw = [&] (bool whole)
        {
            auto image = filledImage (juce::roundToInt (canvasWidth * c.scale), juce::roundToInt (canvasHeight * c.scale),
                                      juce::Colour (0xff203040));
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            if (! whole)
                fillEllipticGlow (g, canvas, c.colour, c.centre, c.radius, c.squash);
            else
            {
                juce::FillType fill (juce::ColourGradient (c.colour, c.centre, c.colour.withAlpha (0.0f),
                                                           c.centre.translated (0.7f * c.radius, 0.0f), true));
                fill.transform = juce::AffineTransform::scale (1.0f, c.squash / c.radius, c.centre.x, c.centre.y);
                g.setFillType (fill);
                g.fillRect (canvas);
            }
            return image;
        };
        EXPECT_TRUE (samePixels (draw (false), draw (true))) << "scale " << c.scale << ", radius " << c.radius;
    }
}

TEST_F (CanvasBackgroundRendering, TheBackdropDrawnInBandsIsTheOneDrawnInOnePass)
{
    // Each band draws the glows' gradients from its own origin, which rounds a few pixels one
    // level differently; a band out of place or a row left out differs far more.
    const auto picture = loadBackdropPicture();
    for (const float scale : { 0.9f, 2.0f })
    {
        const auto banded = renderBackdrop (scale, picture);
        juce::Image whole (juce::Image::ARGB, banded.getWidth(), banded.getHeight(), false, juce::SoftwareImageType());
        {
            juce::Graphics g (whole);
            drawBackdrop (g, scale, picture);
        }
        EXPECT_LE (test::largestDifference (banded, whole), 1) << "scale " << scale;
        EXPECT_LT (test::differingPixels (banded, whole), whole.getWidth()) << "scale " << scale;
    }
}

TEST_F (CanvasBackgroundRendering, EmptyListsGiveThePlainBackdrop)
{
    const auto background = renderCanvasBackground (1.0f, {}, {});
    EXPECT_TRUE (samePixels (background.image, renderBackdrop (1.0f)));
}

TEST_F (CanvasBackgroundRendering, WellsAndCardsAreDrawnOverTheBackdrop)
{
    const std::vector<BackgroundCard> cards { { 100, 100, 400, 300, 22.0f } };
    const std::vector<juce::Rectangle<int>> wells { { 800, 500, 300, 200 } };
    const auto background = renderCanvasBackground (1.0f, cards, wells);
    const auto plain = renderBackdrop (1.0f);
    test::savePicture (background.image, "canvas-background-cards");

    // A well is the well colour over the backdrop, outlined in the well border.
    EXPECT_TRUE (coloursClose (background.image.getPixelAt (950, 600),
                               plain.getPixelAt (950, 600).overlaidWith (Palette::well), 2));
    // The glass card differs from the backdrop inside; far outside its shadow nothing changed.
    EXPECT_GT (test::channelDistance (background.image.getPixelAt (300, 350), plain.getPixelAt (300, 350)), 0);
    EXPECT_EQ (background.image.getPixelAt (700, 60), plain.getPixelAt (700, 60));
    // The shadow falls below the card.
    EXPECT_LT (background.image.getPixelAt (300, 415).getBrightness(), plain.getPixelAt (300, 415).getBrightness());
}

TEST_F (CanvasBackgroundRendering, ALiveGlassCardMatchesThePreRenderedOne)
{
    const std::vector<BackgroundCard> cards { { 200, 150, 300, 200, 18.0f } };
    const auto background = renderCanvasBackground (1.0f, cards, {});

    // Paint a card as a live component would, in its own coordinates, over the plain backdrop.
    auto live = renderBackdrop (1.0f);
    {
        juce::Graphics g (live);
        g.setOrigin (200, 150);
        drawGlassCard (g, { 0.0f, 0.0f, 300.0f, 200.0f }, { 200.0f, 150.0f }, 18.0f, background, false);
    }

    for (const auto& p : { juce::Point<int> (350, 250), juce::Point<int> (260, 300), juce::Point<int> (450, 200) })
        EXPECT_TRUE (coloursClose (live.getPixelAt (p.x, p.y), background.image.getPixelAt (p.x, p.y), 3)) << p.toString();
}

//==============================================================================
TEST_F (CanvasBackgroundRendering, BlurLeavesAUniformImageUnchanged)
{
    auto image = filledImage (40, 30, juce::Colour (0xff3a5f7du));
    const auto before = image.createCopy();
    boxBlur (image);
    EXPECT_TRUE (samePixels (image, before));
}

TEST_F (CanvasBackgroundRendering, BlurSpreadsABrightBlockIntoASmoothRamp)
{
    // A single bright pixel does not survive: each 9-tap sum is divided by 9 and truncated.
    // A block keeps its core and falls off smoothly over the 12 pixels the three passes reach.
    auto image = filledImage (100, 100, juce::Colours::black);
    image.clear ({ 30, 30, 40, 40 }, juce::Colours::white);
    boxBlur (image);
    test::savePicture (image, "blur-bright-block");

    const auto value = [&] (int x, int y) { return (int) image.getPixelAt (x, y).getRed(); };

    EXPECT_EQ (value (50, 50), 255);
    EXPECT_EQ (value (42, 50), 255);
    EXPECT_GT (value (30, 50), 100);
    EXPECT_LT (value (30, 50), 180);
    EXPECT_GT (value (24, 50), 0);
    EXPECT_EQ (value (30 - 13, 50), 0);
    EXPECT_EQ (value (5, 5), 0);

    for (int x = 17; x < 50; ++x)
        EXPECT_LE (value (x, 50), value (x + 1, 50)) << x;

    // Symmetric about the block's centre (columns 49 and 50).
    for (int d = 0; d < 20; ++d)
        EXPECT_NEAR (value (49 - d, 50), value (50 + d, 50), 1) << d;
    EXPECT_NEAR (value (50, 25), value (25, 50), 2);

    // All four channels alike.
    const auto c = image.getPixelAt (28, 50);
    EXPECT_EQ (c.getRed(), c.getGreen());
    EXPECT_EQ (c.getRed(), c.getBlue());
}

TEST_F (CanvasBackgroundRendering, ASinglePixelVanishesUnderTheIntegerDivision)
{
    auto image = filledImage (31, 31, juce::Colours::transparentBlack);
    image.setPixelAt (15, 15, juce::Colours::white);
    boxBlur (image);
    EXPECT_TRUE (test::inkBounds (image, juce::Colours::transparentBlack, 0).isEmpty());
}

TEST_F (CanvasBackgroundRendering, BlurOfALineOnePixelWideStaysWithinIt)
{
    for (const auto& size : { juce::Point<int> (1, 50), juce::Point<int> (50, 1), juce::Point<int> (1, 1) })
    {
        auto image = filledImage (size.x, size.y, juce::Colours::black);
        for (int i = 0; i < std::max (size.x, size.y); ++i)
            image.setPixelAt (size.x == 1 ? 0 : i, size.y == 1 ? 0 : i, juce::Colour::greyLevel ((float) i / 50.0f));

        boxBlur (image);
        for (int i = 0; i < std::max (size.x, size.y); ++i)
        {
            const auto c = image.getPixelAt (size.x == 1 ? 0 : i, size.y == 1 ? 0 : i);
            EXPECT_EQ (c.getAlpha(), 255);
            EXPECT_LE (c.getRed(), 250);
        }
    }
}

TEST_F (CanvasBackgroundRendering, BlurIsThreePassesOfTheNineTapBoxAlongRowsThenColumns)
{
    // The filter written out one pixel and one channel at a time, against the fast one, on
    // noise in every image format and on sizes around the 9 taps.
    auto reference = [] (juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        const int channels = pixels.pixelStride;
        auto blurAlong = [&] (int n, auto&& pixelAt)
        {
            std::vector<int> before ((size_t) n);
            for (int c = 0; c < channels; ++c)
            {
                for (int i = 0; i < n; ++i)
                    before[(size_t) i] = pixelAt (i)[c];
                for (int j = 0; j < n; ++j)
                {
                    int sum = 0;
                    for (int k = j - 4; k <= j + 4; ++k)
                        sum += before[(size_t) juce::jlimit (0, n - 1, k)];
                    pixelAt (j)[c] = (juce::uint8) (sum / 9);
                }
            }
        };
        for (int pass = 0; pass < 3; ++pass)
        {
            for (int y = 0; y < pixels.height; ++y)
                blurAlong (pixels.width, [&] (int x) { return pixels.getPixelPointer (x, y); });
            for (int x = 0; x < pixels.width; ++x)
                blurAlong (pixels.height, [&] (int y) { return pixels.getPixelPointer (x, y); });
        }
    };

    juce::Random random (7);
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
        for (const auto size : { juce::Point<int> (1, 1), juce::Point<int> (1, 23), juce::Point<int> (9, 2),
                                 juce::Point<int> (10, 10), juce::Point<int> (37, 61), juce::Point<int> (200, 13) })
        {
            juce::Image image (format, size.x, size.y, false, juce::SoftwareImageType());
            {
                const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
                for (int y = 0; y < size.y; ++y)
                    for (int x = 0; x < size.x; ++x)
                        for (int c = 0; c < pixels.pixelStride; ++c)
                            pixels.getPixelPointer (x, y)[c] = (juce::uint8) random.nextInt (256);
            }
            auto expected = image.createCopy();
            reference (expected);
            boxBlur (image);

            const juce::Image::BitmapData a (image, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (expected, juce::Image::BitmapData::readOnly);
            bool same = true;
            for (int y = 0; y < size.y; ++y)
                same = same && std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (size.x * a.pixelStride)) == 0;
            EXPECT_TRUE (same) << "format " << (int) format << ", " << size.x << " x " << size.y;
        }
}

TEST_F (CanvasBackgroundRendering, BlurredQuarterIsAQuarterOfTheSizeAndAtLeastOnePixel)
{
    EXPECT_EQ (makeBlurredQuarter (filledImage (9, 3, juce::Colours::red)).getBounds(), juce::Rectangle<int> (0, 0, 2, 1));
    EXPECT_EQ (makeBlurredQuarter (filledImage (2, 2, juce::Colours::red)).getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
}
} // namespace

//==============================================================================
TEST_F (CanvasBackgroundRendering, SoftShadowLooksLikeJucesDropShadow)
{
    // Both shadows of the same card on white, at the canvas's own scale and at a window's.
    for (const float scale : { 1.0f, 0.9f, 2.0f })
    {
        const int w = juce::roundToInt (700.0f * scale), h = juce::roundToInt (500.0f * scale);
        auto jucesOwn = filledImage (w, h, juce::Colours::white);
        auto soft = filledImage (w, h, juce::Colours::white);
        juce::Path shape;
        shape.addRoundedRectangle (juce::Rectangle<float> (120.0f, 90.0f, 420.0f, 260.0f), 22.0f);
        {
            juce::Graphics g (jucesOwn);
            g.addTransform (juce::AffineTransform::scale (scale));
            juce::DropShadow (juce::Colour (0x61000000u), 34, { 0, 12 }).drawForPath (g, shape);
        }
        {
            juce::Graphics g (soft);
            g.addTransform (juce::AffineTransform::scale (scale));
            drawSoftShadow (g, shape, juce::Colour (0x61000000u), 34, { 0, 12 });
        }
        test::savePicture (soft, "soft-shadow-x" + juce::String (scale));

        int worst = 0;
        double sum = 0.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int d = std::abs ((int) jucesOwn.getPixelAt (x, y).getRed() - (int) soft.getPixelAt (x, y).getRed());
                worst = std::max (worst, d);
                sum += d;
            }
        EXPECT_LE (worst, 10) << "scale " << scale;   // of 255, where the shadow is 97 deep
        EXPECT_LT (sum / (w * h), 0.5) << "scale " << scale;
        // The shadow is there: darkest under the card, gone far from it.
        const auto under = soft.getPixelAt (juce::roundToInt (330.0f * scale), juce::roundToInt (250.0f * scale));
        EXPECT_LT (under.getRed(), 180) << "scale " << scale;
        EXPECT_EQ (soft.getPixelAt (3, 3), juce::Colours::white) << "scale " << scale;
    }
}

TEST_F (CanvasBackgroundRendering, TheGlassSourceIsTheBlurredQuarterOfThePlainBackdrop)
{
    // Whatever the scale (so whatever the row bands the rendering is split into), the glass
    // source is exactly makeBlurredQuarter of the backdrop, and with no cards or wells the
    // image is exactly the backdrop.
    for (const float scale : { 0.7f, 0.9f, 1.0f, 1.5f, 2.0f, 3.0f })
    {
        forgetCanvasBackgrounds();
        const auto background = renderCanvasBackground (scale, {}, {});
        const auto backdrop = renderBackdrop (scale);
        EXPECT_TRUE (samePixels (background.image, backdrop)) << "scale " << scale;
        EXPECT_TRUE (samePixels (background.blurred, makeBlurredQuarter (backdrop))) << "scale " << scale;
    }
    forgetCanvasBackgrounds();
}

TEST_F (CanvasBackgroundRendering, AnEqualRequestReusesTheKeptBackground)
{
    forgetCanvasBackgrounds();
    const std::vector<BackgroundCard> cards { { 100, 100, 400, 300, 22.0f } };
    const std::vector<juce::Rectangle<int>> wells { { 800, 500, 300, 200 } };
    const auto first = renderCanvasBackground (0.5f, cards, wells);
    const auto again = renderCanvasBackground (0.5f, cards, wells);
    EXPECT_EQ (first.image.getPixelData(), again.image.getPixelData());
    EXPECT_EQ (first.blurred.getPixelData(), again.blurred.getPixelData());

    // Any other scale, card, well or palette draws anew, and the two newest are kept.
    auto movedCards = cards;
    movedCards[0].height = 301;
    const auto otherScale = renderCanvasBackground (0.6f, cards, wells);
    EXPECT_NE (otherScale.image.getPixelData(), first.image.getPixelData());
    EXPECT_NE (renderCanvasBackground (0.5f, movedCards, wells).image.getPixelData(), first.image.getPixelData());
    EXPECT_NE (renderCanvasBackground (0.5f, cards, {}).image.getPixelData(), first.image.getPixelData());
    EXPECT_NE (renderCanvasBackground (0.6f, cards, wells).image.getPixelData(), otherScale.image.getPixelData())
        << "only the two newest are kept";

    // Each palette colour the background is drawn in makes a new one, drawn in that colour.
    juce::Colour* const colours[] = { &Palette::background, &Palette::glassTint, &Palette::hairline,
                                      &Palette::well, &Palette::wellBorder };
    for (auto* colour : colours)
    {
        const auto before = renderCanvasBackground (0.5f, cards, wells);
        const auto saved = *colour;
        *colour = juce::Colour (0xff40c060);
        const auto changed = renderCanvasBackground (0.5f, cards, wells);
        EXPECT_NE (changed.image.getPixelData(), before.image.getPixelData());
        EXPECT_FALSE (samePixels (changed.image, before.image)) << "the new colour shows";
        *colour = saved;
    }
    applySkin (0);
    forgetCanvasBackgrounds();
}

TEST_F (CanvasBackgroundRendering, AKeptBackgroundIsTheOneAFreshRenderGives)
{
    // The case of an editor closed and opened again: the new editor's look applies the skin
    // anew, which changes no colour, so the kept background is handed back, and it is the
    // picture a fresh render makes.
    forgetCanvasBackgrounds();
    const std::vector<BackgroundCard> cards { { 24, 16, 1392, 62, 20.0f }, { 266, 92, 884, 394, 22.0f } };
    const std::vector<juce::Rectangle<int>> wells { { 281, 134, 852, 166 } };
    const auto kept = renderCanvasBackground (0.7f, cards, wells);
    applySkin (0);
    const auto reused = renderCanvasBackground (0.7f, cards, wells);
    EXPECT_EQ (reused.image.getPixelData(), kept.image.getPixelData());
    EXPECT_EQ (reused.blurred.getPixelData(), kept.blurred.getPixelData());
    EXPECT_FLOAT_EQ (reused.scale, 0.7f);

    forgetCanvasBackgrounds();
    const auto fresh = renderCanvasBackground (0.7f, cards, wells);
    ASSERT_NE (fresh.image.getPixelData(), kept.image.getPixelData());
    EXPECT_TRUE (samePixels (fresh.image, reused.image));
    EXPECT_TRUE (samePixels (fresh.blurred, reused.blurred));
    forgetCanvasBackgrounds();
}
