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

void SpectrumAnalyser::analyse()
{
    ++frameCount;
    const float maxFall = fallPerAnalysisAtRate / (float) sampleRate;
    bool onFloor = true;

    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < fftSize; ++k)
            fftBuffer[k] = rings[c][(ringPos + k) & (fftSize - 1)];
        std::fill (fftBuffer + fftSize, fftBuffer + 2 * fftSize, 0.0f);

        window.multiplyWithWindowingTable (fftBuffer, (size_t) fftSize);
        fft.performFrequencyOnlyForwardTransform (fftBuffer, true);

        for (int k = 0; k < numBins; ++k)
        {
            // The Hann window sums to 1024, so a full-scale sine at a bin centre reads 0 dB.
            const float a = fftBuffer[k] * (1.0f / 512.0f);
            float level = a > 0.0f ? std::max (20.0f * std::log10 (a), floorDb) : floorDb;
            const float old = spectraDb[c][k];
            if (! (level >= old))
                level = std::max (level, old - maxFall);
            spectraDb[c][k] = level;
            onFloor = onFloor && level == floorDb;
        }
    }
    spectraOnFloor = onFloor;
}
} // namespace temolan
