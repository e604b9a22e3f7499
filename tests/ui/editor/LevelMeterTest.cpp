/*
 * Tests two level meters fed from one shared peak source and a manually advanced clock: `input`
 * reads slot 0 and `output` reads slot 1. `setPeaks` writes the same left and right values into
 * both the input and output arrays of the source. `tickAfter` then moves the clock and ticks both
 * meters, so each test drives either meter through the same sequence. The tests check the bar and
 * peak ballistics, the dB text, how clipping latches and clears, that broken input stays finite,
 * and the drawing at low levels and small sizes.
 */
#include "PanelTestSupport.h"

#include "processor/LevelMeterSource.h"
#include "ui/editor/LevelMeter.h"

#include <cmath>
#include <limits>

namespace
{
using namespace temolan;
using namespace temolan::test;

class LevelMeterFixture : public ::testing::Test
{
protected:
    LevelMeterFixture()
    {
        for (auto* m : { &input, &output })
            m->setBounds (0, 0, m == &input ? 46 : 70, 118);
    }

    // Both meters get the same pair, so a test can read either one after a single call.
    void setPeaks (float left, float right)
    {
        source.inputPeak[0] = left;
        source.inputPeak[1] = right;
        source.outputPeak[0] = left;
        source.outputPeak[1] = right;
    }

    // The clock moves before the ticks, so each tick sees the full elapsed time; a zero advance
    // makes the meter take the new peak at once.
    void tickAfter (double ms)
    {
        counter.advance (ms);
        input.tick();
        output.tick();
    }

    LookScope look;
    LevelMeterSource source;
    ManualTickClock counter;
    LevelMeter input { &source, 0 };
    LevelMeter output { &source, 1 };
};

TEST_F (LevelMeterFixture, BarAndPeakDecay)
{
    setPeaks (0.5f, 0.25f);
    tickAfter (0.0);
    EXPECT_FLOAT_EQ (input.getBallistics().level[0], 0.5f);
    EXPECT_FLOAT_EQ (input.getBallistics().peak[1], 0.25f);

    setPeaks (0.0f, 0.0f);
    float level = 0.5f, peak = 0.5f;
    // One tick is 62.5 ms, or 0.0625 s. The bar falls by exp(-0.0625 / 0.22) ≈ 0.753 per tick, so
    // 0.5 becomes about 0.376 after the first tick.
    const float dt = 0.0625f;
    for (int tick = 1; tick <= 30; ++tick)
    {
        // Twenty-four ticks of 62.5 ms make the 1.5 s hold. At tick 25 the peak first falls: 0.5 ×
        // exp(-0.0625 / 0.46) ≈ 0.437.
        tickAfter (62.5);
        level *= std::exp (-dt / 0.22f);
        // Held 1.5 s (24 ticks), then falling with 0.46 s.
        if (tick > 24)
            peak *= std::exp (-dt / 0.46f);

        const auto& b = input.getBallistics();
        EXPECT_NEAR (b.level[0], level, 1.0e-6f) << tick;
        EXPECT_NEAR (b.peak[0], peak, 1.0e-6f) << tick;
        // `maxPeak` keeps the highest value seen and does not decay with the bar or the peak.
        EXPECT_FLOAT_EQ (b.maxPeak, 0.5f);
    }

    // A new peak above the falling one is taken at once and held again.
    setPeaks (0.3f, 0.0f);
    // After 30 ticks the peak has fallen to about 0.5 × exp(-6 × 0.136) ≈ 0.221, so 0.3 is above
    // it and replaces it.
    tickAfter (62.5);
    EXPECT_FLOAT_EQ (input.getBallistics().peak[0], 0.3f);
    EXPECT_FLOAT_EQ (input.getBallistics().hold[0], 1.5f);
}

TEST (LevelMeterTexts, Number)
{
    // Minus infinity, not two hyphens, which run together into one short dash.
    const auto noSignal = trueMinus + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
    // The text is 20·log10 of the peak with one decimal. 0.5 gives -6.02, shown as "6.0" after
    // `trueMinus`; 1.2e-5 gives -98.4. 1e-5 is -100 dB and shows the no-signal text, as 0 does.
    // 2.0 gives +6.0 with no sign.
    const std::pair<float, juce::String> table[] = {
        { 0.0f, noSignal }, { 1.0e-5f, noSignal }, { 1.2e-5f, trueMinus + "98.4" }, { 0.5f, trueMinus + "6.0" },
        { 1.0f, "0.0" }, { 2.0f, "6.0" },
    };
    for (const auto& [peak, text] : table)
        EXPECT_EQ (LevelMeter::peakText (peak), text) << peak;
}

// 0.99 stays below the clip mark and 1.0 reaches it. Once latched, the input stays red through 3 s
// of quiet until a click, which clears the held peaks but not the bars.
TEST_F (LevelMeterFixture, InputLatchesRedUntilAClick)
{
    setPeaks (0.99f, 0.2f);
    tickAfter (0.0);
    EXPECT_FALSE (input.isClipped());

    setPeaks (1.0f, 0.2f);
    tickAfter (33.0);
    EXPECT_TRUE (input.isClipped());
    EXPECT_FALSE (output.isClipped());      // the output meter follows the processor's flag only

    setPeaks (0.1f, 0.1f);
    tickAfter (3000.0);
    EXPECT_TRUE (input.isClipped());

    input.mouseDown (clickOn (input));
    EXPECT_FALSE (input.isClipped());
    EXPECT_FLOAT_EQ (input.getBallistics().maxPeak, 0.0f);
    EXPECT_FLOAT_EQ (input.getBallistics().peak[0], 0.0f);
    EXPECT_GT (input.getBallistics().level[0], 0.0f);    // the bars are left as they are
}

// The output meter copies `source.clipped` on each tick. A click on it clears the shared atomic
// flag, and the next tick picks up whatever the audio side has set since then.
TEST_F (LevelMeterFixture, OutputFollowsTheClipFlag)
{
    setPeaks (0.5f, 0.5f);
    source.clipped = true;
    tickAfter (0.0);
    EXPECT_TRUE (output.isClipped());
    EXPECT_FALSE (input.isClipped());

    output.mouseDown (clickOn (output));
    EXPECT_FALSE (source.clipped.load());
    EXPECT_FALSE (output.isClipped());

    // The audio thread sets it again in its next block.
    source.clipped = true;
    tickAfter (33.0);
    EXPECT_TRUE (output.isClipped());

    source.clipped = false;
    tickAfter (33.0);
    EXPECT_FALSE (output.isClipped());

    // A click on the input meter leaves the processor's flag alone.
    source.clipped = true;
    input.mouseDown (clickOn (input));
    EXPECT_TRUE (source.clipped.load());
}

TEST_F (LevelMeterFixture, BrokenPeaksStayFinite)
{
    // NaN, both infinities and a negative gain are each fed in; the ballistics must stay finite
    // and the text must never spell an infinity.
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -0.5f };
    for (auto v : values)
    {
        setPeaks (v, v);
        tickAfter (33.0);
        const auto& b = input.getBallistics();
        for (float x : { b.level[0], b.peak[0], b.maxPeak })
            EXPECT_TRUE (std::isfinite (x)) << v;
        EXPECT_FALSE (LevelMeter::peakText (b.maxPeak).containsIgnoreCase ("inf")) << v;
    }
}

