/*
 * Tests the reduction panel's tick-driven display: the tick interval clock, meter ballistics, the
 * readout key and glow, readout halos kept across changes, latency text, statistics taken from the
 * processor's band meter, vowel frame counting, the click reset, and non-finite input. The fixture
 * prepares the processor at 48 kHz with 480-sample blocks, feeds history frames through
 * HistoryFeed, and drives time with ManualTickClock so each tick sees a chosen interval. Tests
 * that need a clean start build a fresh panel on the same processor and history, since a panel
 * keeps ballistic and counting state between ticks.
 */
#include "PanelTestSupport.h"

#include "processor/TemolanAudioProcessor.h"
#include "support/ProcessorTestAccess.h"
#include "ui/editor/ReductionPanel.h"
#include "ui/editor/TickClock.h"
#include "ui/toolkit/Palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using namespace temolan;
using namespace temolan::test;

TEST (TickClockTiming, ElapsedTimeBetweenTicks)
{
    struct Step
    {
        double ms;
        float dt;
    };
    // Each interval is measured from the last good reading: 5033 after 5000 gives 0.033 s, 1000 ms
    // is capped at 0.1 s, a reading below the last gives 0, and after the NaN the step from 6062.5
    // to 6125 still gives 0.0625 s.
    const Step table[] = {
        { 5000.0, 0.016f },     // first tick
        { 5033.0, 0.033f },
        { 6033.0, 0.1f },       // a long pause advances 0.1 s at most
        { 6000.0, 0.0f },       // a counter that runs backwards
        { 6062.5, 0.0625f },
        { std::numeric_limits<double>::quiet_NaN(), 0.0f },
        { 6125.0, 0.0625f },    // the last good reading still counts
    };

    double nowMs = 0.0;
    // The clock is replaced by a lambda that reads nowMs, so each step's reading is set by hand.
    setTickClock ([&nowMs] { return nowMs; });
    TickInterval interval;
    for (const auto& step : table)
    {
        nowMs = step.ms;
        EXPECT_NEAR (interval.advance(), step.dt, 1.0e-6f) << step.ms;
    }
    // An empty function clears the injected clock, which holds a reference to nowMs, a local that
    // dies when the test ends.
    setTickClock ({});
}

class ReductionPanelFixture : public ::testing::Test
{
protected:
    ReductionPanelFixture()
    {
        // The statistics and latency checks below rely on the processor being prepared at this
        // rate and block size.
        processor.prepareToPlay (48000.0, 480);
        panel.setBounds (0, 0, 250, 454);
    }

    void tickAfter (double ms)
    {
        // The manual clock is moved before the tick, so the panel's interval equals ms.
        counter.advance (ms);
        panel.tick();
    }

    LookScope look;
    TemolanAudioProcessor processor { false };
    HistoryFeed feed;
    ManualTickClock counter;
    // Members are built in declaration order, so the history feed and the manual clock exist
    // before the panel that uses them.
    ReductionPanel panel { processor, *feed.history };
};

