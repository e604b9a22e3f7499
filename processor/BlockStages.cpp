#include "processor/BlockStages.h"

#include "engine/DspMath.h"
#include "engine/InstructionPath.h"
#include "engine/Lanes.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace temolan::block
{
namespace
{
using Four = temolan::dsp::Lanes<float, 4>;
// Eight samples a vector, as wide as the engine writes them; the AVX builds run each as one.
using Eight = temolan::dsp::Lanes<float, 8>;

/** The largest of four lanes that hold no NaN, folded in halves: the block's last result waits on
    this fold, so two steps are better than four one after another. */
float largestLane (Four lanes) noexcept
{
    lanes = greaterOf (lanes, Four { __builtin_shufflevector (lanes.v, lanes.v, 2, 3, 0, 1) });
    lanes = greaterOf (lanes, Four { __builtin_shufflevector (lanes.v, lanes.v, 1, 0, 3, 2) });
    return lanes[0];
}

// Vectors go by reference: this wide by value, they would change the calling convention
// between the builds.

// peak = |a| > peak ? |a| : peak, lane by lane: a NaN never takes the place of the running peak.
TEMOLAN_INLINE_LOOP inline void keepLargestMagnitude (Eight& peak, const Eight& a) noexcept
{
    peak = greaterOf (magnitudeOf (a), peak);
}

/** The largest lane of each of two vectors that hold no NaN. The piece's result waits on this
    fold, so both vectors fold in halves side by side: three steps for the pair. */
TEMOLAN_INLINE_LOOP inline void largestOfEach (const Eight& p, const Eight& q, float& first, float& second) noexcept
{
    const Eight low { __builtin_shufflevector (p.v, q.v, 0, 1, 2, 3, 8, 9, 10, 11) };
    const Eight high { __builtin_shufflevector (p.v, q.v, 4, 5, 6, 7, 12, 13, 14, 15) };
    const Eight quarters = greaterOf (high, low);
    const Four front { __builtin_shufflevector (quarters.v, quarters.v, 0, 1, 4, 5) };
    const Four back { __builtin_shufflevector (quarters.v, quarters.v, 2, 3, 6, 7) };
    const Four pairs = greaterOf (back, front);
    first = juce::jmax (pairs[0], pairs[1]);
    second = juce::jmax (pairs[2], pairs[3]);
}

/** Eight samples of one channel through the output stage; what was read stays in `in` and `dry`
    for the means. */
template <bool bypassed>
TEMOLAN_INLINE_LOOP inline void outputLanes (float* x, const float* aligned, float g, Eight& in, Eight& dry,
                                             Eight& overPeak, Eight& peak) noexcept
{
    in = Eight::load (x);
    dry = Eight::load (aligned);
    const Eight w = in * g;
    keepLargestMagnitude (overPeak, w);
    (bypassed ? dry : w).store (x);
    if constexpr (bypassed)
        keepLargestMagnitude (peak, dry);
}

/** One sample of every channel through the output stage and into the means. The sums start at 0
    as in the general form: 0 + -0 is +0, which a plain a + b is not. */
template <int channels, bool bypassed>
TEMOLAN_INLINE_LOOP inline void steadySample (float* const* samples, const float* const* aligned, int i, float g,
                                              float* dryMean, float* outMean, OutputStretch& result) noexcept
{
    constexpr float scale = channels == 2 ? 0.5f : 1.0f;
    float drySum = 0.0f, outSum = 0.0f;
    for (int c = 0; c < channels; ++c)
    {
        const float in = samples[c][i];
        const float a = aligned[c][i];
        drySum += a;
        outSum += in;
        const float w = in * g;
        result.clipped = result.clipped || std::abs (w) > 1.0f;
        const float out = bypassed ? a : w;
        samples[c][i] = out;
        result.peak[c] = juce::jmax (result.peak[c], std::abs (out));
    }
    dryMean[i] = drySum * scale;
    outMean[i] = outSum * scale;
}

template <int channels, bool bypassed>
TEMOLAN_INLINE_LOOP inline OutputStretch steadyPiece (float* const* samples, const float* const* aligned, int numSamples,
                                                      float g, float* dryMean, float* outMean) noexcept
{
    OutputStretch result;
    int i = 0;
    constexpr float scale = channels == 2 ? 0.5f : 1.0f;
    float* const x0 = samples[0];
    float* const x1 = samples[channels - 1];
    const float* const a0 = aligned[0];
    const float* const a1 = aligned[channels - 1];
    // |w| is kept apart from the peak written only while bypassed: wet, the two are the same.
    Eight overPeak0 {}, overPeak1 {}, peak0 {}, peak1 {};
    for (; i + 8 <= numSamples; i += 8)
    {
        Eight in0, dry0;
        outputLanes<bypassed> (x0 + i, a0 + i, g, in0, dry0, overPeak0, peak0);
        if constexpr (channels == 2)
        {
            Eight in1, dry1;
            outputLanes<bypassed> (x1 + i, a1 + i, g, in1, dry1, overPeak1, peak1);
            (((0.0f + dry0) + dry1) * scale).store (dryMean + i);
            (((0.0f + in0) + in1) * scale).store (outMean + i);
        }
        else
        {
            ((0.0f + dry0) * scale).store (dryMean + i);
            ((0.0f + in0) * scale).store (outMean + i);
        }
    }

    float over[2];
    largestOfEach (overPeak0, overPeak1, over[0], over[1]);
    // Any |w| over 1 is the largest |w| over 1.
    result.clipped = over[0] > 1.0f || over[1] > 1.0f;
    if constexpr (bypassed)
    {
        largestOfEach (peak0, peak1, result.peak[0], result.peak[1]);
    }
    else
    {
        result.peak[0] = over[0];
        result.peak[1] = over[1];
    }
    for (; i < numSamples; ++i)
        steadySample<channels, bypassed> (samples, aligned, i, g, dryMean, outMean, result);
    return result;
}
} // namespace

float magnitude (const float* samples, int numSamples) noexcept
{
    int i = 0;
    Four lanes {};
    for (; i + 4 <= numSamples; i += 4)
        lanes = greaterOf (magnitudeOf (Four::load (samples + i)), lanes); // a > peak ? a : peak
    float peak = largestLane (lanes);
    for (; i < numSamples; ++i)
        peak = juce::jmax (peak, std::abs (samples[i]));
    return peak;
}

void replaceNonFinite (float* samples, int numSamples) noexcept
{
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const Four::Bits bits = (Four::Bits) Four::load (samples + i).v;
        const Four::Bits nonFinite = (bits & 0x7f800000) == 0x7f800000;
        Four { (Four::Vector) (bits & ~nonFinite) }.store (samples + i);
    }
    for (; i < numSamples; ++i)
        if (temolan::dsp::isNonFinite (samples[i]))
            samples[i] = 0.0f;
}

