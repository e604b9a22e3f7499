/*
 * Checks the opaque image helpers against what JUCE draws into ARGB images. It covers
 * makeOpaqueImage's layout, drawing into it, copies and clipped parts, blendOverPicture and
 * blendOverPictureInto, copyPicture, and makeOpaqueCopy. Most tests draw the same thing over the
 * same colour into the opaque layout and into a software ARGB image and expect no differing pixel.
 * Blending and copying return false and leave the target untouched when the needed pixels reach
 * beyond the picture or the target.
 */
#include "WidgetTestSupport.h"

#include "ui/toolkit/OpaqueImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

namespace
{
using namespace temolan;
using test::differingPixels;

// Opaque ground shared by the tests and used to detect pixels that were not written.
const juce::Colour base (0xff1a2a3a);

juce::Image opaqueFilled (int width, int height, juce::Colour colour)
{
    // Filled whole, so no pixel keeps its initial contents.
    auto image = makeOpaqueImage (width, height);
    juce::Graphics (image).fillAll (colour);
    return image;
}

juce::Image argbFilled (int width, int height, juce::Colour colour)
{
    // A software ARGB image, cleared and then filled; the reference layout for comparisons.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics (image).fillAll (colour);
    return image;
}

/** A picture with alpha, for drawing over others. */
juce::Image translucentPicture()
{
    // The gradient runs from alpha 0xd0 to 0x20 inside an ellipse on a transparent ground, so the
    // image mixes empty, partly covered and translucent pixels.
    auto image = argbFilled (37, 23, juce::Colours::transparentBlack);
    juce::Graphics g (image);
    g.setGradientFill ({ juce::Colour (0xd0ff6020), 0.0f, 0.0f, juce::Colour (0x2010c0ff), 37.0f, 23.0f, false });
    g.fillEllipse (1.0f, 1.0f, 35.0f, 21.0f);
    return image;
}

juce::Image opaquePicture()
{
    // An opaque ground with a translucent ellipse blended in; every pixel ends opaque.
    auto image = opaqueFilled (37, 23, juce::Colour (0xff40c080));
    juce::Graphics g (image);
    g.setColour (juce::Colour (0x90ff00ff));
    g.fillEllipse (4.0f, 3.0f, 20.0f, 15.0f);
    return image;
}
} // namespace

TEST (OpaqueImage, HasTheWindowsLayoutOfFourBytesAPixel)
{
    auto image = makeOpaqueImage (5, 3);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    EXPECT_EQ (pixels.pixelStride, 4);
    // 5 pixels × 4 bytes = 20: rows carry no padding.
    EXPECT_EQ (pixels.lineStride, 20);
}

