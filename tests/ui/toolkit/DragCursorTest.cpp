/*
 * Checks the cursor image that DragCursor::drawHand returns and the sharing of one DragCursor
 * through juce::SharedResourcePointer. The image test first saves an eight-times enlargement on
 * grey to the test output folder for a person to look at. It then checks the 16 × 16 size, an
 * opaque white palm and finger tip, transparent corners, and a minimum count of dark outline
 * pixels and white pixels.
 */
#include "ui/toolkit/DragCursor.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

namespace
{
using temolan::DragCursor;

TEST (DragCursor, HandIsWhiteInsideADarkOutlineOnTransparency)
{
    const auto image = DragCursor::drawHand();
    {
        // Eight times larger, to look at.
        juce::Image large (juce::Image::ARGB, 128, 128, true);
        juce::Graphics g (large);
        g.fillAll (juce::Colours::grey);
        // A scale of 8 maps the 16 px image onto the whole 128 px canvas.
        g.drawImageTransformed (image, juce::AffineTransform::scale (8.0f));
        juce::FileOutputStream out (temolan::test::testOutputFolder().getChildFile ("drag-cursor.png"));
        // A juce::FileOutputStream on an existing file starts at its end, so rewinding and
        // truncating keeps the picture from a previous run from staying ahead of this one.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (large, out);
    }
    ASSERT_EQ (image.getWidth(), 16);
    ASSERT_EQ (image.getHeight(), 16);

    // The palm around the hot spot, a finger tip, the corners, the outline's edge.
    const auto palm = image.getPixelAt (8, 10);
    EXPECT_EQ (palm.getAlpha(), 255);
    EXPECT_GT (palm.getBrightness(), 0.95f);
    EXPECT_GT (image.getPixelAt (7, 3).getBrightness(), 0.9f);
    for (const auto corner : { juce::Point<int> (0, 0), { 15, 0 }, { 15, 15 }, { 0, 15 } })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();

    // A pixel counts only when it is nearly opaque (alpha above 200); below 0.3 brightness it is
    // outline, above 0.9 it is white, and each comparison adds 0 or 1.
    int outline = 0, white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            outline += c.getAlpha() > 200 && c.getBrightness() < 0.3f;
            white += c.getAlpha() > 200 && c.getBrightness() > 0.9f;
        }
    EXPECT_GT (outline, 20);
    EXPECT_GT (white, 40);
}

TEST (DragCursor, HoldersShareOneCursor)
{
    const juce::SharedResourcePointer<DragCursor> a, b;
    // Two holders must hand out equal cursors, and that cursor must not be the plain arrow.
    EXPECT_TRUE (a->get() == b->get());
    EXPECT_TRUE (a->get() != juce::MouseCursor (juce::MouseCursor::NormalCursor));
}
} // namespace
