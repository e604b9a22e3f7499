/*
 * Checks the free functions that turn an analyser spectrum into display curves. columnLevel
 * reduces a range of bins to one clamped level, smoothColumns spreads levels over neighbouring
 * columns, takeCurveIfMoved decides whether new levels replace the shown curve, and makeCurvePath
 * and makeRemovedAreaPath draw through a SpectrumGeometry. Each test feeds hand-set levels and
 * compares them with values worked out by hand.
 */
#include "ui/editor/SpectrumCurves.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
using namespace temolan;

// A whole spectrum of spectrumBins values at one level, on which each case overwrites single bins.
struct Spectrum
{
    explicit Spectrum (float level) { values.fill (level); }
    std::array<float, spectrumBins> values;
    const float* data() const { return values.data(); }
};

struct LevelCase
{
    const char* what;
    BinRange bins;
    std::vector<std::pair<int, float>> set;  // bin, level over a -40 dB floor
    float expected;
};

TEST (SpectrumCurves, ColumnLevels)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LevelCase cases[] = {
        { "lowest bin above the spectrum", { 1023.5f, 1100.0f }, { { 1023, 0.0f } }, -66.0f },
        { "far above the spectrum", { 2048.0f, 2048.0f }, {}, -66.0f },
        { "narrower than a bin: interpolated", { 10.2f, 10.8f }, { { 10, -20.0f }, { 11, -30.0f } }, -25.0f },
        { "narrow next to the last bin", { 1022.1f, 1022.6f }, { { 1023, -10.0f } }, -29.5f },
        { "peak at the centre", { 8.0f, 12.0f }, { { 10, -10.0f } }, -10.0f },
        { "peak at the edge counts 9 dB less", { 8.0f, 12.0f }, { { 8, -10.0f } }, -19.0f },
        { "bin 0 never counts", { -3.0f, 1.5f }, { { 0, 0.0f } }, -47.0f },  // bin 1 at 1.75 of 2.25 from the centre
        { "clamped to 6 dB", { 8.0f, 12.0f }, { { 10, 20.0f } }, 6.0f },
        { "clamped to -66 dB", { 8.0f, 12.0f }, { { 8, -120.0f }, { 9, -120.0f }, { 10, -120.0f }, { 11, -120.0f }, { 12, -120.0f } }, -66.0f },
        { "NaN counts as silence", { 8.0f, 12.0f }, { { 10, nan } }, -40.0f - 0.5f * 9.0f },
        { "infinity is the top of the scale", { 8.0f, 12.0f }, { { 10, inf } }, 6.0f },
        { "minus infinity", { 10.2f, 10.8f }, { { 10, -inf }, { 11, -inf } }, -66.0f },
        { "NaN in an interpolation", { 10.2f, 10.8f }, { { 10, nan }, { 11, -30.0f } }, -66.0f },
    };

    for (const auto& c : cases)
    {
        Spectrum s (-40.0f);
        for (const auto& [bin, level] : c.set)
            s.values[(size_t) bin] = level;
        const float level = columnLevel (s.data(), c.bins);
        // Whatever a case expects, a non-finite value must never come out.
        EXPECT_TRUE (std::isfinite (level)) << c.what;
        EXPECT_NEAR (level, c.expected, 2.0e-3f) << c.what;
    }
}

TEST (SpectrumCurves, SmoothingKeepsTheEndColumns)
{
    std::vector<float> levels (21, -60.0f);
    levels.front() = 0.0f;
    levels.back() = -10.0f;
    levels[10] = 4.0f;
    smoothColumns (levels);

    EXPECT_FLOAT_EQ (levels.front(), 0.0f);
    EXPECT_FLOAT_EQ (levels.back(), -10.0f);
    // Four passes of 1/4, 1/2, 1/4 spread a lone peak binomially: 70/256 of it stays.
    EXPECT_NEAR (levels[10], -60.0f + 64.0f * 70.0f / 256.0f, 1.0e-4f);
    // Column 6 is four columns from the peak, the farthest four passes reach, so only 1 part in
    // 256 arrives there.
    EXPECT_NEAR (levels[6], -60.0f + 64.0f * 1.0f / 256.0f, 1.0e-4f);

    // With two columns both are end columns, so there is nothing to smooth.
    std::vector<float> two { 3.0f, -3.0f };
    smoothColumns (two);
    EXPECT_EQ (two, (std::vector<float> { 3.0f, -3.0f }));
}

