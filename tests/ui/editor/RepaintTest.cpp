/*
 * Checks that the history panels, the reduction panel and the level meter ask for repaints only
 * when what they show changes, and only over the regions that change. watchRepaints records each
 * request, counting whole-component repaints and listing areas. Each test clears that record
 * before a tick and compares the count or the areas afterwards. Repaints provides the processor
 * and a history feed. ReductionRepaints adds a prepared processor, a reduction panel held by
 * pointer and a manual clock.
 */
#include "PanelTestSupport.h"

#include "processor/LevelMeterSource.h"
#include "processor/TemolanAudioProcessor.h"
#include "support/ProcessorParameters.h"
#include "support/ProcessorTestAccess.h"
#include "ui/editor/DetectorPanel.h"
#include "ui/editor/LevelMeter.h"
#include "ui/editor/ReductionPanel.h"
#include "ui/editor/RibbonPanel.h"

#include <algorithm>
#include <memory>

namespace
{
using namespace temolan;
using namespace temolan::test;

class Repaints : public ::testing::Test
{
protected:
    LookScope look;
    TemolanAudioProcessor processor { false };
    HistoryFeed feed;
    // A running frame number for the detector test's voice pattern, so peaks continue in the same
    // rhythm across calls.
    int feedFrames = 0;
};

// A reduction panel on a prepared processor, with the panels' clock in hand.
class ReductionRepaints : public Repaints
{
protected:
    ReductionRepaints()
    {
        processor.prepareToPlay (48000.0, 480);
        // The panel is made in the constructor body, after prepareToPlay and after the counter
        // member has been built.
        reduction = std::make_unique<ReductionPanel> (processor, *feed.history);
        reduction->setBounds (0, 0, 250, 454);
    }

