/*
 * Maps frequencies, dB levels and threshold values to pixel positions in the spectrum plot and
 * back. It also places the band's labels and handles from its parameter values, and finds what a
 * mouse position grabs. SpectrumGeometry is a plain value rebuilt from the component size, and
 * computeBandLayout places the labels from it. bandZoneAt recomputes that layout on each call,
 * then tests the position in a fixed order. formatEdgeFrequency gives the edge labels their text.
 */
#include "ui/editor/SpectrumGeometry.h"

#include <cmath>

namespace temolan
{
namespace
{
// Natural log of 20000 / 20, the three decades the frequency axis spans.
const float logRange = std::log (1000.0f);

float clampFinite (float value, float low, float high) noexcept
{
    // A non-finite coordinate must not reach a path: NaN goes to the low end.
    if (std::isnan (value))
        return low;
    // Infinities are caught by the clamp itself.
    return juce::jlimit (low, high, value);
}
} // namespace

// Margins of 42 and 32 px around the plot: a 600 x 300 component gets a 558 x 268 plot.
SpectrumGeometry::SpectrumGeometry (int w, int h)
    : width (w), height (h),
      plotW ((float) juce::jmax (w - 42, 10)),
      plotH ((float) juce::jmax (h - 32, 10))
{
}

float SpectrumGeometry::freqToX (float hz) const noexcept
{
    // Logarithmic: 20 Hz gives left, 20 kHz gives right(), and about 632 Hz (20 Hz times the
    // square root of 1000) lands halfway.
    return left + plotW * std::log (clampFinite (hz, 20.0f, 20000.0f) / 20.0f) / logRange;
}

float SpectrumGeometry::xToFreq (float x) const noexcept
{
    return 20.0f * std::pow (1000.0f, clampFinite ((x - left) / plotW, 0.0f, 1.0f));
}

float SpectrumGeometry::dbToY (float db) const noexcept
{
    // 0 dB at top, -60 dB at bottom(); louder levels stick to the top, quieter ones to the bottom.
    return top + plotH * clampFinite (db / -60.0f, 0.0f, 1.0f);
}

float SpectrumGeometry::thresholdToY (float threshold) const noexcept
{
    // Threshold -20 gives level -38 dB, 38/60 of the plot height below the top. yToThreshold
    // inverts this without clamping.
    return top + plotH * clampFinite ((1.2f * threshold - 14.0f) / -60.0f, 0.0f, 1.0f);
}

float SpectrumGeometry::yToThreshold (float y) const noexcept
{
    return ((y - top) * -60.0f / plotH + 14.0f) / 1.2f;
}

int SpectrumGeometry::numColumns() const noexcept
{
    // A 558 px plot gets 187 columns, the last at x 566, which is exactly right().
    return 1 + (int) (plotW / 3.0f);
}

float SpectrumGeometry::columnX (int column) const noexcept
{
    return juce::jmin (left + 3.0f * (float) column, right());
}

float SpectrumGeometry::columnFrequency (int column) const noexcept
{
    // The same mapping as xToFreq at the column's unclamped x.
    return 20.0f * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, 3.0f * (float) column / plotW));
}