struct MoveCase
{
    const char* what;
    float work, curve;
    bool moved;
};

// Only column 2 differs. The cases put the step between 0.15 and 0.25 dB, and a change where both
// levels are below -60 dB never counts, however large.
TEST (SpectrumCurves, CurveMovesOnlyByMoreThanATenthOfADecibelAboveMinus60)
{
    const MoveCase cases[] = {
        { "0.15 dB at -30", -30.15f, -30.0f, false },
        { "0.25 dB at -30", -30.25f, -30.0f, true },
        { "5 dB, both below -60", -61.0f, -66.0f, false },
        { "work above -60", -59.0f, -65.0f, true },
        { "curve above -60", -66.0f, -59.0f, true },
        { "from the start value", -66.0f, -120.0f, false },
    };

    for (const auto& c : cases)
    {
        std::vector<float> work (5, -40.0f), curve (5, -40.0f);
        work[2] = c.work;
        curve[2] = c.curve;
        EXPECT_EQ (takeCurveIfMoved (work, curve), c.moved) << c.what;
        // When a move is seen the curve takes the work value; otherwise it keeps its own.
        EXPECT_FLOAT_EQ (curve[2], c.moved ? c.work : c.curve) << c.what;
    }
}

// At 852 by 166 the plot spans x 8 to 818 and y 12 (0 dB) to 146 (-60 dB). A 6 dB curve is
// therefore a flat line at 12, and a -120 dB curve a flat line at 146 across the plot width.
TEST (SpectrumCurves, LevelsAboveZeroStayOnTheTopEdgeAndSilenceOnTheBottom)
{
    const SpectrumGeometry geo (852, 166);
    const auto loud = makeCurvePath (geo, std::vector<float> ((size_t) geo.numColumns(), 6.0f), false);
    EXPECT_FLOAT_EQ (loud.getBounds().getY(), 12.0f);
    EXPECT_FLOAT_EQ (loud.getBounds().getBottom(), 12.0f);

    const auto silent = makeCurvePath (geo, std::vector<float> ((size_t) geo.numColumns(), -120.0f), true);
    EXPECT_EQ (silent.getBounds(), juce::Rectangle<float> (8.0f, 146.0f, 810.0f, 0.0f));
}

// The area covers columns where the input is above the output and above -60 dB. Here those are
// columns 3 to 5 and 19, so the bounds run from column 3 to the last column and from -30 dB down
// to the deepest output, -42.
TEST (SpectrumCurves, RemovedAreaFollowsInputAboveOutput)
{
    const SpectrumGeometry geo (852, 166);
    std::vector<float> input (20, -30.0f), output (20, -30.0f);
    for (int i = 3; i <= 5; ++i)
        output[(size_t) i] = -42.0f;
    output[12] = -30.3f;      // 0.3 dB: not removed
    input[15] = -61.0f;       // below -60: not removed
    output[15] = -66.0f;
    output[19] = -40.0f;      // a segment that runs to the last column

    const auto area = makeRemovedAreaPath (geo, input, output);
    const auto bounds = area.getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), geo.columnX (3));
    EXPECT_FLOAT_EQ (bounds.getRight(), geo.columnX (19));
    EXPECT_FLOAT_EQ (bounds.getY(), geo.dbToY (-30.0f));
    EXPECT_FLOAT_EQ (bounds.getBottom(), geo.dbToY (-42.0f));
    EXPECT_TRUE (area.contains (geo.columnX (4), geo.dbToY (-36.0f)));
    EXPECT_FALSE (area.contains (geo.columnX (12), geo.dbToY (-30.15f)));

    // Swapped, the first curve is never above the second, so no area is made.
    EXPECT_TRUE (makeRemovedAreaPath (geo, output, input).isEmpty());
}
} // namespace
