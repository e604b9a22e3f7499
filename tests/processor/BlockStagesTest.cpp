#include "processor/BlockStages.h"

#include "support/InstructionPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace temolan::block;

/** The steady output stage over one stretch on its own: its figures alone. */
OutputStretch steadyOutputWithMeans (float* const* samples, const float* const* aligned, int numChannels,
                                     int numSamples, float g, bool bypassed, float* dryMean, float* outMean) noexcept
{
    OutputStretch stretch;
    steadyOutputWithMeansInto (samples, aligned, numChannels, numSamples, g, bypassed, dryMean, outMean, stretch);
    return stretch;
}

uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof (b));
    return b;
}

/** The output stage and the means one sample at a time, as the processor's general path writes them. */
struct PlainStage
{
    std::vector<float> out[2], dryMean, outMean;
    OutputStretch stretch;
};

PlainStage plainStage (const std::vector<float> (&in)[2], const std::vector<float> (&aligned)[2], int channels, int n,
                       float g, bool bypassed)
{
    PlainStage r;
    r.out[0] = in[0];
    r.out[1] = in[1];
    r.dryMean.assign ((size_t) n, 0.0f);
    r.outMean.assign ((size_t) n, 0.0f);
    const float scale = 1.0f / (float) channels;
    for (int i = 0; i < n; ++i)
    {
        float drySum = 0.0f, outSum = 0.0f;
        for (int c = 0; c < channels; ++c)
        {
            const float x = in[c][(size_t) i], a = aligned[c][(size_t) i];
            drySum += a;
            outSum += x;
            const float w = x * g;
            r.stretch.clipped = r.stretch.clipped || std::abs (w) > 1.0f;
            const float out = bypassed ? a : w;
            r.out[c][(size_t) i] = out;
            r.stretch.peak[c] = std::max (r.stretch.peak[c], std::abs (out));
        }
        r.dryMean[(size_t) i] = drySum * scale;
        r.outMean[(size_t) i] = outSum * scale;
    }
    return r;
}

/** Noise with signed zeros, numbers too small to be normal, and each lane position taking the peak in turn. */
std::vector<float> testSignal (int n, uint32_t seed, float level)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-level, level);
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        x[(size_t) i] = noise (random);
        if (i % 11 == 3)
            x[(size_t) i] = -0.0f;
        if (i % 13 == 5)
            x[(size_t) i] = -1.0e-40f;
    }
    if (n > 0)
        x[(size_t) (seed % (uint32_t) n)] = -level * 1.5f; // the peak, in a lane that moves with the seed
    return x;
}

/** The figures, the output and the means of a run of the steady stage against the plain form, bit for bit. */
void expectThePlainStage (const PlainStage& expected, const OutputStretch& got, const std::vector<float> (&work)[2],
                          const std::vector<float>& dryMean, const std::vector<float>& outMean, int channels, int n)
{
    EXPECT_EQ (got.clipped, expected.stretch.clipped);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (bitsOf (got.peak[c]), bitsOf (expected.stretch.peak[c])) << "channel " << c;
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < channels; ++c)
            ASSERT_EQ (bitsOf (work[c][(size_t) i]), bitsOf (expected.out[c][(size_t) i])) << c << " at " << i;
        ASSERT_EQ (bitsOf (dryMean[(size_t) i]), bitsOf (expected.dryMean[(size_t) i])) << i;
        ASSERT_EQ (bitsOf (outMean[(size_t) i]), bitsOf (expected.outMean[(size_t) i])) << i;
    }
}

std::string caseName (int channels, bool bypassed, int n, float g)
{
    return std::to_string (channels) + " channel(s), " + (bypassed ? "bypassed" : "wet") + ", " + std::to_string (n)
           + " samples, gain " + std::to_string (g);
}