TEST_F (ReductionPanelFixture, Ballistics)
{
    // Steps of 62.5 ms, exact in binary, so the hold times run out on a known tick.
    struct Step
    {
        int ticks;                 // ticks of 62.5 ms (the first tick of all counts 16 ms)
        float measured, gain;      // what the processor publishes
        bool active;
        float readout, meter, peak;
        bool lamp;
    };
    // Traced at 62.5 ms a tick: the readout and meter return at 20 dB/s, 1.25 dB a tick, so -4
    // becomes -2.75; two ticks from -3.5 give -1.0; the held peak waits 24 ticks, then 8 dB/s
    // takes 0.5 dB a tick from -6 to -5.5 and, after ten more, to -0.5.
    const Step table[] = {
        { 1, -4.0f, -6.0f, true, -4.0f, -6.0f, -6.0f, true },          // deeper at once
        { 1, 0.0f, 0.0f, false, -2.75f, -4.75f, -6.0f, true },         // 20 dB/s back; lamp 0.12 - 0.0625
        { 1, 0.0f, 0.0f, false, -1.5f, -3.5f, -6.0f, false },          // lamp out after 0.12 s
        { 2, 0.0f, 0.0f, false, 0.0f, -1.0f, -6.0f, false },
        { 1, 0.0f, -0.5f, false, 0.0f, -0.5f, -6.0f, false },          // never above the live value
        { 19, 0.0f, 0.0f, false, 0.0f, 0.0f, -6.0f, false },           // 24 ticks = 1.5 s: held
        { 1, 0.0f, 0.0f, false, 0.0f, 0.0f, -5.5f, false },            // then 8 dB/s
        { 10, 0.0f, 0.0f, false, 0.0f, 0.0f, -0.5f, false },
        { 2, 0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f, false },             // and no further than 0
        { 1, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), false,
             0.0f, -120.0f, -120.0f, false },                          // broken values stay finite
    };

    bool first = true;
    int row = 0;
    for (const auto& step : table)
    {
        ProcessorTestAccess::measuredReductionDb (processor) = step.measured;
        ProcessorTestAccess::gainReductionDb (processor) = step.gain;
        ProcessorTestAccess::sibilanceActive (processor) = step.active;
        for (int i = 0; i < step.ticks; ++i)
        {
            // The very first tick passes 0 ms because the clock counts its first reading as 16 ms.
            tickAfter (first ? 0.0 : 62.5);
            first = false;
            // Only a row's first tick sees the sibilance flag, so the lamp stays lit afterwards
            // only by its hold time.
            ProcessorTestAccess::sibilanceActive (processor) = false;
        }

        const auto& b = panel.getBallistics();
        EXPECT_NEAR (b.readoutDb, step.readout, 1.0e-4f) << "row " << row;
        EXPECT_NEAR (b.meterDb, step.meter, 1.0e-4f) << "row " << row;
        EXPECT_NEAR (b.peakDb, step.peak, 1.0e-4f) << "row " << row;
        EXPECT_EQ (panel.isLampOn(), step.lamp) << "row " << row;
        ++row;
    }
}

TEST_F (ReductionPanelFixture, ReadoutAndGlow)
{
    struct Case
    {
        float measured;
        int key;
        float glow;
        int alpha;
    };
    // The key is the cut in tenths of a dB: -3.0 gives -30 and -0.04 gives 0. Glow reaches 1 at 6
    // dB and stays there, and half glow gives alpha 26, about half of 51.
    const Case table[] = { { 0.0f, 0, 0.0f, 0 }, { -0.04f, 0, 0.0f, 0 }, { -3.0f, -30, 0.5f, 26 },
                           { -6.0f, -60, 1.0f, 51 }, { -9.25f, -93, 1.0f, 51 } };

    for (const auto& c : table)
    {
        // A new panel for each case, so its first tick jumps straight to the measured cut without
        // ballistics from the case before.
        ReductionPanel fresh (processor, *feed.history);
        ProcessorTestAccess::measuredReductionDb (processor) = c.measured;
        fresh.tick();
        EXPECT_EQ (fresh.getReadoutKey(), c.key) << c.measured;
        EXPECT_FLOAT_EQ (fresh.getGlowLevel(), c.glow) << c.measured;
        EXPECT_EQ (ReductionPanel::glowAlpha (fresh.getGlowLevel()), c.alpha) << c.measured;
    }
}

