#include "SpectrumPanelTestAccess.h"
#include "support/EditorTestSupport.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace temolan
{
namespace
{
using Rect = juce::Rectangle<int>;

using test::channelDistance;
using test::nearestColourDistance;

Rect inCanvas (juce::Component& c, TemolanAudioProcessorEditor& editor)
{
    auto& canvas = EditorTestAccess::canvas (editor);
    return canvas.getLocalArea (c.getParentComponent(), c.getBounds());
}

/** Where the band, the curves and the threshold line of the panel are, in canvas units. */
struct SpectrumProbes
{
    SpectrumProbes (SpectrumPanel& panel, TemolanAudioProcessorEditor& editor)
        : origin (inCanvas (panel, editor).getPosition()), geo (panel.geometry()), layout (panel.currentBandLayout())
    {
    }

    juce::Point<int> at (float x, float y) const { return origin + juce::Point<int> ((int) x, (int) y); }

    juce::Point<int> origin;
    SpectrumGeometry geo;
    BandLayout layout;
};

TEST (SpectrumPictures, VoiceThroughTheEditor)
{
    test::EditorRig rig ({ false, true });
    rig.feedVoice (1.0);
    rig.tick (3);
    auto& panel = EditorTestAccess::spectrumPanel (*rig.editor);
    const auto image = rig.canvasSnapshot();
    const SpectrumProbes p (panel, *rig.editor);
    test::saveTestPicture (image, "spectrum-voice");
    test::saveTestPicture (image.getClippedImage (inCanvas (panel, *rig.editor)), "spectrum-voice-panel");

    // Band fill: just below the plot top, inside the band, against the same row left of it.
    const auto inBand = p.at ((float) p.layout.fx + 6.0f, 13.0f);
    const auto leftOfBand = p.at ((float) p.layout.fx - 24.0f, 13.0f);
    const auto expectedFill = image.getPixelAt (leftOfBand.x, leftOfBand.y).overlaidWith (Palette::amber.withAlpha (0.17f));
    EXPECT_LE (channelDistance (image.getPixelAt (inBand.x, inBand.y), expectedFill), 4);

    // The output curve passes through its loudest column in opaque accent.
    const auto& curve = SpectrumPanelTestAccess (panel).outputCurve;
    const auto peak = (int) std::distance (curve.begin(), std::max_element (curve.begin(), curve.end()));
    ASSERT_GT (curve[(size_t) peak], -60.0f) << "the voice shows above the floor";
    const auto point = p.at (p.geo.columnX (peak), p.geo.dbToY (curve[(size_t) peak]));
    EXPECT_LE (nearestColourDistance (image, Rect (point.x - 1, point.y - 1, 3, 3), Palette::accent), 30);

    // The dashed threshold line runs across the band on the label's row.
    const auto lineY = (int) p.layout.thresholdLineY();
    const auto lineStart = p.at ((float) p.layout.fx + 4.0f, (float) lineY);
    EXPECT_LE (nearestColourDistance (image, Rect (lineStart.x, lineStart.y - 1, 20, 2), Palette::amber), 40);

    // The reduction tag appears once the voice's sibilants are cut by half a dB or more.
    EXPECT_LE (SpectrumPanelTestAccess (panel).shownReduction, -0.5f);
}

TEST (SpectrumPictures, EngineOffShowsTheBandAndTheNoticeButNoSpectrum)
{
    test::EditorRig rig ({ false, true, "en", 32000.0 });
    ASSERT_FALSE (rig.processor->isEngineEnabled());
    rig.feedVoice (0.5);
    rig.tick (3);
    auto& panel = EditorTestAccess::spectrumPanel (*rig.editor);
    const auto image = rig.canvasSnapshot();
    const SpectrumProbes p (panel, *rig.editor);
    test::saveTestPicture (image.getClippedImage (inCanvas (panel, *rig.editor)), "spectrum-engine-off");

    const auto inBand = p.at ((float) p.layout.fx + 6.0f, 13.0f);
    const auto leftOfBand = p.at ((float) p.layout.fx - 24.0f, 13.0f);
    const auto expectedFill = image.getPixelAt (leftOfBand.x, leftOfBand.y).overlaidWith (Palette::amber.withAlpha (0.17f));
    EXPECT_LE (channelDistance (image.getPixelAt (inBand.x, inBand.y), expectedFill), 4);

    // No curve along the bottom edge (silent curves would lie there) ...
    const auto bottomLeft = p.at (8.0f, p.geo.bottom() - 1.0f);
    EXPECT_GT (nearestColourDistance (image, Rect (bottomLeft.x, bottomLeft.y, 300, 3), Palette::accent), 60);
    // ... but the notice, left of the band's start, in amber light.
    const auto noticeArea = Rect (p.origin.x + 40, p.origin.y + 12, p.layout.fx - 80, (int) p.geo.plotH);
    const auto base = image.getPixelAt (noticeArea.getX(), noticeArea.getY() + 4);
    EXPECT_TRUE (test::hasInkIn (image, noticeArea, base, 60));
    EXPECT_LE (nearestColourDistance (image, noticeArea, Palette::amberLight), 40);
}

struct RackPicture
{
    const char* name;
    const char* layout;
    Rect deess, advanced;  // in canvas units, plug-in with the preset column (rack at 266, 562)
};

TEST (RackPictures, BothOrdersAndACollapsedCard)
{
    const RackPicture cases[] = {
        { "rack-deess-advanced", "deess:1,advanced:1", { 266, 562, 640, 174 }, { 922, 562, 494, 174 } },
        { "rack-advanced-deess", "advanced:1,deess:1", { 776, 562, 640, 174 }, { 266, 562, 494, 174 } },
        { "rack-advanced-collapsed", "deess:1,advanced:0", { 266, 562, 1088, 174 }, { 1370, 562, 46, 174 } },
        { "rack-deess-collapsed-right", "advanced:1,deess:0", { 1370, 562, 46, 174 }, { 266, 562, 1088, 174 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::EditorRig rig ({ false, true });
        auto& rack = EditorTestAccess::rack (*rig.editor);
        rack.applyLayoutString (c.layout);
        rig.tick();
        const auto image = rig.canvasSnapshot();
        auto& deess = EditorTestAccess::card (*rig.editor, 0);
        auto& advanced = EditorTestAccess::card (*rig.editor, 1);
        ASSERT_EQ (inCanvas (deess, *rig.editor), c.deess);
        ASSERT_EQ (inCanvas (advanced, *rig.editor), c.advanced);
        test::saveTestPicture (image.getClippedImage (inCanvas (rack, *rig.editor)), c.name);

        for (auto* card : { &deess, &advanced })
        {
            const auto b = inCanvas (*card, *rig.editor);
            if (card->isCollapsed())
            {
                // The accent dot at the foot of the strip and the title above it, in the left
                // half of the strip; the summary beside it in the right half.
                EXPECT_LE (nearestColourDistance (image, Rect (b.getX() + 15, b.getBottom() - 44, 5, 5), card->accent), 40) << card->title;
                EXPECT_LE (nearestColourDistance (image, Rect (b.getX() + 27, b.getBottom() - 100, 10, 70), Palette::amberLight), 60) << card->title;
                const auto base = image.getPixelAt (b.getX() + 4, b.getCentreY());
                EXPECT_TRUE (test::hasInkIn (image, Rect (b.getX() + 14, b.getY() + 60, 18, 60), base, 60)) << card->title;
                EXPECT_FALSE (card->content.isVisible());
            }
            else
            {
                // The grip's first dot and the caption's accent dot in the header strip.
                EXPECT_LE (nearestColourDistance (image, Rect (b.getX() + 16, b.getY() + 17, 3, 3), Palette::grid), 40) << card->title;
                EXPECT_LE (nearestColourDistance (image, Rect (b.getX() + 26, b.getY() + 14, 14, 12), card->accent), 40) << card->title;
            }
        }
    }
}
} // namespace
} // namespace temolan