TEST (BlockStages, SteadyOutputWithMeansIsThePlainFormBitForBit)
{
    // Every build of the stages, each one forced in turn.
    temolan::test::forEachInstructionPath ([&] (temolan::dsp::InstructionPath) {
        for (const int channels : { 1, 2 })
            for (const bool bypassed : { false, true })
                for (const int n : { 0, 1, 7, 8, 9, 15, 16, 31, 32, 33, 37, 64, 250, 1024 })
                    for (const float g : { 1.0f, 0.251f, 3.98f })
                    {
                        SCOPED_TRACE (caseName (channels, bypassed, n, g));
                        const uint32_t seed = (uint32_t) (n * 7 + channels);
                        const std::vector<float> in[2] = { testSignal (n, seed, 0.3f), testSignal (n, seed + 1, 0.2f) };
                        const std::vector<float> aligned[2] = { testSignal (n, seed + 2, 0.6f), testSignal (n, seed + 3, 0.5f) };
                        const PlainStage expected = plainStage (in, aligned, channels, n, g, bypassed);

                        std::vector<float> work[2] = { in[0], in[1] };
                        std::vector<float> dryMean ((size_t) n + 1, 7.0f), outMean ((size_t) n + 1, 7.0f);
                        float* samples[2] = { work[0].data(), work[1].data() };
                        const float* alignedPointers[2] = { aligned[0].data(), aligned[1].data() };
                        const OutputStretch got = steadyOutputWithMeans (samples, alignedPointers, channels, n, g, bypassed,
                                                                         dryMean.data(), outMean.data());

                        expectThePlainStage (expected, got, work, dryMean, outMean, channels, n);
                        // Nothing past the piece is written.
                        EXPECT_EQ (dryMean[(size_t) n], 7.0f);
                        EXPECT_EQ (outMean[(size_t) n], 7.0f);
                        if (channels == 1)
                        {
                            EXPECT_EQ (work[1], in[1]);
                        }
                    }
    });
}

TEST (BlockStages, StretchesGatherTheFiguresOfTheWholeRun)
{
    // A block's pieces, each its own stretch of the steady output stage, gather the clip flag and
    // the peaks in one place: the flag of an early stretch stays set and the largest peak stays
    // wherever it fell, so the run reads as the whole run taken at once.
    temolan::test::forEachInstructionPath ([&] (temolan::dsp::InstructionPath) {
        const std::vector<std::vector<int>> cuts = { { 32, 32, 32 }, { 7, 25, 40, 24 }, { 1, 95 }, { 64, 1, 31 } };
        for (const int channels : { 1, 2 })
            for (const bool bypassed : { false, true })
                for (const auto& stretches : cuts)
                {
                    SCOPED_TRACE (caseName (channels, bypassed, 96, 2.0f) + ", first stretch " + std::to_string (stretches[0]));
                    constexpr int n = 96;
                    std::vector<float> in[2] = { testSignal (n, 11, 0.3f), testSignal (n, 12, 0.2f) };
                    std::vector<float> aligned[2] = { testSignal (n, 13, 0.6f), testSignal (n, 14, 0.5f) };
                    // Only the first sample goes over 1 once gained, and it and the first aligned
                    // samples are the run's peaks: later stretches must not take them back.
                    for (int c = 0; c < 2; ++c)
                    {
                        in[c][0] = c == 0 ? 0.75f : -0.625f;
                        aligned[c][0] = c == 0 ? -0.96875f : 0.9375f;
                    }
                    const PlainStage expected = plainStage (in, aligned, channels, n, 2.0f, bypassed);

                    std::vector<float> work[2] = { in[0], in[1] };
                    std::vector<float> dryMean ((size_t) n), outMean ((size_t) n);
                    OutputStretch run;
                    int at = 0;
                    for (const int length : stretches)
                    {
                        float* samples[2] = { work[0].data() + at, work[1].data() + at };
                        const float* alignedPointers[2] = { aligned[0].data() + at, aligned[1].data() + at };
                        steadyOutputWithMeansInto (samples, alignedPointers, channels, length, 2.0f, bypassed,
                                                   dryMean.data() + at, outMean.data() + at, run);
                        at += length;
                    }
                    ASSERT_EQ (at, n);

                    EXPECT_TRUE (run.clipped);
                    expectThePlainStage (expected, run, work, dryMean, outMean, channels, n);
                }
    });
}

TEST (BlockStages, ClipIsAnyGainedSampleOverOneWhereverItFalls)
{
    // One sample goes over, at every position of a piece that has a vector part and a tail; a
    // magnitude of exactly 1 does not clip. While bypassed the output is the input, yet the
    // processed signal still decides the clip.
    constexpr int n = 19;
    for (const bool bypassed : { false, true })
        for (int channel = 0; channel < 2; ++channel)
            for (int at = 0; at < n; ++at)
                for (const float over : { 1.0f, 1.0001f, -2.0f })
                {
                    std::vector<float> in[2] = { std::vector<float> (n, 0.5f), std::vector<float> (n, -0.5f) };
                    const std::vector<float> aligned[2] = { std::vector<float> (n, 0.25f), std::vector<float> (n, 0.125f) };
                    in[channel][(size_t) at] = over;
                    float* samples[2] = { in[0].data(), in[1].data() };
                    const float* alignedPointers[2] = { aligned[0].data(), aligned[1].data() };
                    float dryMean[n], outMean[n];
                    const auto got = steadyOutputWithMeans (samples, alignedPointers, 2, n, 1.0f, bypassed, dryMean, outMean);
                    EXPECT_EQ (got.clipped, std::abs (over) > 1.0f) << channel << " at " << at << " with " << over;
                    EXPECT_EQ (got.peak[channel], bypassed ? aligned[channel][0] : std::abs (over));
                }
}

