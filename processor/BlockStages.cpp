#include "processor/BlockStages.h"

#include "engine/DspMath.h"
#include "engine/InstructionPath.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TEMOLAN_BLOCK_SSE2 1
#endif

namespace temolan::block
{
namespace
{
#if TEMOLAN_BLOCK_SSE2
/** The largest of four lanes that hold no NaN, folded in halves: the block's last result waits on
    this fold, so two steps are better than four one after another. */
float largestLane (__m128 lanes) noexcept
{
    lanes = _mm_max_ps (lanes, _mm_shuffle_ps (lanes, lanes, _MM_SHUFFLE (1, 0, 3, 2)));
    lanes = _mm_max_ps (lanes, _mm_shuffle_ps (lanes, lanes, _MM_SHUFFLE (2, 3, 0, 1)));
    return _mm_cvtss_f32 (lanes);
}
#endif

#if defined(__GNUC__)
// Eight samples a vector, as wide as the engine writes them; the AVX builds run each as one.
using Lanes = float __attribute__ ((vector_size (32)));
using Bits = int32_t __attribute__ ((vector_size (32)));
using HalfLanes = float __attribute__ ((vector_size (16)));

// Vectors go by reference: this wide by value, they would change the calling convention
// between the builds.
TEMOLAN_INLINE_LOOP inline void load (Lanes& v, const float* source) noexcept
{
    std::memcpy (&v, source, sizeof (v));
}

TEMOLAN_INLINE_LOOP inline void store (float* destination, const Lanes& v) noexcept
{
    std::memcpy (destination, &v, sizeof (v));
}

// peak = |a| > peak ? |a| : peak, lane by lane: a NaN never takes the place of the running peak.
TEMOLAN_INLINE_LOOP inline void keepLargestMagnitude (Lanes& peak, const Lanes& a) noexcept
{
    const Lanes magnitude = (Lanes) ((Bits) a & 0x7fffffff);
    peak = magnitude > peak ? magnitude : peak;
}

/** The largest lane of each of two vectors that hold no NaN. The piece's result waits on this
    fold, so both vectors fold in halves side by side: three steps for the pair. */
TEMOLAN_INLINE_LOOP inline void largestOfEach (const Lanes& p, const Lanes& q, float& first, float& second) noexcept
{
    const Lanes low = __builtin_shufflevector (p, q, 0, 1, 2, 3, 8, 9, 10, 11);
    const Lanes high = __builtin_shufflevector (p, q, 4, 5, 6, 7, 12, 13, 14, 15);
    const Lanes quarters = high > low ? high : low;
    const HalfLanes front = __builtin_shufflevector (quarters, quarters, 0, 1, 4, 5);
    const HalfLanes back = __builtin_shufflevector (quarters, quarters, 2, 3, 6, 7);
    const HalfLanes pairs = back > front ? back : front;
    first = juce::jmax (pairs[0], pairs[1]);
    second = juce::jmax (pairs[2], pairs[3]);
}

/** Eight samples of one channel through the output stage; what was read stays in `in` and `dry`
    for the means. */
template <bool bypassed>
TEMOLAN_INLINE_LOOP inline void outputLanes (float* x, const float* aligned, float g, Lanes& in, Lanes& dry,
                                             Lanes& overPeak, Lanes& peak) noexcept
{
    load (in, x);
    load (dry, aligned);
    const Lanes w = in * g;
    keepLargestMagnitude (overPeak, w);
    store (x, bypassed ? dry : w);
    if constexpr (bypassed)
        keepLargestMagnitude (peak, dry);
}
#endif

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
#if defined(__GNUC__)
    constexpr float scale = channels == 2 ? 0.5f : 1.0f;
    float* const x0 = samples[0];
    float* const x1 = samples[channels - 1];
    const float* const a0 = aligned[0];
    const float* const a1 = aligned[channels - 1];
    // |w| is kept apart from the peak written only while bypassed: wet, the two are the same.
    Lanes overPeak0 {}, overPeak1 {}, peak0 {}, peak1 {};
    for (; i + 8 <= numSamples; i += 8)
    {
        Lanes in0, dry0;
        outputLanes<bypassed> (x0 + i, a0 + i, g, in0, dry0, overPeak0, peak0);
        if constexpr (channels == 2)
        {
            Lanes in1, dry1;
            outputLanes<bypassed> (x1 + i, a1 + i, g, in1, dry1, overPeak1, peak1);
            store (dryMean + i, ((0.0f + dry0) + dry1) * scale);
            store (outMean + i, ((0.0f + in0) + in1) * scale);
        }
        else
        {
            store (dryMean + i, (0.0f + dry0) * scale);
            store (outMean + i, (0.0f + in0) * scale);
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
#endif
    for (; i < numSamples; ++i)
        steadySample<channels, bypassed> (samples, aligned, i, g, dryMean, outMean, result);
    return result;
}
} // namespace

float magnitude (const float* samples, int numSamples) noexcept
{
    float peak = 0.0f;
    int i = 0;
#if TEMOLAN_BLOCK_SSE2
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 lanes = _mm_setzero_ps();
    for (; i + 4 <= numSamples; i += 4)
        lanes = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i), absMask), lanes); // a > peak ? a : peak
    peak = largestLane (lanes);
#endif
    for (; i < numSamples; ++i)
        peak = juce::jmax (peak, std::abs (samples[i]));
    return peak;
}

void replaceNonFinite (float* samples, int numSamples) noexcept
{
    int i = 0;
#if TEMOLAN_BLOCK_SSE2
    const __m128i exponent = _mm_set1_epi32 (0x7f800000);
    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128i bits = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (samples + i));
        const __m128i nonFinite = _mm_cmpeq_epi32 (_mm_and_si128 (bits, exponent), exponent);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (samples + i), _mm_andnot_si128 (nonFinite, bits));
    }
#endif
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
    #if defined(__GNUC__)
        // Both channels side by side, folded together at the end.
        Lanes peak0 {}, peak1 {};
        // Finite is |x| <= the largest float, a test in floating point as AVX without AVX2 has it; a
        // NaN fails it as an infinity does.
        const auto scrub = [] (float* x, Lanes& peak) TEMOLAN_INLINE_LOOP {
            Lanes v;
            load (v, x);
            const Bits finite = (Lanes) ((Bits) v & 0x7fffffff) <= std::numeric_limits<float>::max();
            const Lanes clean = (Lanes) ((Bits) v & finite);
            store (x, clean);
            keepLargestMagnitude (peak, clean);
        };
        for (; i + 8 <= numSamples; i += 8)
        {
            scrub (x0 + i, peak0);
            if (numChannels > 1)
                scrub (x1 + i, peak1);
        }
        largestOfEach (peak0, peak1, peaks[0], peaks[1]);
    #endif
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
OutputStretch steadyOutputWithMeans (float* const* samples, const float* const* aligned, int numChannels,
                                                        int numSamples, float g, bool bypassed, float* dryMean,
                                                        float* outMean) noexcept
{
    return temolan::dsp::onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        if (numChannels == 2)
            return bypassed ? steadyPiece<2, true> (samples, aligned, numSamples, g, dryMean, outMean)
                            : steadyPiece<2, false> (samples, aligned, numSamples, g, dryMean, outMean);
        return bypassed ? steadyPiece<1, true> (samples, aligned, numSamples, g, dryMean, outMean)
                        : steadyPiece<1, false> (samples, aligned, numSamples, g, dryMean, outMean);
    });
}
} // namespace temolan::block
