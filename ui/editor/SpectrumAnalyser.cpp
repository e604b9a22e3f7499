#include "ui/editor/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

namespace temolan
{
namespace
{
// A window of samples no larger than this gives every bin less than 2e-7 (-134 dB), which
// the floor of -120 dB hides.
constexpr float silentSample = 1.0e-7f;
} // namespace

SpectrumAnalyser::SpectrumAnalyser()
{
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window, (size_t) fftSize,
                                                              juce::dsp::WindowingFunction<float>::hann, false);
    std::fill (&spectraDb[0][0], &spectraDb[0][0] + 2 * numBins, floorDb);
}

bool SpectrumAnalyser::pull (SampleFifo& input, SampleFifo& output, double newSampleRate)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    bool analysed = false;

    for (;;)
    {
        const int n = std::min ({ input.getNumReady(), output.getNumReady(), blockSize });
        if (n <= 0)
            break;

        // Both reads take exactly n: the consumer alone moves the read positions.
        input.pop (scratch, n);
        if (onInputSamples)
            onInputSamples (scratch, n);
        for (int i = 0; i < n; ++i)
            rings[0][(ringPos + i) & (fftSize - 1)] = scratch[i];
        int tail = quietTail (scratch, n);

        output.pop (scratch, n);
        for (int i = 0; i < n; ++i)
            rings[1][(ringPos + i) & (fftSize - 1)] = scratch[i];
        tail = std::min (tail, quietTail (scratch, n));

        quietPairs = tail == n ? std::min (quietPairs + n, fftSize) : tail;
        samplesSinceFft += n;
        ringPos = (ringPos + n) & (fftSize - 1);

        if (samplesSinceFft >= hopSize)
        {
            samplesSinceFft = 0;
            if (! (spectraOnFloor && quietPairs >= fftSize))
            {
                analyse();
                analysed = true;
            }
        }
    }

    // Samples whose partner is missing would shift one ring against the other.
    while (input.getNumReady() > 0 && output.getNumReady() == 0)
        input.pop (scratch, std::min (input.getNumReady(), blockSize));
    while (output.getNumReady() > 0 && input.getNumReady() == 0)
        output.pop (scratch, std::min (output.getNumReady(), blockSize));

    return analysed;
}

int SpectrumAnalyser::quietTail (const float* samples, int n) noexcept
{
    int tail = 0;
    while (tail < n && std::abs (samples[n - 1 - tail]) <= silentSample)
        ++tail;
    return tail;
}

bool SpectrumAnalyser::takeLevel (float& shownDb, float power, float maxFall) const noexcept
{
    // The Hann window sums to 1024, so a full-scale sine at a bin centre has a magnitude of
    // 512 and reads 0 dB. 10 log10 (p) as 10 log10 (2) log2 (p): glibc's log2f is the
    // faster of the two.
    constexpr float fullScalePower = 512.0f * 512.0f;
    constexpr float decibelsPerOctaveOfPower = 3.0102999566f;
    const float p = power * (1.0f / fullScalePower);
    float level = p > 0.0f ? std::max (decibelsPerOctaveOfPower * std::log2 (p), floorDb) : floorDb;
    if (! (level >= shownDb))
        level = std::max (level, shownDb - maxFall);
    shownDb = level;
    return level == floorDb;
}

void SpectrumAnalyser::analyse()
{
    ++frameCount;
    const float maxFall = fallPerAnalysisAtRate / (float) sampleRate;

    bool finite = true;
    for (int k = 0; k < fftSize; ++k)
    {
        const int i = (ringPos + k) & (fftSize - 1);
        const float a = rings[0][i], b = rings[1][i];
        finite = finite && std::isfinite (a) && std::isfinite (b);
        packed[k] = { a * window[k], b * window[k] };
    }
    if (! finite)
    {
        analyseSidesApart (maxFall);
        return;
    }

    // Two real signals in one complex transform Z: the input's spectrum is
    // (Z[k] + conj Z[N - k]) / 2, the output's (Z[k] - conj Z[N - k]) / 2i. Half the work
    // of a transform for each side, which is what JUCE's real transform costs.
    fft.perform (packed, spectrum, false);

    bool onFloor = true;
    for (int k = 0; k < numBins; ++k)
    {
        const auto z = spectrum[k];
        const auto mirror = std::conj (spectrum[(fftSize - k) & (fftSize - 1)]);
        onFloor = takeLevel (spectraDb[0][k], std::norm (z + mirror) * 0.25f, maxFall) && onFloor;
        onFloor = takeLevel (spectraDb[1][k], std::norm (z - mirror) * 0.25f, maxFall) && onFloor;
    }
    spectraOnFloor = onFloor;
}

void SpectrumAnalyser::analyseSidesApart (float maxFall)
{
    bool onFloor = true;

    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < fftSize; ++k)
            fftBuffer[k] = rings[c][(ringPos + k) & (fftSize - 1)] * window[k];
        std::fill (fftBuffer + fftSize, fftBuffer + 2 * fftSize, 0.0f);
        fft.performFrequencyOnlyForwardTransform (fftBuffer, true);

        for (int k = 0; k < numBins; ++k)
            onFloor = takeLevel (spectraDb[c][k], fftBuffer[k] * fftBuffer[k], maxFall) && onFloor;
    }
    spectraOnFloor = onFloor;
}
} // namespace temolan