TEST_F (LevelMeterFixture, NoSliverJustAboveTheLowestLevel)
{
    // Between about -59.5 and -57.6 dB the bar's top lies below its bottom: no bar then.
    output.mouseDown (clickOn (output));
    // The reference picture is the output meter with its held peaks cleared and no signal, so any
    // lit pixel in a later picture comes from the bar.
    const auto empty = render (output, 70, 118);

    for (float dB : { -59.4f, -58.5f, -57.7f, -50.0f })
    {
        // A fresh meter for each level keeps the bars of earlier levels from carrying over; its
        // first tick takes the peak at once.
        LevelMeter meter (&source, 1);
        setPeaks (juce::Decibels::decibelsToGain (dB), 0.0f);
        meter.tick();
        meter.mouseDown (clickOn (meter));    // clears the held peaks, keeps the bars
        const auto image = render (meter, 70, 118);

        bool same = true;
        for (int y = 0; y < 118 && same; ++y)
            for (int x = 0; x < 70 && same; ++x)
                same = image.getPixelAt (x, y) == empty.getPixelAt (x, y);

        // Only levels below -57.6 dB must match the empty picture; -50 dB must draw a bar.
        EXPECT_EQ (same, dB < -57.6f) << dB;
    }
}

TEST_F (LevelMeterFixture, SmallSizesStayInsideTheMeter)
{
    // 1.5 is above full scale, so the bar and the peak are at their highest when the sizes, down
    // to 0 × 0, are tried.
    setPeaks (1.5f, 0.5f);
    tickAfter (0.0);

    for (auto* meter : { &input, &output })
        for (auto [w, h] : { std::pair<int, int> { 0, 0 }, { 30, 30 }, { 30, 118 }, { 70, 10 } })
            EXPECT_TRUE (drawsOnlyInside (*meter, w, h));
}
} // namespace