    std::unique_ptr<ReductionPanel> reduction;
    ManualTickClock counter;
};

TEST_F (Repaints, HistoryPanelsOnlyOnNewFramesOrThreshold)
{
    DetectorPanel detector (processor, *feed.history);
    RibbonPanel ribbon (*feed.history);
    detector.setBounds (0, 0, 1096, 84);
    ribbon.setBounds (0, 0, 1118, 170);
    auto& detectorRepaints = watchRepaints (detector);
    auto& ribbonRepaints = watchRepaints (ribbon);

    struct Step
    {
        const char* what;
        int voiced, silent;      // frames added before the tick
        float threshold;         // 0 leaves it
        int detector, ribbon;    // repaints expected
    };
    // 1604 silent frames still leave the voiced frame in view; the 1605th pushes it out, and that
    // change gets one last repaint. A threshold move repaints only the detector, even while the
    // history is quiet.
    const Step table[] = {
        { "first tick shows the empty state", 0, 0, 0.0f, 1, 1 },
        { "nothing new", 0, 0, 0.0f, 0, 0 },
        { "threshold moved", 0, 0, -20.0f, 1, 0 },
        { "a voiced frame", 1, 0, 0.0f, 1, 1 },
        { "nothing new again", 0, 0, 0.0f, 0, 0 },
        { "silence inside the window", 0, 1604, 0.0f, 1, 1 },
        { "one more makes it quiet: one last repaint", 0, 1, 0.0f, 1, 1 },
        { "quiet stays quiet", 0, 40, 0.0f, 0, 0 },
        { "threshold moved while quiet", 0, 0, -25.0f, 1, 0 },
        { "frames and threshold while quiet", 0, 4, -26.0f, 1, 0 },
        { "the voice is back", 1, 0, 0.0f, 1, 1 },
    };

    for (const auto& step : table)
    {
        feed.add (voiceFrame (-20.0f), step.voiced);
        feed.add (silentFrame(), step.silent);
        // A threshold of 0 in the table leaves the parameter alone.
        if (step.threshold != 0.0f)
            setParameter (processor, "threshold", step.threshold);

        detectorRepaints.clear();
        ribbonRepaints.clear();
        detector.tick();
        ribbon.tick();
        // The detector may ask for the curve's areas one by one.
        EXPECT_EQ (std::min (detectorRepaints.count(), 1), step.detector) << step.what;
        EXPECT_EQ (ribbonRepaints.count(), step.ribbon) << step.what;
    }
}

TEST_F (Repaints, DetectorCurveMovingRepaintsEveryChangedPixelAndLittleAboveIt)
{
    // A voice scrolling through, sibilance peaks between long low stretches: each tick asks
    // for the areas where the curve was and is, which must hold every pixel that changed,
    // and for little of the plot above it.
    DetectorPanel detector (processor, *feed.history);
    detector.setBounds (0, 0, 1096, 84);
    detector.setVisible (true);
    const auto addVoice = [this] (int frames)
    {
        for (int i = 0; i < frames; ++i)
            feed.add (voiceFrame (-20.0f, (feedFrames++ / 12) % 9 == 0 ? -14.0f : -52.0f), 1);
    };
    addVoice (900);
    detector.tick();
    auto before = test::snapshotOn (detector, Palette::background);

    for (const int frames : { 4, 6, 7, 12, 30 })
    {
        SCOPED_TRACE (frames);
        addVoice (frames);
        auto& repaints = watchRepaints (detector);
        detector.tick();
        const int whole = repaints.whole;
        const auto areas = repaints.areas;
        // The cached image is dropped so the snapshot paints the curve anew instead of reusing
        // pixels from before the tick.
        detector.setCachedComponentImage (nullptr);
        const auto after = test::snapshotOn (detector, Palette::background);
        ASSERT_EQ (whole, 0) << "only the curve moved";

        juce::RectangleList<int> covered;
        juce::int64 askedArea = 0;
        for (const auto& area : areas)
        {
            covered.add (area);
            askedArea += (juce::int64) area.getWidth() * area.getHeight();
        }
        int changed = 0, outside = 0;
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
                if (after.getPixelAt (x, y) != before.getPixelAt (x, y))
                {
                    ++changed;
                    // A pixel counts as outside when no requested area holds it.
                    outside += covered.containsPoint ({ x, y }) ? 0 : 1;
                }
        EXPECT_GT (changed, 0);
        EXPECT_EQ (outside, 0) << "changed pixels that no repaint covers";
        EXPECT_LT (askedArea, 1096 * 84 / 2) << "the peaks reach high in a few stretches only";
        EXPECT_LE (areas.size(), 20u) << "the window sends each area on its own";
        // The next step compares against this tick's picture, so only the latest change is
        // checked.
        before = after;
    }
}

TEST_F (ReductionRepaints, ReductionPanelRegionByRegion)
{
    auto& panel = *reduction;
    auto& repaints = watchRepaints (panel);

    // The readout and lamp are not asked for here, only the meter and statistics regions.
    panel.tick();   // the first tick shows the statistics and the range marker
    EXPECT_EQ (repaints.areas, (std::vector<juce::Rectangle<int>> { panel.meterRegion(), panel.statisticsRegion() }));

    struct Step
    {
        const char* what;
        float measured, gain;
        bool active;
        std::vector<juce::Rectangle<int>> regions;
    };
    const std::vector<Step> table = {
        { "steady", 0.0f, 0.0f, false, {} },
        { "a cut in the band", -3.0f, 0.0f, false, { panel.readoutRegion() } },
        { "sibilance", -3.0f, 0.0f, true, { panel.lampRegion() } },
        { "gain reduction", -3.0f, -2.0f, false, { panel.meterRegion() } },
        { "below the meter's threshold", -3.0f, -2.05f, false, {} },
    };

    for (const auto& step : table)
    {
        ProcessorTestAccess::measuredReductionDb (processor) = step.measured;
        ProcessorTestAccess::gainReductionDb (processor) = step.gain;
        ProcessorTestAccess::sibilanceActive (processor) = step.active;
        // One millisecond leaves the ballistics almost unmoved, so each step shows only what that
        // step changed.
        counter.advance (1.0);      // time too short for the return to show
        repaints.clear();
        panel.tick();
        EXPECT_EQ (repaints.areas, step.regions) << step.what;
        EXPECT_EQ (repaints.whole, 0) << step.what;
    }

    repaints.clear();
    processor.getBandMeter().eventCount = 1;
    // A new event count changes only the statistics region.
    panel.tick();
    EXPECT_EQ (repaints.areas, (std::vector<juce::Rectangle<int>> { panel.statisticsRegion() }));

    repaints.clear();
    // A new range moves the meter's range marker and the statistics figure, so both regions are
    // asked for.
    setParameter (processor, "range", 9.0f);
    panel.tick();
    EXPECT_EQ (repaints.areas, (std::vector<juce::Rectangle<int>> { panel.meterRegion(), panel.statisticsRegion() }));

    repaints.clear();
    panel.tick();
    EXPECT_TRUE (repaints.areas.empty()) << "a range taken up is not repainted again";
}

TEST_F (ReductionRepaints, ReductionMeterTakesItsTickAwayWhenTheCutEnds)
{
    auto& panel = *reduction;
    auto& repaints = watchRepaints (panel);
    panel.tick();

    // A cut of 0.07 dB: too small a step for the meter's 0.08 dB rule, yet drawn (beyond 0.05 dB).
    const auto meterRepaintsAfter = [&] (float gainDb) {
        ProcessorTestAccess::gainReductionDb (processor) = gainDb;
        counter.advance (62.5);
        repaints.clear();
        panel.tick();
        // Counts only requests for the meter region, ignoring other regions the tick asks for.
        return (int) std::count (repaints.areas.begin(), repaints.areas.end(), panel.meterRegion());
    };
    EXPECT_EQ (meterRepaintsAfter (-0.07f), 1) << "the bar and the tick appear";
    EXPECT_EQ (meterRepaintsAfter (0.0f), 1) << "the bar goes, the held tick stays";
    // The peak is still held near -0.07 dB after the live gain returned to 0.
    EXPECT_LT (panel.getBallistics().peakDb, -0.05f);

    int ticks = 0, lastRepaint = -1;
    for (; ticks < 40; ++ticks)
        if (meterRepaintsAfter (0.0f) > 0)
            lastRepaint = ticks;
    EXPECT_EQ (panel.getBallistics().peakDb, 0.0f);
    // Held 1.5 s (24 ticks, one already gone), then 8 dB/s: back to 0 on the next tick.
    EXPECT_EQ (lastRepaint, 23) << "the tick is taken away when the held peak returns";
}

TEST (LevelMeterRepaints, OnlyWhenTheDisplayMoves)
{
    LookScope look;
    LevelMeterSource source;
    LevelMeter meter (&source, 1);
    ManualTickClock counter;
    meter.setBounds (0, 0, 70, 118);
    auto& repaints = watchRepaints (meter);

    // The meter's first tick always repaints, even with silence on the source.
    meter.tick();
    EXPECT_EQ (repaints.count(), 1) << "the first tick shows the meter";
    repaints.clear();
    counter.advance (33.0);
    meter.tick();
    EXPECT_EQ (repaints.count(), 0) << "silence looks as it did";

    source.outputPeak[0] = 0.5f;
    source.outputPeak[1] = 0.5f;
    // A new peak repaints on the tick without any time passing.
    meter.tick();
    EXPECT_EQ (repaints.count(), 1);

    // A steady signal: the bars stay at the peak, nothing moves.
    repaints.clear();
    for (int i = 0; i < 5; ++i)
    {
        counter.advance (33.0);
        meter.tick();
    }
    EXPECT_EQ (repaints.count(), 0);

    // 0.01 dB more in the highest peak is enough.
    source.outputPeak[0] = 0.5f * juce::Decibels::decibelsToGain (0.011f);
    counter.advance (33.0);
    meter.tick();
    EXPECT_EQ (repaints.count(), 1);

    repaints.clear();
    // Setting the clipped flag alone repaints, without any change in level.
    source.clipped = true;
    counter.advance (33.0);
    meter.tick();
    EXPECT_EQ (repaints.count(), 1) << "the number turns red";
}
} // namespace