TEST (BlockStages, MeansAreTheSameWhileTheOutputStageRamps)
{
    // The processor takes the means alone while a gain or the bypass ramps; the analysis must not
    // see a step where the ramp begins or ends.
    for (const int channels : { 1, 2 })
    {
        constexpr int n = 45;
        const std::vector<float> in[2] = { testSignal (n, 3, 0.4f), testSignal (n, 4, 0.4f) };
        const std::vector<float> aligned[2] = { testSignal (n, 5, 0.4f), testSignal (n, 6, 0.4f) };
        const float* outputs[2] = { in[0].data(), in[1].data() };
        const float* alignedPointers[2] = { aligned[0].data(), aligned[1].data() };
        std::vector<float> dryAlone (n), outAlone (n), dryFused (n), outFused (n);
        takeMeans (outputs, alignedPointers, channels, n, dryAlone.data(), outAlone.data());

        std::vector<float> work[2] = { in[0], in[1] };
        float* samples[2] = { work[0].data(), work[1].data() };
        steadyOutputWithMeans (samples, alignedPointers, channels, n, 0.5f, false, dryFused.data(), outFused.data());
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ (bitsOf (dryAlone[(size_t) i]), bitsOf (dryFused[(size_t) i])) << channels << " at " << i;
            EXPECT_EQ (bitsOf (outAlone[(size_t) i]), bitsOf (outFused[(size_t) i])) << channels << " at " << i;
        }
    }
}

TEST (BlockStages, NonFiniteSamplesBecomeZeroAndNeverTheirPeak)
{
    // Every build of the stages, each one forced in turn.
    temolan::test::forEachInstructionPath ([&] (temolan::dsp::InstructionPath) {
        // Pieces with and without a vector part; the bad sample at every place of the first channel,
        // and at the mirrored place of the second.
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (const int n : { 0, 1, 5, 7, 8, 9, 13, 16, 17, 31, 40 })
            for (int at = 0; at < std::max (n, 1); ++at)
                for (const float bad : { nan, inf, -inf })
                    for (const int channels : { 1, 2 })
                    {
                        SCOPED_TRACE (std::to_string (channels) + " channel(s), " + std::to_string (n) + " samples, bad at "
                                      + std::to_string (at) + ": " + std::to_string (bad));
                        std::vector<float> x[2];
                        float expectedPeak[2] { 0.0f, 0.0f };
                        for (int c = 0; c < 2; ++c)
                        {
                            const int badAt = c == 0 ? at : n - 1 - at;
                            for (int i = 0; i < n; ++i)
                            {
                                x[c].push_back ((i % 2 == 0 ? 0.1f : -0.2f) * (float) (i + 1 + c) / (float) n);
                                if (i != badAt && c < channels)
                                    expectedPeak[c] = std::max (expectedPeak[c], std::abs (x[c].back()));
                            }
                            if (n > 0)
                                x[c][(size_t) badAt] = bad;
                        }

                        // The mono check's peak: a NaN never takes its place; an infinity is a peak like any other.
                        if (n > 0)
                        {
                            EXPECT_EQ (magnitude (x[0].data(), n), std::isnan (bad) ? expectedPeak[0] : inf);
                        }

                        std::vector<float> scrubbed[2] = { x[0], x[1] };
                        float* pointers[2] = { scrubbed[0].data(), scrubbed[1].data() };
                        float peaks[2] { -1.0f, -1.0f };
                        scrubAndMeasure (pointers, channels, n, peaks);
                        for (int c = 0; c < channels; ++c)
                        {
                            EXPECT_EQ (peaks[c], expectedPeak[c]) << "channel " << c;
                            auto replaced = x[c];
                            replaceNonFinite (replaced.data(), n);
                            EXPECT_EQ (replaced, scrubbed[c]) << "channel " << c;
                            const int badAt = c == 0 ? at : n - 1 - at;
                            for (int i = 0; i < n; ++i)
                                EXPECT_EQ (bitsOf (scrubbed[c][(size_t) i]), bitsOf (i == badAt ? 0.0f : x[c][(size_t) i]))
                                    << "channel " << c << " at " << i;
                        }
                        if (channels == 1 && n > 0)
                        {
                            EXPECT_EQ (bitsOf (scrubbed[1][0]), bitsOf (x[1][0])) << "the second channel is left alone";
                        }
                    }
    });
}
} // namespace