TEST (OpaqueImage, EveryDrawingGivesTheColoursOfAnOpaqueImageWithAlpha)
{
    // The same drawing over the same opaque ground, into the four-byte layout and into an
    // image with alpha: JUCE's renderer takes other paths for each, the colours must not differ.
    const auto translucent = translucentPicture();
    // Each case draws into fresh 96 × 54 images of both kinds, so no case sees another's pixels.
    const auto opaque = opaquePicture();
    struct Case
    {
        const char* name;
        std::function<void (juce::Graphics&)> draw;
    };
    const std::vector<Case> cases {
        { "translucent fill", [] (juce::Graphics& g) { g.setColour (juce::Colour (0x7fffc040)); g.fillRect (3, 4, 50, 30); } },
        { "gradient path", [] (juce::Graphics& g)
          {
              g.setGradientFill ({ juce::Colour (0xff2080ff), 0.0f, 0.0f, juce::Colour (0x40ff8020), 80.0f, 40.0f, true });
              g.fillRoundedRectangle (2.5f, 3.25f, 70.0f, 40.0f, 9.0f);
          } },
        { "text", [] (juce::Graphics& g)
          {
              g.setColour (juce::Colour (0xe0f0f0ff));
              g.setFont (17.0f);
              g.drawText ("Sss -6.0 dB", 0, 5, 90, 30, juce::Justification::centred);
          } },
        { "image with alpha", [&] (juce::Graphics& g) { g.drawImageAt (translucent, 11, 9); } },
        { "opaque image", [&] (juce::Graphics& g) { g.drawImageAt (opaque, 11, 9); } },
        { "opaque image at half opacity", [&] (juce::Graphics& g) { g.setOpacity (0.5f); g.drawImageAt (opaque, 30, 20); } },
        { "opaque image scaled", [&] (juce::Graphics& g)
          {
              g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
              g.drawImageTransformed (opaque, juce::AffineTransform::scale (1.7f).translated (3.3f, 2.1f));
          } },
        { "image with alpha scaled", [&] (juce::Graphics& g)
          {
              g.drawImageTransformed (translucent, juce::AffineTransform::rotation (0.3f).scaled (1.4f).translated (20.0f, 4.0f));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto four = opaqueFilled (96, 54, base);
        auto withAlpha = argbFilled (96, 54, base);
        // The same drawing goes into both images through separate Graphics contexts.
        for (auto* image : { &four, &withAlpha })
        {
            juce::Graphics g (*image);
            c.draw (g);
        }
        EXPECT_EQ (differingPixels (four, withAlpha), 0);
        // A point inside the drawn areas must stay fully opaque.
        EXPECT_EQ (four.getPixelAt (40, 20).getAlpha(), 255);
    }
}

TEST (OpaqueImage, CopiesAndPartsKeepEveryPixel)
{
    auto source = opaquePicture();

    // Into the same layout (rows copied whole), at an offset and clipped by the edge.
    auto target = opaqueFilled (50, 30, base);
    // The 37 × 23 source at (20, 10) would end at (57, 33), so the 50 × 30 edge clips it. Target
    // (49, 29) reads source (29, 19).
    juce::Graphics (target).drawImageAt (source, 20, 10);
    auto expected = argbFilled (50, 30, base);
    juce::Graphics (expected).drawImageAt (source, 20, 10);
    EXPECT_EQ (differingPixels (target, expected), 0);
    for (auto at : { juce::Point<int> (20, 10), { 49, 29 }, { 35, 22 } })
        EXPECT_EQ (target.getPixelAt (at.x, at.y), source.getPixelAt (at.x - 20, at.y - 10)) << at.toString();
    // The column just left of the copy keeps the ground.
    EXPECT_EQ (target.getPixelAt (19, 10), base);

    // A copy is its own: drawing into the original leaves it as it was.
    auto copy = source.createCopy();
    // Overwriting the source must leave the copy equal to a freshly built picture.
    juce::Graphics (source).fillAll (juce::Colours::white);
    EXPECT_EQ (differingPixels (copy, opaquePicture()), 0);

    // A part reads the pixels under it.
    const auto part = copy.getClippedImage ({ 5, 4, 10, 6 });
    // Each part pixel (x, y) must equal copy pixel (x + 5, y + 4).
    for (int y = 0; y < part.getHeight(); ++y)
        for (int x = 0; x < part.getWidth(); ++x)
            ASSERT_EQ (part.getPixelAt (x, y), copy.getPixelAt (x + 5, y + 4));
}

TEST (OpaqueImage, BlendingOverAPictureGivesWhatTheRendererGives)
{
    // Every alpha over every kind of pixel, in rows of odd widths (the last pixels of a row
    // take another path), at an offset into the picture.
    juce::Random random (7);
    auto picture = makeOpaqueImage (61, 23);
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    }
    juce::Image layer (juce::Image::ARGB, 47, 17, true, juce::SoftwareImageType());
    for (int y = 0; y < layer.getHeight(); ++y)
        for (int x = 0; x < layer.getWidth(); ++x)
        {
            // Every fourth pixel alternates between alpha 0 and 255 by column, and the rest take
            // random alphas, so all three blend cases occur. The odd width of 47 leaves a short
            // tail at the end of each row.
            const int alpha = (y * layer.getWidth() + x) % 4 == 0 ? (x % 2 == 0 ? 0 : 255) : random.nextInt (256);
            layer.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) alpha));
        }
    const juce::Point<int> offset (9, 5);

    // Reference: the picture shifted by -offset, then the layer drawn over it by JUCE. Layer pixel
    // (x, y) sits over picture pixel (x + 9, y + 5), reaching (55, 21) inside 61 × 23.
    auto byRenderer = makeOpaqueImage (layer.getWidth(), layer.getHeight());
    {
        juce::Graphics g (byRenderer);
        g.drawImageAt (picture, -offset.x, -offset.y);
        g.drawImageAt (layer, 0, 0);
    }
    auto blended = makeOpaqueImage (layer.getWidth(), layer.getHeight());
    ASSERT_TRUE (blendOverPicture (picture, offset, layer, layer.getBounds(), blended));
    EXPECT_EQ (differingPixels (blended, byRenderer), 0);

    // Only the area is written; an area beyond the picture writes nothing.
    auto part = opaqueFilled (layer.getWidth(), layer.getHeight(), base);
    // Area {3, 2, 13, 5} ends before column 16, so (8, 4) is written and (16, 4) keeps the ground.
    ASSERT_TRUE (blendOverPicture (picture, offset, layer, { 3, 2, 13, 5 }, part));
    EXPECT_EQ (part.getPixelAt (8, 4), byRenderer.getPixelAt (8, 4));
    EXPECT_EQ (part.getPixelAt (16, 4), base);
    // At offset (20, 0) the layer would need picture columns up to 66, past the 61 the picture
    // has.
    EXPECT_FALSE (blendOverPicture (picture, { 20, 0 }, layer, layer.getBounds(), part));
    EXPECT_EQ (part.getPixelAt (30, 10), base);

    // Placed in a window's image: only the layer's pixels inside the areas are written, the
    // same as blended alone; an area whose pixels reach beyond the picture writes nothing.
    const juce::Point<int> at (5, 3);
    auto window = opaqueFilled (60, 30, base);
    juce::RectangleList<int> areas ({ 0, 0, 60, 6 });
    areas.addWithoutMerging ({ 20, 12, 10, 30 });
    ASSERT_TRUE (blendOverPictureInto (picture, offset, layer, at, areas, window));
    for (const auto& [x, y, inArea] : { std::tuple (5, 3, true), std::tuple (51, 5, true), std::tuple (52, 5, false),
                                        std::tuple (4, 4, false), std::tuple (25, 19, true), std::tuple (25, 20, false),
                                        std::tuple (19, 12, false), std::tuple (30, 12, false), std::tuple (10, 8, false) })
        EXPECT_EQ (window.getPixelAt (x, y), inArea ? byRenderer.getPixelAt (x - at.x, y - at.y) : base) << x << ", " << y;
    auto untouched = opaqueFilled (60, 30, base);
    // Moved 20 further, the needed picture columns run past its edge, so nothing may change.
    EXPECT_FALSE (blendOverPictureInto (picture, offset + juce::Point<int> (20, 0), layer, at, areas, untouched));
    EXPECT_EQ (differingPixels (untouched, opaqueFilled (60, 30, base)), 0);
}

