/*
 * Turns per-bin dB spectra into one level per display column, and then into JUCE paths.
 * computeColumnBins gives each column a fractional bin range when the sample rate changes.
 * rebuildCurve fills a work list with columnLevel for each column, smooths it, and copies it into
 * the caller's curve only when some audible column moved. makeCurvePath and makeRemovedAreaPath
 * then trace those curves in plot coordinates into the caller's paths. The vectors belong to the
 * caller, and each loop stops at the shorter of the lists it pairs.
 */
#include "ui/editor/SpectrumCurves.h"

#include <cmath>

namespace temolan
{
namespace
{
// A spectrum is read from another object that may hold anything: NaN counts as silence,
// infinities as the ends of the scale, so every later sum stays finite.
float readDb (const float* spectrumDb, int bin) noexcept
{
    // bin must lie in 0 .. spectrumBins - 1; columnLevel only passes indices clamped to lastBin.
    const float v = spectrumDb[bin];
    if (std::isnan (v))
        return silentCurveDb;
    // +inf becomes 1000 and -inf becomes silentCurveDb, so a later interpolation or penalty cannot
    // produce inf - inf.
    return juce::jlimit (silentCurveDb, 1000.0f, v);
}

float curvePointY (const SpectrumGeometry& geometry, float db) noexcept
{
    return juce::jmin (geometry.dbToY (db), geometry.bottom());
}
} // namespace

void computeColumnBins (const SpectrumGeometry& geometry, double sampleRate, std::vector<BinRange>& bins)
{
    const int n = (int) bins.size();
    // With a zero, negative or non-finite rate no column can be mapped, so every range is parked
    // above the spectrum below.
    const bool usable = std::isfinite (sampleRate) && sampleRate > 0.0;
    const double binsPerHz = usable ? 2048.0 / sampleRate : 0.0;
    const double semitone = std::pow (2.0, 1.0 / 12.0);

    for (int i = 0; i < n; ++i)
    {
        if (! usable)
        {
            // Both ends at twice spectrumBins lie above lastBin, so columnLevel returns
            // emptyColumnDb for these columns.
            bins[(size_t) i] = { (float) spectrumBins * 2.0f, (float) spectrumBins * 2.0f };
            continue;
        }
        const double f = geometry.columnFrequency (i);
        // The wider span wins on each side. At 1000 Hz the range is 870 .. 1130 Hz, since 130 Hz
        // beats the semitone's 944 / 1060 Hz; at 5000 Hz it is about 4719 .. 5297 Hz. At 48 kHz,
        // 870 .. 1130 Hz becomes bins 37.1 .. 48.2.
        const double low = juce::jmin (f - 130.0, f / semitone) * binsPerHz;
        const double high = juce::jmax (f + 130.0, f * semitone) * binsPerHz;
        bins[(size_t) i] = { (float) low, (float) high };
    }
}

float columnLevel (const float* spectrumDb, BinRange bins) noexcept
{
    const auto [low, high] = bins;
    const int lastBin = spectrumBins - 1;

    // Written as a negation, so a NaN low end also takes this branch.
    if (! (low <= (float) lastBin))
        return emptyColumnDb;

    // Bin 0 is never a loudest-bin candidate; only the interpolation below can read it.
    const int first = juce::jmax ((int) std::ceil (low), 1);
    const int last = juce::jmin ((int) std::floor (high), lastBin);
    const float centre = (low + high) * 0.5f;
    float value = silentCurveDb;

    // The range holds no whole bin, e.g. 3.2 .. 3.8: first 4 > last 3, so the level is
    // interpolated at the centre 3.5, halfway between bins 3 and 4.
    if (last < first)
    {
        const float at = juce::jlimit (0.0f, (float) lastBin, centre);
        const int k = (int) at;
        const float frac = at - (float) k;
        const float a = readDb (spectrumDb, k);
        const float b = readDb (spectrumDb, juce::jmin (k + 1, lastBin));
        value = a + (b - a) * frac;
    }
    else
    {
        // At least one bin, so a narrow range cannot make the penalty explode. For 37.1 .. 48.2
        // (centre 42.7, half 5.5), bin 38 is 4.7 bins off centre and loses about 7.6 dB.
        const float half = juce::jmax ((high - low) * 0.5f, 1.0f);
        for (int k = first; k <= last; ++k)
            value = juce::jmax (value, readDb (spectrumDb, k) - std::abs ((float) k - centre) * 9.0f / half);
    }

    return juce::jlimit (emptyColumnDb, 6.0f, value);
}

void smoothColumns (std::vector<float>& levels) noexcept
{
    const size_t n = levels.size();
    if (n < 3)
        return;

    for (int pass = 0; pass < 4; ++pass)
    {
        // levels[i - 1] is already overwritten in this pass, so its unsmoothed value is carried in
        // previous; the right neighbour is still unsmoothed, making each pass a simultaneous
        // filter.
        float previous = levels[0];
        for (size_t i = 1; i + 1 < n; ++i)
        {
            const float current = levels[i];
            levels[i] = 0.25f * previous + 0.5f * current + 0.25f * levels[i + 1];
            previous = current;
        }
    }
}

bool takeCurveIfMoved (const std::vector<float>& work, std::vector<float>& curve) noexcept
{
    bool moved = false;
    for (size_t i = 0; i < work.size() && i < curve.size() && ! moved; ++i)
        moved = std::abs (work[i] - curve[i]) > 0.2f && (work[i] > -60.0f || curve[i] > -60.0f);

    if (moved)
        std::copy (work.begin(), work.begin() + (std::ptrdiff_t) juce::jmin (work.size(), curve.size()), curve.begin());
    return moved;
}

bool rebuildCurve (const float* spectrumDb, const std::vector<BinRange>& bins,
                   std::vector<float>& work, std::vector<float>& curve) noexcept
{
    // spectrumDb must hold spectrumBins values; work entries beyond bins.size() keep their old
    // values.
    for (size_t i = 0; i < work.size() && i < bins.size(); ++i)
        work[i] = columnLevel (spectrumDb, bins[i]);
    smoothColumns (work);
    return takeCurveIfMoved (work, curve);
}

void makeCurvePath (const SpectrumGeometry& geometry, const std::vector<float>& curve, bool closed, juce::Path& path)
{
    path.clear();
    if (curve.empty())
        return;
    path.preallocateSpace ((int) curve.size() * 3 + 12);

    path.startNewSubPath (geometry.columnX (0), curvePointY (geometry, curve[0]));
    for (size_t i = 1; i < curve.size(); ++i)
        path.lineTo (geometry.columnX ((int) i), curvePointY (geometry, curve[i]));

    if (closed)
    {
        // columnX clamps the last column to right(), so the closing edge drops straight down from
        // it and returns along the bottom to the left edge.
        path.lineTo (geometry.right(), geometry.bottom());
        path.lineTo (SpectrumGeometry::left, geometry.bottom());
        path.closeSubPath();
    }
}

void makeRemovedAreaPath (const SpectrumGeometry& geometry, const std::vector<float>& input,
                          const std::vector<float>& output, juce::Path& path)
{
    path.clear();
    const int n = (int) juce::jmin (input.size(), output.size());
    path.preallocateSpace (n * 6 + 12);
    int segmentStart = -1;

    auto closeSegment = [&] (int end)
    {
        // Each run closes back along the output curve from its last column to its first. For
        // removed columns 3, 4 and 5, the outline runs along input at 3, 4, 5, then, at column 6,
        // back along output at 5, 4, 3.
        for (int j = end - 1; j >= segmentStart; --j)
            path.lineTo (geometry.columnX (j), curvePointY (geometry, output[(size_t) j]));
        path.closeSubPath();
        segmentStart = -1;
    };

    for (int i = 0; i < n; ++i)
    {
        const float in = input[(size_t) i];
        const bool removed = isRemovedColumn (in, output[(size_t) i]);

        if (removed && segmentStart < 0)
        {
            segmentStart = i;
            path.startNewSubPath (geometry.columnX (i), curvePointY (geometry, in));
        }
        else if (removed)
        {
            path.lineTo (geometry.columnX (i), curvePointY (geometry, in));
        }
        else if (segmentStart >= 0)
        {
            closeSegment (i);
        }
    }
    // A run that reaches the last column is closed here.
    if (segmentStart >= 0)
        closeSegment (n);
}
juce::Path makeCurvePath (const SpectrumGeometry& geometry, const std::vector<float>& curve, bool closed)
{
    juce::Path path;
    makeCurvePath (geometry, curve, closed, path);
    return path;
}

juce::Path makeRemovedAreaPath (const SpectrumGeometry& geometry, const std::vector<float>& input,
                                const std::vector<float>& output)
{
    juce::Path path;
    makeRemovedAreaPath (geometry, input, output, path);
    return path;
}
} // namespace temolan
