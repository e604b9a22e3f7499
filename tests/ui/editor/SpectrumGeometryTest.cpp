/*
 * Checks SpectrumGeometry, the mapping between panel pixels and frequency, level and threshold,
 * together with the helpers built on it. computeColumnBins turns display columns into analyser bin
 * ranges, formatEdgeFrequency writes edge labels, computeBandLayout places the band's lines,
 * labels and handles, and bandZoneAt hit-tests a point against that layout. The expected numbers
 * are pixel positions at two panel sizes, so any change to the margins or scales shows up here.
 */
#include "ui/editor/SpectrumCurves.h"
#include "ui/editor/SpectrumGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace temolan;

// The spectrum well with the preset column shown (standalone) and hidden (plug-in).
const SpectrumGeometry narrow { 852, 166 };
const SpectrumGeometry wide { 1094, 198 };

// At 852 by 166 the plot is 810 by 134 px from (8, 12). Frequency is logarithmic from 20 Hz to 20
// kHz, and level is linear from 0 dB at the top to -60 dB at the bottom; both are clamped at their
// ends.
TEST (SpectrumGeometry, AxesAndScaleEnds)
{
    EXPECT_FLOAT_EQ (narrow.plotW, 810.0f);
    EXPECT_FLOAT_EQ (narrow.plotH, 134.0f);
    EXPECT_FLOAT_EQ (narrow.freqToX (20.0f), 8.0f);
    EXPECT_FLOAT_EQ (narrow.freqToX (20000.0f), 818.0f);
    // The geometric mean of 20 Hz and 20 kHz, about 632 Hz, lands half way: 8 + 810 / 2 = 413.
    EXPECT_NEAR (narrow.freqToX (std::sqrt (20.0f * 20000.0f)), 413.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (narrow.freqToX (5.0f), 8.0f);           // clamped to the axis
    EXPECT_FLOAT_EQ (narrow.freqToX (96000.0f), 818.0f);
    EXPECT_FLOAT_EQ (narrow.dbToY (0.0f), 12.0f);
    EXPECT_FLOAT_EQ (narrow.dbToY (-60.0f), 146.0f);
    EXPECT_FLOAT_EQ (narrow.dbToY (6.0f), 12.0f);           // above 0 dB stays on the top edge
    EXPECT_FLOAT_EQ (narrow.dbToY (-120.0f), 146.0f);
    // The threshold is drawn at the level 1.2 t - 14: -12 sits at -28.4 dB.
    EXPECT_NEAR (narrow.thresholdToY (-12.0f), narrow.dbToY (-28.4f), 1.0e-4f);
    // Threshold 0 sits at -14 dB and -30 at -50 dB, the two ends the drags clamp to.
    EXPECT_NEAR (narrow.thresholdToY (0.0f), narrow.dbToY (-14.0f), 1.0e-4f);
    EXPECT_NEAR (narrow.thresholdToY (-30.0f), narrow.dbToY (-50.0f), 1.0e-4f);
}

// Each mapping and its inverse must agree at both sizes: frequency within 0.01 %, x within a
// thousandth of a pixel, threshold within 1e-4 dB.
TEST (SpectrumGeometry, RoundTrips)
{
    for (const auto* geo : { &narrow, &wide })
    {
        for (float f : { 20.0f, 21.5f, 850.0f, 2000.0f, 3000.0f, 4500.0f, 11000.0f, 12000.0f, 19999.0f, 20000.0f })
            EXPECT_NEAR (geo->xToFreq (geo->freqToX (f)), f, f * 1.0e-4f) << f;
        for (float x : { 8.0f, 100.25f, 413.0f, 817.5f })
            EXPECT_NEAR (geo->freqToX (geo->xToFreq (x)), x, 1.0e-3f) << x;
        for (float t : { -30.0f, -24.5f, -12.0f, -0.1f, 0.0f })
            EXPECT_NEAR (geo->yToThreshold (geo->thresholdToY (t)), t, 1.0e-4f) << t;
    }
    // Positions beyond the plot give the axis ends, never a value off the axis.
    EXPECT_FLOAT_EQ (narrow.xToFreq (-5000.0f), 20.0f);
    EXPECT_FLOAT_EQ (narrow.xToFreq (5000.0f), 20000.0f);
    EXPECT_FLOAT_EQ (narrow.xToFreq (std::nanf ("")), 20.0f);
}

// Sizes too small for the margins, including zero and a negative width, still give a 10 by 10
// plot, so the mappings stay finite even for a position far off the plot.
TEST (SpectrumGeometry, DegenerateSizesKeepATenPixelPlot)
{
    for (auto size : { std::pair { 0, 0 }, std::pair { 10, 10 }, std::pair { -5, 40 } })
    {
        const SpectrumGeometry geo (size.first, size.second);
        EXPECT_FLOAT_EQ (geo.plotW, 10.0f);
        EXPECT_FLOAT_EQ (geo.plotH, 10.0f);
        // Columns are 3 px apart with one on each end: 810 / 3 + 1 = 271, 1050 / 3 + 1 = 351, and
        // here 10 / 3 + 1 = 4 in whole steps.
        EXPECT_EQ (geo.numColumns(), 4);
        EXPECT_TRUE (std::isfinite (geo.freqToX (3000.0f)));
        EXPECT_TRUE (std::isfinite (geo.yToThreshold (1.0e9f)));
    }
}

struct BinCase
{
    const SpectrumGeometry* geo;
    double rate;
    int columns;
    int column;
    float low, high;
};

TEST (SpectrumGeometry, ColumnsAndTheirBinRanges)
{
    // Each column covers at least a semitone and 130 Hz either side of its frequency.
    const BinCase cases[] = {
        { &narrow, 44100.0, 271, 0, -5.1084f, 6.9660f },
        { &narrow, 44100.0, 271, 135, 23.3340f, 35.4084f },
        { &narrow, 44100.0, 271, 270, 876.6687f, 984.0274f },
        { &narrow, 96000.0, 271, 0, -2.3467f, 3.2000f },
        { &narrow, 96000.0, 271, 135, 10.7191f, 16.2657f },
        { &narrow, 96000.0, 271, 270, 402.7197f, 452.0376f },
        { &wide, 44100.0, 351, 1, -5.0899f, 6.9845f },
        { &wide, 44100.0, 351, 350, 865.2311f, 971.1890f },
        { &wide, 96000.0, 351, 175, 10.6307f, 16.1774f },
    };

    for (const auto& c : cases)
    {
        // Ranges are in bins of a 2048-point spectrum, bin = Hz × 2048 / rate. At 44.1 kHz, column
        // 0 (20 Hz) reaches from -110 to 150 Hz, so the 130 Hz rule wins and the low end falls
        // below bin 0. Column 270 (20 kHz) spans a semitone each way, 18877 to 21189 Hz, which is
        // bins 876.7 to 984.0.
        ASSERT_EQ (c.geo->numColumns(), c.columns);
        std::vector<BinRange> bins ((size_t) c.columns);
        computeColumnBins (*c.geo, c.rate, bins);
        EXPECT_NEAR (bins[(size_t) c.column].first, c.low, 2.0e-3f) << c.rate << " column " << c.column;
        EXPECT_NEAR (bins[(size_t) c.column].second, c.high, 2.0e-3f) << c.rate << " column " << c.column;
    }

    EXPECT_FLOAT_EQ (narrow.columnX (0), 8.0f);
    EXPECT_FLOAT_EQ (narrow.columnX (270), 818.0f);
    EXPECT_FLOAT_EQ (wide.columnX (350), 1058.0f);
}

// A zero, negative or NaN rate gives no bin size, so every range starts past the last bin, 1023,
// and columnLevel reads each column as the -66 dB floor.
TEST (SpectrumGeometry, UnusableRatesPutEveryColumnAboveTheSpectrum)
{
    for (double rate : { 0.0, -48000.0, std::nan ("") })
    {
        std::vector<BinRange> bins ((size_t) narrow.numColumns());
        computeColumnBins (narrow, rate, bins);
        for (const auto& b : bins)
            EXPECT_GT (b.first, 1023.0f);
    }
    // 384 kHz is far above the supported rates but still maps to bins.
    std::vector<BinRange> bins ((size_t) narrow.numColumns());
    computeColumnBins (narrow, 384000.0, bins);
    // The top column ends a semitone above 20 kHz: 21189 × 2048 / 384000 is about bin 113.
    EXPECT_NEAR (bins.back().second, 20000.0f * std::pow (2.0f, 1.0f / 12.0f) * 2048.0f / 384000.0f, 1.0e-2f);
}

// Below 1 kHz the text is whole hertz. From 1 kHz up to 10 kHz it always has one decimal, so 9999
// Hz becomes 10.0 kHz. From 10 kHz on, the decimal shows only when it is not zero: 15.5 kHz, but
// 10020 Hz gives 10 kHz.
TEST (SpectrumGeometry, EdgeTexts)
{
    const std::pair<float, const char*> cases[] = {
        { 850.0f, "850 Hz" },  { 4500.0f, "4.5 kHz" }, { 12000.0f, "12 kHz" },  { 999.4f, "999 Hz" },
        { 1000.0f, "1.0 kHz" }, { 3000.0f, "3.0 kHz" }, { 9999.0f, "10.0 kHz" }, { 10020.0f, "10 kHz" },
        { 15500.0f, "15.5 kHz" }, { 20000.0f, "20 kHz" }, { 11000.0f, "11 kHz" },
    };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ (formatEdgeFrequency (hz), juce::String (text)) << hz;
}

struct LayoutCase
{
    float frequency, bandTop, threshold;
    int fx, tx, ty;
    float frequencyLabelX, bandTopLabelX, thresholdLabelX;
    bool thresholdOnLeft;
};

// The lines sit at the rounded x of their values; 3 kHz is about 595.5 and becomes fx 596. The 62
// px frequency label is centred on fx (596 - 31 = 565), and the 50 px band-top label on tx (748 -
// 25 = 723). The 54 px threshold label goes 9 px right of the band-top line (757). Where that
// would leave the plot at 818, it goes 9 px left of the frequency line instead (596 - 63 = 533).
TEST (SpectrumGeometry, BandLayout)
{
    const LayoutCase cases[] = {
        { 3000.0f, 11000.0f, -12.0f, 596, 748, 75, 565.0f, 723.0f, 757.0f, false },   // the defaults
        { 3000.0f, 20000.0f, -12.0f, 596, 818, 75, 565.0f, 768.0f, 533.0f, true },    // label flips left
        { 12000.0f, 13800.0f, 0.0f, 758, 774, 43, 703.0f, 768.0f, 695.0f, true },     // labels kept apart
        { 8000.0f, 6000.0f, -30.0f, 711, 677, 124, 680.0f, 745.0f, 686.0f, false },   // host set them reversed
        { 2000.0f, 6000.0f, -30.0f, 548, 677, 124, 517.0f, 652.0f, 686.0f, false },
    };

    for (const auto& c : cases)
    {
        // A band-top label that would pass the plot's right edge is held at 818 - 50 = 768, and
        // the frequency label moves left to keep 3 px between them (768 - 3 - 62 = 703). In a
        // reversed band the band-top label goes 3 px right of the frequency label (680 + 62 + 3 =
        // 745).
        const auto layout = computeBandLayout (narrow, c.frequency, c.bandTop, c.threshold);
        SCOPED_TRACE (juce::String (c.frequency) + " " + juce::String (c.bandTop));
        EXPECT_EQ (layout.fx, c.fx);
        EXPECT_EQ (layout.tx, c.tx);
        EXPECT_EQ (layout.ty, c.ty);
        EXPECT_EQ (layout.frequencyLabel, juce::Rectangle<float> (c.frequencyLabelX, 17.0f, 62.0f, 19.0f));
        EXPECT_EQ (layout.bandTopLabel, juce::Rectangle<float> (c.bandTopLabelX, 17.0f, 50.0f, 19.0f));
        // Near 0 dB the threshold label keeps 3 px below the edge labels; the line stays at the threshold.
        const float labelY = juce::jmax ((float) c.ty - 8.5f, 39.0f);
        EXPECT_EQ (layout.thresholdLabel, juce::Rectangle<float> (c.thresholdLabelX, labelY, 54.0f, 18.0f));
        EXPECT_EQ (layout.thresholdLineY(), (float) c.ty + 0.5f);
        EXPECT_EQ (layout.thresholdLabelOnLeft, c.thresholdOnLeft);
        // Both handles are 10 by 18 px, centred on their lines, and end at 142, just above the
        // plot's bottom at 146.
        EXPECT_EQ (layout.frequencyHandle, juce::Rectangle<float> ((float) c.fx - 5.0f, 124.0f, 10.0f, 18.0f));
        EXPECT_EQ (layout.bandTopHandle, juce::Rectangle<float> ((float) c.tx - 5.0f, 124.0f, 10.0f, 18.0f));
        // The band-top label never overlaps the frequency label and stays on the panel.
        EXPECT_GE (layout.bandTopLabel.getX(), layout.frequencyLabel.getRight());
        EXPECT_LE (layout.bandTopLabel.getRight(), 850.0f);
        // The labels stay inside the plot, clear of the dB scale at its right.
        EXPECT_LE (layout.bandTopLabel.getRight(), narrow.right());
        EXPECT_LE (layout.thresholdLabel.getRight(), narrow.right());
    }

    // At the right edge both labels shift left together.
    const auto squeezed = computeBandLayout (SpectrumGeometry (200, 166), 20000.0f, 20000.0f, -12.0f);
    EXPECT_FLOAT_EQ (squeezed.bandTopLabel.getX(), 116.0f);
    EXPECT_FLOAT_EQ (squeezed.frequencyLabel.getX(), 51.0f);
}

struct ZoneCase
{
    const char* what;
    float frequency, bandTop, threshold;
    float x, y;
    int zone;
};

// The cases fix a precedence. A line catches points within about 6 px of it, a grown label can
// beat a nearby line, the frequency edge beats the band-top edge where both are near, and the band
// counts only between the lines of an ordered band; a reversed band has nothing between its lines.
TEST (SpectrumGeometry, HitZones)
{
    const ZoneCase cases[] = {
        { "frequency label", 3000, 11000, -12, 600, 26, frequencyZone },
        { "band-top label over its line", 3000, 11000, -12, 750, 26, bandTopZone },
        { "threshold label", 3000, 11000, -12, 780, 75, thresholdZone },
        { "threshold label grown by 3", 3000, 11000, -12, 755, 70, thresholdZone },
        { "frequency handle", 3000, 11000, -12, 598, 144, frequencyZone },
        { "band-top handle", 3000, 11000, -12, 745, 144, bandTopZone },
        { "near the frequency line", 3000, 11000, -12, 601, 100, frequencyZone },
        { "just past 6 px: the band", 3000, 11000, -12, 602, 100, bandZone },
        { "near the band-top line", 3000, 11000, -12, 742, 100, bandTopZone },
        { "inside the band", 3000, 11000, -12, 670, 100, bandZone },
        { "on the threshold line", 3000, 11000, -12, 670, 75, thresholdZone },
        { "6.6 px off the threshold line", 3000, 11000, -12, 670, 82, bandZone },
        { "left of the band", 3000, 11000, -12, 400, 100, noZone },
        { "right of the plot", 3000, 11000, -12, 830, 100, noZone },
        { "left margin", 3000, 11000, -12, 5, 100, noZone },
        { "above the plot", 3000, 11000, -12, 670, 5, noZone },
        { "left threshold label beats the frequency line", 3000, 20000, -12, 589.9f, 75, thresholdZone },
        { "frequency wins where both lines are near", 8000, 7500, -12, 707, 100, frequencyZone },
        { "shifted band-top label", 12000, 13800, 0, 793, 26, bandTopZone },
        { "frequency label grown by 2 first", 12000, 13800, 0, 766, 26, frequencyZone },
        { "reversed band: band-top label", 8000, 6000, -30, 770, 26, bandTopZone },
        { "reversed band: frequency label", 8000, 6000, -30, 700, 26, frequencyZone },
        { "reversed band: band-top handle", 8000, 6000, -30, 674, 130, bandTopZone },
        { "reversed band: frequency handle", 8000, 6000, -30, 712, 140, frequencyZone },
        { "reversed band: nothing between", 8000, 6000, -30, 694, 100, noZone },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bandZoneAt (narrow, c.frequency, c.bandTop, c.threshold, { c.x, c.y }), c.zone) << c.what;
}
} // namespace