TEST (OpaqueImage, CopyingAPictureIntoAnImageMovesItsPixels)
{
    const auto picture = opaqueFilled (20, 10, juce::Colour (0xff336699));
    {
        juce::Graphics g (picture);
        g.setColour (juce::Colour (0xffcc8800));
        g.fillRect (3, 2, 1, 1);
    }
    auto window = opaqueFilled (40, 30, base);
    // The picture is placed at (10, 5) and the area is in window coordinates. Window (13, 7) reads
    // picture (3, 2), the orange pixel, and (17, 7) lies just past the area's exclusive right
    // edge.
    ASSERT_TRUE (copyPicture (picture, { 10, 5 }, { 12, 6, 5, 4 }, window));
    EXPECT_EQ (window.getPixelAt (13, 7), juce::Colour (0xffcc8800));
    EXPECT_EQ (window.getPixelAt (12, 6), juce::Colour (0xff336699));
    EXPECT_EQ (window.getPixelAt (11, 7), base);
    EXPECT_EQ (window.getPixelAt (17, 7), base);

    // Beyond the picture, or beyond the image: nothing is written.
    EXPECT_FALSE (copyPicture (picture, { 10, 5 }, { 8, 6, 5, 4 }, window));
    EXPECT_EQ (window.getPixelAt (10, 7), base);
    // Placed at (30, 25), the area {35, 26, 6, 2} ends at column 41, past the 40-pixel window.
    EXPECT_FALSE (copyPicture (picture, { 30, 25 }, { 35, 26, 6, 2 }, window));
    EXPECT_EQ (window.getPixelAt (36, 26), base);
}

TEST (OpaqueImage, AnOpaqueCopyHoldsWhatJucesDrawingOverBlackLeaves)
{
    // Several bands tall, with translucent and opaque pixels, and an image without alpha that
    // takes JUCE's own drawing.
    juce::Image argb (juce::Image::ARGB, 301, 733, true, juce::SoftwareImageType());
    {
        juce::Graphics g (argb);
        // The gradient ends at alpha 0x30, and rows 600 to 732 hold only the translucent ellipse
        // edge, so the image has opaque, translucent and empty rows.
        g.setGradientFill ({ juce::Colour (0xff2080ff), 0.0f, 0.0f, juce::Colour (0x30ff8020), 301.0f, 733.0f, false });
        g.fillRect (0, 0, 301, 600);
        g.setColour (juce::Colour (0x7fc0ff40));
        g.fillEllipse (20.5f, 500.25f, 250.0f, 200.0f);
    }
    juce::Image rgb (juce::Image::RGB, 67, 45, true, juce::SoftwareImageType());
    juce::Graphics (rgb).fillAll (juce::Colour (0xff406080));

    // Each source is drawn into a new opaque image and also copied with makeOpaqueCopy.
    for (const auto& image : { argb, rgb })
    {
        auto drawn = makeOpaqueImage (image.getWidth(), image.getHeight());
        juce::Graphics (drawn).drawImageAt (image, 0, 0);
        const auto copy = makeOpaqueCopy (image);

        const juce::Image::BitmapData a (drawn, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (copy, juce::Image::BitmapData::readOnly);
        ASSERT_EQ (copy.getBounds(), image.getBounds());
        ASSERT_EQ (b.pixelStride, 4);
        // Rows are compared byte for byte over width × 4, so the fourth byte of each pixel must
        // match as well as the colour.
        for (int y = 0; y < a.height; ++y)
            ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) a.width * 4), 0)
                << "row " << y << " of " << image.getWidth() << " x " << image.getHeight();
    }
}