void scrubAndMeasure (float* const* channels, int numChannels, int numSamples, float* peaks) noexcept
{
    temolan::dsp::onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        float* const x0 = channels[0];
        float* const x1 = channels[numChannels > 1 ? 1 : 0];
        peaks[0] = peaks[1] = 0.0f;
        int i = 0;
        // Both channels side by side, folded together at the end.
        Eight peak0 {}, peak1 {};
        // Finite is |x| <= the largest float, a test in floating point; a NaN fails it as an
        // infinity does.
        const auto scrub = [] (float* x, Eight& peak) TEMOLAN_INLINE_LOOP {
            const Eight v = Eight::load (x);
            const Eight::Bits finite = magnitudeOf (v).v <= std::numeric_limits<float>::max();
            const Eight clean { (Eight::Vector) ((Eight::Bits) v.v & finite) };
            clean.store (x);
            keepLargestMagnitude (peak, clean);
        };
        for (; i + 8 <= numSamples; i += 8)
        {
            scrub (x0 + i, peak0);
            if (numChannels > 1)
                scrub (x1 + i, peak1);
        }
        largestOfEach (peak0, peak1, peaks[0], peaks[1]);
        // The few samples past the last group of eight, in place rather than through more calls.
        for (int c = 0; c < juce::jmin (numChannels, 2); ++c)
        {
            float* const x = channels[c];
            for (int j = i; j < numSamples; ++j)
            {
                if (temolan::dsp::isNonFinite (x[j]))
                    x[j] = 0.0f;
                peaks[c] = juce::jmax (peaks[c], std::abs (x[j]));
            }
        }
    });
}

void takeMeans (const float* const* output, const float* const* aligned, int numChannels, int numSamples,
                float* dryMean, float* outMean) noexcept
{
    const float scale = numChannels == 2 ? 0.5f : 1.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        float drySum = 0.0f, outSum = 0.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            drySum += aligned[c][i];
            outSum += output[c][i];
        }
        dryMean[i] = drySum * scale;
        outMean[i] = outSum * scale;
    }
}

// Built for AVX and AVX-512 beside the plain build: it reads the samples the engine has only just
// written, in vectors as wide as the engine wrote them.
void steadyOutputWithMeansInto (float* const* samples, const float* const* aligned, int numChannels, int numSamples,
                                float g, bool bypassed, float* dryMean, float* outMean, OutputStretch& run) noexcept
{
    OutputStretch* const into = &run;
    temolan::dsp::onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        const OutputStretch piece = numChannels == 2
                                        ? (bypassed ? steadyPiece<2, true> (samples, aligned, numSamples, g, dryMean, outMean)
                                                    : steadyPiece<2, false> (samples, aligned, numSamples, g, dryMean, outMean))
                                        : (bypassed ? steadyPiece<1, true> (samples, aligned, numSamples, g, dryMean, outMean)
                                                    : steadyPiece<1, false> (samples, aligned, numSamples, g, dryMean, outMean));
        into->clipped = into->clipped || piece.clipped;
        for (int c = 0; c < juce::jmin (numChannels, 2); ++c)
            into->peak[c] = juce::jmax (into->peak[c], piece.peak[c]);
    });
}
} // namespace temolan::block
