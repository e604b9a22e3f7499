/*
 * Renders the whole editor in eight combinations of standalone or plug-in, preset column shown or
 * hidden, and English or Russian, saves each picture, and probes its pixels: every well must be
 * darker than its card, every card's top row must be an edge, and every section caption must have
 * text ink. The second test, at three widths, compares the picture with the panels' static layers
 * baked into the canvas background against the panels drawing those layers live. It then checks
 * that a resize to another scale drops the baked layers at once and brings them back within twelve
 * ticks.
 */
#include "support/EditorTestSupport.h"
#include "ui/toolkit/Palette.h"

#include <gtest/gtest.h>

namespace temolan
{
namespace
{
// One combination, passed to the rig in this field order and also used to name its saved picture.
struct PictureCase
{
    bool standalone;
    bool presetPanel;
    const char* language;
};

// For { true, false, "ru" } this gives "editor-standalone-nocolumn-ru", so each of the eight cases
// saves under its own name and gets its own trace label.
juce::String pictureName (const PictureCase& c)
{
    return juce::String ("editor-") + (c.standalone ? "standalone" : "plugin") + (c.presetPanel ? "-column" : "-nocolumn")
         + "-" + c.language;
}
} // namespace

TEST (EditorPictures, WholeEditorShowsCardsWellsAndCaptions)
{
    const PictureCase cases[] = {
        { false, true, "en" }, { false, false, "en" }, { true, true, "en" }, { true, false, "en" },
        { false, true, "ru" }, { false, false, "ru" }, { true, true, "ru" }, { true, false, "ru" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (pictureName (c).toStdString());
        test::EditorRig rig ({ c.standalone, c.presetPanel, c.language });
        rig.feedVoice (2.0);
        rig.tick (3);
        const auto image = rig.canvasSnapshot();
        // The probes below read canvas coordinates straight from the image, so they rely on this
        // size.
        ASSERT_EQ (image.getWidth(), 1440);
        ASSERT_EQ (image.getHeight(), 900);
        const auto file = test::saveTestPicture (image, pictureName (c));
        EXPECT_TRUE (file.existsAsFile());

        auto& canvas = EditorTestAccess::canvas (*rig.editor);

        // Each well is dark against its card: the well's middle is darker than the card
        // just outside it.
        for (const auto& well : canvas.wells)
        {
            // Sampled 6 below the well's top edge and 3 above it; the 0.001 margin lets equal
            // brightness pass.
            const auto inside = test::probeCanvas (image, (float) well.getCentreX(), (float) well.getY() + 6.0f);
            const auto outside = test::probeCanvas (image, (float) well.getCentreX(), (float) well.getY() - 3.0f);
            EXPECT_LT (inside.getBrightness(), outside.getBrightness() + 0.001f)
                << "well at " << well.toString();
        }

        // Each card's top frame is an edge against the gap or margin above it.
        for (const auto& card : canvas.backgroundCards)
        {
            const int midX = card.x + card.width / 2;
            const auto gap = test::probeCanvas (image, (float) midX, (float) card.y - 6.0f);
            // The three rows from the frame down must show ink against the gap colour, and the
            // four rows from 6 to 3 above must not, which places the edge at the card's top rather
            // than above it.
            EXPECT_TRUE (test::hasInkIn (image, { midX, card.y, 1, 3 }, gap, 12))
                << "card at " << card.x << ", " << card.y;
            EXPECT_FALSE (test::hasInkIn (image, { midX, card.y - 6, 1, 4 }, gap, 12))
                << "above the card at " << card.x << ", " << card.y;
        }

        // Text ink in every section caption strip: the caption's first 160 units.
        for (const auto& s : canvas.sections)
        {
            const auto strip = juce::Rectangle<int> (s.x + 16, s.y + 8, 160, 24);
            // Taken 200 to the right of the section's left side, past the strip's end at 176, as
            // the caption band's plain colour.
            const auto base = test::probeCanvas (image, (float) s.x + 200.0f, (float) s.y + 4.0f);
            EXPECT_TRUE (test::hasInkIn (image, strip, base, 40)) << s.title;
        }
    }
}
} // namespace temolan

namespace temolan
{
TEST (EditorPictures, StaticLayersInTheBackgroundLookAsThePanelsDrawThem)
{
    for (const int width : { 1296, 1440, 2160 })
    {
        SCOPED_TRACE (width);
        test::EditorRig rig ({ true, true, "en" });
        rig.editor->setSize (width, width * canvasHeight / canvasWidth);
        rig.feedVoice (2.0);
        // Leaves room for the background's ten-tick wait after a size change.
        rig.tick (12);   // the background settles at the new size

        auto& canvas = EditorTestAccess::canvas (*rig.editor);
        ASSERT_TRUE (canvas.staticLayersInBackground);
        ASSERT_EQ (canvas.getPanels().size(), EditorTestAccess::displays (*rig.editor).size()) << "every display is a panel of the canvas";
        for (auto* display : canvas.getPanels())
            EXPECT_TRUE (display->staticLayerInBackground);
        const auto fromBackground = rig.snapshot();
        test::saveTestPicture (fromBackground, "editor-static-layers-" + juce::String (width));

        // Clears every panel's flag, so the next snapshot has the panels draw their static layers
        // themselves.
        canvas.showStaticLayers (false);
        for (auto* display : canvas.getPanels())
            EXPECT_FALSE (display->staticLayerInBackground);
        const auto drawnLive = rig.snapshot();

        // Same to the eye everywhere: no 16 x 16 block differs by more than a few levels.
        int worstBlock = 0;
        // Only whole 16 by 16 blocks are compared. Each channel's summed difference covers 256
        // pixels, so the limit of 2.0 allows a sum of 512, a mean of two levels per pixel.
        for (int by = 0; by + 16 <= drawnLive.getHeight(); by += 16)
            for (int bx = 0; bx + 16 <= drawnLive.getWidth(); bx += 16)
            {
                int sum[3] = {};
                for (int y = by; y < by + 16; ++y)
                    for (int x = bx; x < bx + 16; ++x)
                    {
                        const auto a = fromBackground.getPixelAt (x, y), b = drawnLive.getPixelAt (x, y);
                        sum[0] += std::abs (a.getRed() - b.getRed());
                        sum[1] += std::abs (a.getGreen() - b.getGreen());
                        sum[2] += std::abs (a.getBlue() - b.getBlue());
                    }
                worstBlock = std::max ({ worstBlock, sum[0], sum[1], sum[2] });
            }
        EXPECT_LE (worstBlock / 256.0, 2.0);

        // A resize to another scale shows the panels' own layers until the background follows.
        canvas.showStaticLayers (true);
        // Widths 1296, 1440 and 2160 become 1440, 1584 and 2304. The flag must drop inside setSize
        // and return after the ticks.
        rig.editor->setSize (width + 144, (width + 144) * canvasHeight / canvasWidth);
        EXPECT_FALSE (canvas.staticLayersInBackground);
        rig.tick (12);
        EXPECT_TRUE (canvas.staticLayersInBackground);
    }
}
} // namespace temolan