/** The panel's readout painted at a pixel scale on the background colour. */
juce::Image readoutAtScale (ReductionPanel& panel, float scale)
{
    const auto area = panel.readoutRegion();
    // The image is as wide as the panel and reaches down to the readout's bottom, both multiplied
    // by the scale, so a scale of 1.5 paints more pixels per unit.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) panel.getWidth() * scale),
                       juce::roundToInt ((float) area.getBottom() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (Palette::background);
    // The clip limits painting to the readout, so the comparison ignores the rest of the panel.
    g.reduceClipRegion (area);
    // Passing true paints the panel while ignoring its alpha level.
    panel.paintEntireComponent (g, true);
    return image;
}

TEST_F (ReductionPanelFixture, KeptReadoutHalosDrawWhatAFreshPanelDraws)
{
    // One panel lives through level changes, a resize, other colours and another pixel
    // scale, keeping the halos it painted; after each step its readout must look as that of
    // a panel made for that moment.
    struct Step
    {
        const char* name;
        float measured;
        int width;
        float scale;
        bool newColours;
    };
    const Step steps[] = {
        { "deep", -9.0f, 250, 1.0f, false },      { "shallower", -2.0f, 250, 1.0f, false },
        { "deep again", -9.0f, 250, 1.0f, false }, { "resize", -9.0f, 310, 1.0f, false },
        { "colours", -9.0f, 310, 1.0f, true },    { "scale 1.5", -9.0f, 310, 1.5f, false },
        { "level at scale 1.5", -4.0f, 310, 1.5f, false },
    };

    // Held for the whole test, while Palette::amber is changed below.
    const test::SkinRestore restore;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        ProcessorTestAccess::measuredReductionDb (processor) = step.measured;
        // 60 ticks of 33 ms, about 2 s, bring the readout back to the measured cut after any
        // earlier step.
        for (int i = 0; i < 60; ++i)
            tickAfter (33.0);   // the readout returns to the measured cut
        panel.setBounds (0, 0, step.width, 454);
        if (step.newColours)
        {
            // The colour change is paired with a bump of paletteVersion, so the kept panel can see
            // that the colours changed.
            Palette::amber = juce::Colour (0xff40e070);
            ++paletteVersion;
        }
        const auto picture = readoutAtScale (panel, step.scale);

        ReductionPanel fresh (processor, *feed.history);
        fresh.setBounds (0, 0, step.width, 454);
        fresh.tick();
        // Both panels must show the same number, or a pixel difference would mean different digits
        // rather than stale halos.
        ASSERT_EQ (fresh.getReadoutKey(), panel.getReadoutKey());
        // A glow above zero means halos are actually painted, so the comparison tests them.
        ASSERT_GT (panel.getGlowLevel(), 0.0f);
        const auto expected = readoutAtScale (fresh, step.scale);

        int largest = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto p = picture.getPixelAt (x, y), q = expected.getPixelAt (x, y);
                largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            }
        // A difference of one step per channel is allowed for rounding.
        EXPECT_LE (largest, 1);
    }
}

TEST (ReductionTexts, Latency)
{
    struct Case
    {
        int samples;
        double rate;
        const char* text;
    };
    // Each case gives 1.5 ms at its rate: 72 at 48 kHz, 66 at 44.1 kHz and 288 at 192 kHz. With a
    // rate of 0, -1 or NaN the text matches 48 kHz: 72 samples give 1.5 ms and 480 give 10.0 ms.
    const Case table[] = { { 72, 48000.0, "1.5 ms" }, { 0, 48000.0, "0.0 ms" }, { 66, 44100.0, "1.5 ms" },
                           { 72, 0.0, "1.5 ms" }, { 288, 192000.0, "1.5 ms" }, { 480, -1.0, "10.0 ms" },
                           { 72, std::numeric_limits<double>::quiet_NaN(), "1.5 ms" } };
    for (const auto& c : table)
        EXPECT_EQ (ReductionPanel::tenthsText (ReductionPanel::latencyTenthsOfMs (c.samples, c.rate), " ms"), juce::String (c.text))
            << c.samples << " at " << c.rate;
}

TEST_F (ReductionPanelFixture, StatisticsFromTheProcessor)
{
    processor.getBandMeter().eventCount = 3;
    processor.getBandMeter().averageCutDb = -4.46f;
    processor.getBandMeter().deepestCutDb = -7.05f;
    // A single tick at 0 ms is enough for the statistics to be read from the band meter.
    tickAfter (0.0);

    const auto& s = panel.getStatistics();
    EXPECT_EQ (s[ReductionPanel::eventsTamed], 3);
    // Cuts are shown in tenths of a dB: -4.46 becomes -45 and -7.05 becomes -71.
    EXPECT_EQ (s[ReductionPanel::averageCut], -45);
    EXPECT_EQ (s[ReductionPanel::deepestCut], -71);
    EXPECT_EQ (s[ReductionPanel::vowelsTouched], 0);
    EXPECT_EQ (s[ReductionPanel::rangeSetting], 60);
    // Latency in tenths of a millisecond: 15 is 1.5 ms.
    EXPECT_EQ (s[ReductionPanel::latency], 15);
}