BandLayout computeBandLayout (const SpectrumGeometry& geometry, float frequency, float bandTop, float threshold)
{
    BandLayout layout;
    layout.fx = juce::roundToInt (geometry.freqToX (frequency));
    layout.tx = juce::roundToInt (geometry.freqToX (bandTop));
    layout.ty = juce::roundToInt (geometry.thresholdToY (threshold));
    // The labels stay inside the plot, clear of the dB scale at its right.
    const int o = juce::roundToInt (geometry.right());
    const int fx = layout.fx, tx = layout.tx;

    // The 62 px label starts 31 px left of its edge. It is kept at least 8 px from the left and 62
    // px from o.
    int frequencyX = fx - 31 < 8 ? 8 : juce::jmin (o - 62, fx - 31);
    int bandTopX = tx - 25 < 8 ? 8 : juce::jmin (o - 50, tx - 25);

    // The two labels never overlap: the band-top label keeps to the right of the
    // frequency label, and both shift left together at the right edge.
    if (bandTopX < frequencyX + 65)
    {
        // 65 is the 62 px frequency label plus a 3 px gap.
        bandTopX = frequencyX + 65;
        if (bandTopX + 50 > o)
        {
            // Example: o 566, fx 540, tx 560 give 504 and 516, which collide. The pushed 569 + 50
            // passes 566, so the labels become 451 and 516.
            bandTopX = o - 50;
            frequencyX = o - 115;
        }
    }

    layout.frequencyLabel = { (float) frequencyX, 17.0f, 62.0f, 19.0f };
    layout.bandTopLabel = { (float) bandTopX, 17.0f, 50.0f, 19.0f };
    layout.frequencyHandle = { (float) fx - 5.0f, geometry.plotH - 10.0f, 10.0f, 18.0f };
    layout.bandTopHandle = { (float) tx - 5.0f, geometry.plotH - 10.0f, 10.0f, 18.0f };

    // Near 0 dB the threshold label would touch the edge labels: it stops 3 px below them, and
    // its pointer still marks the threshold.
    const float labelY = juce::jmax ((float) layout.ty - 8.5f, layout.bandTopLabel.getBottom() + 3.0f);
    // 63 px is the 9 px offset plus the 54 px label; with less room right of tx, the label goes
    // left of fx.
    layout.thresholdLabelOnLeft = o < tx + 63;
    layout.thresholdLabel = layout.thresholdLabelOnLeft ? juce::Rectangle<float> ((float) fx - 63.0f, labelY, 54.0f, 18.0f)
                                                        : juce::Rectangle<float> ((float) tx + 9.0f, labelY, 54.0f, 18.0f);
    return layout;
}

int bandZoneAt (const SpectrumGeometry& geometry, float frequency, float bandTop, float threshold,
                juce::Point<float> position)
{
    const auto layout = computeBandLayout (geometry, frequency, bandTop, threshold);

    if (layout.thresholdLabel.expanded (3.0f).contains (position))
        return thresholdZone;
    if (layout.frequencyLabel.expanded (2.0f).contains (position) || layout.frequencyHandle.expanded (4.0f).contains (position))
        return frequencyZone;
    if (layout.bandTopLabel.expanded (2.0f).contains (position) || layout.bandTopHandle.expanded (4.0f).contains (position))
        return bandTopZone;
    // Outside the plot, widened by 4 px above and below, the lines and band grab nothing.
    if (! juce::Rectangle<float> (8.0f, 8.0f, geometry.plotW, geometry.plotH + 8.0f).contains (position))
        return noZone;

    const float fxf = geometry.freqToX (frequency);
    const float txf = geometry.freqToX (bandTop);
    const float x = position.x;

    // Frequency is tested first, so where both lines lie within 6 px, the frequency edge wins.
    if (std::abs (x - fxf) <= 6.0f)
        return frequencyZone;
    if (std::abs (x - txf) <= 6.0f)
        return bandTopZone;
    // Strictly between the edges; a band with bandTop left of frequency has no interior.
    if (! (fxf < x && x < txf))
        return noZone;
    if (std::abs (position.y - geometry.thresholdToY (threshold)) <= 6.0f)
        return thresholdZone;
    return bandZone;
}

juce::String formatEdgeFrequency (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";

    const float k = hz / 1000.0f;
    // 4500 Hz gives "4.5 kHz"; 12000 Hz and 10040 Hz give "12 kHz" and "10 kHz", because
    // near-whole values from 10 kHz up drop the decimal.
    if (k >= 10.0f && std::abs (k - std::round (k)) < 0.05f)
        return juce::String (juce::roundToInt (k)) + " kHz";
    return juce::String (k, 1) + " kHz";
}
} // namespace temolan
