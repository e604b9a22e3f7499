#pragma once

/** The audio callback's passes over whole pieces of samples, apart from the engine: cleaning and
    measuring the input, and the output stage with the analysis means. Each lane of a vector does
    what the plain loop does to one sample, and a running maximum of non-negative numbers does not
    depend on the order it is taken in, so every result is the plain loop's to the bit. */
namespace temolan::block
{
/** The largest |sample|; a NaN sample never takes the place of the running peak. */
float magnitude (const float* samples, int numSamples) noexcept;

/** Replaces every non-finite sample with 0. */
void replaceNonFinite (float* samples, int numSamples) noexcept;

/** Replaces the non-finite samples of one or two channels with 0 and puts the peak of what is
    left in each channel's place of peaks, in one pass. */
void scrubAndMeasure (float* const* channels, int numChannels, int numSamples, float* peaks) noexcept;

/** What a stretch of the output stage found: whether any |w| went over 1, and each channel's peak written. */
struct OutputStretch
{
    bool clipped = false;
    float peak[2] { 0.0f, 0.0f };
};

/** The means of one or two channels, as the analysis takes them: the aligned input's into
    dryMean, the engine output's into outMean. */
void takeMeans (const float* const* output, const float* const* aligned, int numChannels, int numSamples,
                float* dryMean, float* outMean) noexcept;

/** The output stage while neither the gain g nor the bypass b moves and b is 0 or 1, with the
    means of takeMeans taken in the same pass: each sample becomes w = x * g, or the aligned input
    while bypassed, and the peaks of what is written come along for the level meter. The stretch
    is one of a longer run whose figures gather in `run`: each channel's peak becomes the larger
    of the two and the clip flag stays set once set. The figures go to memory rather than back in
    registers: returned, the flag shares an eight-byte half with a peak, which the compiler puts
    together on the stack and reads back at once, a read that waits for the writes to land on
    every call. */
void steadyOutputWithMeansInto (float* const* samples, const float* const* aligned, int numChannels, int numSamples,
                                float g, bool bypassed, float* dryMean, float* outMean, OutputStretch& run) noexcept;
} // namespace temolan::block