TEST_F (ReductionPanelFixture, VowelFramesCountedByTheRule)
{
    struct Case
    {
        bool active;
        float inputDb, bandDb;
        bool vowel;
        bool listening = false;
    };
    // A frame counts as a vowel only when it is not sibilant, its input is above -50 dB, its band
    // is above -70 dB, its values are finite, and no listen mode was on.
    const Case table[] = {
        { false, -20.0f, -30.0f, true },
        { true, -20.0f, -30.0f, false },      // sibilance
        { false, -50.0f, -30.0f, false },     // input at -50 dB or below
        { false, -49.9f, -69.9f, true },
        { false, -20.0f, -70.0f, false },     // band at -70 dB or below
        { false, std::numeric_limits<float>::quiet_NaN(), -30.0f, false },
        { false, -20.0f, -30.0f, false, true }, // a listen mode hid the processed voice
    };

    // Frames that were already in the history when the panel was made are not counted.
    feed.add (voiceFrame (-20.0f), 10);
    // The panel is made after the ten frames are added, so they are already in the history it
    // sees.
    ReductionPanel fresh (processor, *feed.history);
    fresh.tick();
    EXPECT_EQ (fresh.getVowelFrames(), 0);

    juce::int64 expected = 0;
    for (const auto& c : table)
    {
        MeterFrame frame;
        frame.active = c.active;
        frame.inputDb = c.inputDb;
        frame.bandDb = c.bandDb;
        frame.bandReductionDb = -0.5f;
        frame.listening = c.listening;
        // Each case adds three frames, so a counted case raises the total by 3.
        feed.add (frame, 3);
        fresh.tick();
        expected += c.vowel ? 3 : 0;
        EXPECT_EQ (fresh.getVowelFrames(), expected) << c.inputDb << " " << c.bandDb << " " << c.active;
    }
    EXPECT_EQ (fresh.getStatistics()[ReductionPanel::vowelsTouched], -5);
}

TEST_F (ReductionPanelFixture, ClickAsksForAResetAndRestartsVowels)
{
    feed.add (voiceFrame (-20.0f), 5);
    tickAfter (0.0);
    ASSERT_EQ (panel.getVowelFrames(), 5);
    ASSERT_FALSE (processor.getBandMeter().resetRequested.load());

    // A click resets the panel's own counts and peak at once and only flags a reset for the band
    // meter.
    panel.mouseDown (clickOn (panel));
    EXPECT_TRUE (processor.getBandMeter().resetRequested.load());
    EXPECT_EQ (panel.getVowelFrames(), 0);
    EXPECT_FLOAT_EQ (panel.getBallistics().peakDb, 0.0f);

    // The audio thread serves the request at its next piece; the next tick shows zeros.
    processor.getBandMeter().eventCount = 4;
    juce::AudioBuffer<float> block (2, 480);
    block.clear();
    juce::MidiBuffer midi;
    // A single block of silence on the processor serves the flagged request.
    processor.processBlock (block, midi);
    EXPECT_FALSE (processor.getBandMeter().resetRequested.load());
    EXPECT_EQ (processor.getBandMeter().eventCount.load(), 0);
    tickAfter (33.0);
    EXPECT_EQ (panel.getStatistics()[ReductionPanel::eventsTamed], 0);
}

TEST_F (ReductionPanelFixture, BadInputStaysInsideThePanel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ProcessorTestAccess::measuredReductionDb (processor) = -inf;
    ProcessorTestAccess::gainReductionDb (processor) = nan;
    processor.getBandMeter().averageCutDb = nan;
    processor.getBandMeter().deepestCutDb = -inf;
    // Every float in the frame is NaN or infinite.
    MeterFrame broken { nan, inf, -inf, nan, -inf, inf, false };
    feed.add (broken, 20);
    tickAfter (0.0);

    // Every statistic stays within a hundred million in size, so no infinity or NaN survives into
    // the numbers.
    for (auto value : panel.getStatistics())
        EXPECT_LT (std::abs (value), 100000000 + 1);
    EXPECT_EQ (panel.getStatistics()[ReductionPanel::averageCut], 0);
    EXPECT_EQ (panel.getVowelFrames(), 0);

    // Painted inside a larger surface, nothing reaches beyond the panel.
    for (auto [w, h] : { std::pair<int, int> { 0, 0 }, { 30, 30 }, { 30, 454 }, { 250, 454 } })
        EXPECT_TRUE (drawsOnlyInside (panel, w, h));
}
} // namespace
