#pragma once

#include <juce_dsp/juce_dsp.h>

#include "processor/LockFreeFifo.h"

#include <functional>

namespace temolan
{
/** Spectra of the dry input and the processed output for the spectrum panel. Drains the
    processor's two sample FIFOs in sample-aligned pairs and analyses the newest 2048 pairs
    once per 512 new pairs, except while both rings hold only silence and the spectra
    already rest on the floor: an analysis then could change nothing. Message thread only;
    allocates nothing after construction. */
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2;
    static constexpr int hopSize = 512;
    static constexpr int blockSize = 1024;
    static constexpr float floorDb = -120.0f;
    // A falling bin drops this much per analysis times 1 / rate: 30 dB per second of audio.
    static constexpr float fallPerAnalysisAtRate = 15360.0f;

    using SampleFifo = LockFreeFifo<float, 16384>;

    SpectrumAnalyser();

    /** Drains both FIFOs and analyses; true when at least one analysis ran. A rate of 0 or
        below keeps the previous rate. */
    bool pull (SampleFifo& input, SampleFifo& output, double newSampleRate);

    std::function<void (const float*, int)> onInputSamples;

private:
    juce::dsp::FFT fft { fftOrder };
    float window[fftSize];
    float rings[2][fftSize] {};
    float fftBuffer[2 * fftSize] {};
    // Both sides in one complex transform: the input as the real component, the output as
    // the imaginary one.
    juce::dsp::Complex<float> packed[fftSize] {};
    juce::dsp::Complex<float> spectrum[fftSize] {};

public:
    // In dB per bin; index 0 the input, 1 the output. Bin k stands for k * sampleRate / 2048.
    float spectraDb[2][numBins];

private:
    float scratch[blockSize] {};
    int ringPos = 0;
    int samplesSinceFft = 0;
    // Newest pairs in a row with both samples too small to lift any bin off the floor; the
    // rings start out silent.
    int quietPairs = fftSize;
    bool spectraOnFloor = true;

    /** Pairs at the end of the block after its last sample that is not silent. */
    static int quietTail (const float* samples, int n) noexcept;

    void analyse();
    /** Each side through a transform of its own: a sample that is not finite spoils only
        its own side's spectrum. */
    void analyseSidesApart (float maxFall);
    /** Lets the new level of one bin fall at most maxFall below the old one, from its
        power (|bin|^2, window sum 1024); true when it rests on the floor. */
    bool takeLevel (float& shownDb, float power, float maxFall) const noexcept;

public:
    int frameCount = 0;
    double sampleRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE (SpectrumAnalyser)
};
} // namespace temolan
