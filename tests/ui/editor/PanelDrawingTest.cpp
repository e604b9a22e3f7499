/*
 * Checks the panel drawing helpers on real fonts and offscreen images. The tests cover text-width
 * measurement and its cache, pills with and without an outline, and the side margins of panel
 * messages. The helpers blank and hasInk build a plain image and then look for any pixel that
 * differs from its base colour.
 */
#include "ui/editor/PanelDrawing.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace temolan
{
TEST (PanelDrawing, TextWidthIsTheWholePixelWidthOfTheLine)
{
    test::LookScope look;
    const auto font = getFont (9.5f, 600, 0.14f);

    juce::GlyphArrangement line;
    line.addLineOfText (font, "SIBILANCE RIBBON", 0.0f, 0.0f);
    const float exact = line.getBoundingBox (0, -1, true).getWidth();

    const float width = measureTextWidth (font, "SIBILANCE RIBBON");
    // The measured width is the exact glyph width rounded up to a whole pixel, so an exact width
    // of 87.3 would be expected as 88.
    EXPECT_EQ (width, std::ceil (exact));
    EXPECT_GT (width, 50.0f);
    // Measuring the same text again must return the identical value from the cache.
    EXPECT_EQ (measureTextWidth (font, "SIBILANCE RIBBON"), width) << "the cached width";
    EXPECT_EQ (measureTextWidth (font, ""), 0.0f);

    // Fonts differing in height or tracking never share an entry.
    EXPECT_GT (measureTextWidth (getFont (19.0f, 600, 0.14f), "SIBILANCE RIBBON"), width);
    EXPECT_GT (measureTextWidth (getFont (9.5f, 600, 0.4f), "SIBILANCE RIBBON"), width);
    EXPECT_LT (measureTextWidth (getFont (9.5f, 600, 0.0f), "SIBILANCE RIBBON"), width);
}

TEST (PanelDrawing, TextWidthCacheNeverGrowsPast4001Entries)
{
    test::LookScope look;
    const auto font = getFont (11.0f, 400, 0.0f);
    // The loop measures 9000 distinct strings, more than twice the limit, and checks the cache
    // size after every call, so a cache that grows past 4001 and is trimmed later still fails.
    for (int i = 0; i < 9000; ++i)
    {
        measureTextWidth (font, juce::String (i));
        ASSERT_LE (measureTextWidthCacheSize(), 4001);
    }
}

namespace
{
juce::Image blank (juce::Colour base)
{
    // The final true clears the new 200 x 60 image before it is filled with the base colour.
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    juce::Graphics g (image);
    g.fillAll (base);
    return image;
}

// The compare is exact, so any anti-aliased edge pixel counts as ink.
bool hasInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour base)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != base)
                return true;
    return false;
}
} // namespace

TEST (PanelDrawing, PillFillsOutlinesAndCentresItsText)
{
    test::LookScope look;
    const auto base = juce::Colours::black;
    const auto fill = juce::Colour (0xff204060), outline = juce::Colour (0xffff0000);

    for (const bool withOutline : { true, false })
    {
        auto image = blank (base);
        {
            juce::Graphics g (image);
            drawPill (g, { 20.0f, 10.0f, 160.0f, 40.0f }, "-12 dB", getFont (11.0f, 600, 0.0f), fill,
                      withOutline ? outline : juce::Colours::transparentBlack, juce::Colours::white);
        }
        // Between the text and the ends: the fill; the rounded ends leave the corners alone.
        EXPECT_EQ (image.getPixelAt (45, 30), fill);
        // (21, 11) lies one pixel inside the pill's top-left corner, where the rounded end leaves
        // the background untouched.
        EXPECT_EQ (image.getPixelAt (21, 11), base);
        // The outline runs along the top edge only when it is not transparent.
        const auto top = image.getPixelAt (100, 10);
        // The outline's red is 255 and the fill's red is 32, so a threshold of 120 tells them
        // apart on the top edge.
        EXPECT_EQ (top.getRed() > 120, withOutline);
        // Text ink in the middle, white-ish.
        EXPECT_TRUE (hasInk (image, { 80, 22, 40, 16 }, fill));
    }
}

TEST (PanelDrawing, PanelMessageStaysTwentyPixelsInFromTheSides)
{
    test::LookScope look;
    const auto base = juce::Colours::black;
    auto image = blank (base);
    {
        juce::Graphics g (image);
        drawPanelMessage (g, { 0.0f, 0.0f, 200.0f, 60.0f },
                          "The sample rate is not supported: the sound passes unchanged and nothing is shown here",
                          juce::Colours::white);
    }
    // The 200-pixel area keeps 20 pixels free on each side. Columns 20 to 179 must hold ink, while
    // columns 0 to 18 and 181 to 199 must stay blank.
    EXPECT_TRUE (hasInk (image, { 20, 0, 160, 60 }, base));
    EXPECT_FALSE (hasInk (image, { 0, 0, 19, 60 }, base));
    EXPECT_FALSE (hasInk (image, { 181, 0, 19, 60 }, base));

    // A zero-sized area draws nothing and does not fail.
    auto empty = blank (base);
    juce::Graphics g (empty);
    // A zero-width, zero-height area at (10, 10) must leave the whole image at its base colour.
    drawPanelMessage (g, { 10.0f, 10.0f, 0.0f, 0.0f }, "text", juce::Colours::white);
    EXPECT_FALSE (hasInk (empty, { 0, 0, 200, 60 }, base));
}
} // namespace temolan
