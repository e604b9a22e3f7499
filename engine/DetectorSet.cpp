#include "engine/DetectorSet.h"

#include "engine/DspMath.h"

#include <cmath>

void DetectorSet::prepare (double sampleRate) noexcept
{
    rate = sampleRate;

    // 40 microseconds of power smoothing, 5 ms of peak release.
    const double smoothing = 1.0 - std::exp (-1.0 / (rate * 0.00004));
    const double peakRelease = 1.0 - std::exp (-1.0 / (rate * 0.005));
    bandEnvelope.setCoefficients (smoothing, peakRelease);
    referenceEnvelope.setCoefficients (smoothing, peakRelease);

    referenceHighPass.design (80.0, rate);

    lastFrequency = 3000.0;
    lastBandTop = 11000.0;
    edges = computeBandEdges (lastFrequency, lastBandTop, rate);
    bandFilter.design (edges, rate);

    clear();
}

void DetectorSet::setBand (double frequency, double bandTop) noexcept
{
    if (frequency == lastFrequency && bandTop == lastBandTop)
        return;

    lastFrequency = frequency;
    lastBandTop = bandTop;
    edges = computeBandEdges (frequency, bandTop, rate);
    bandFilter.design (edges, rate);
}

void DetectorSet::clear() noexcept
{
    bandFilter.clear();
    referenceHighPass.clear();
    bandEnvelope.clear();
    referenceEnvelope.clear();
}

void DetectorSet::flushDenormals() noexcept
{
    bandFilter.flushDenormals();
    referenceHighPass.flushDenormals();
    bandEnvelope.flushDenormals();
    referenceEnvelope.flushDenormals();
}

void DetectorSet::computeLevels (int numSteps) noexcept
{
    using temolan::dsp::fastLog2;
    for (int m = 0; m < numSteps; ++m)
    {
        bandDb[m] = 3.010299956639812 * (double) fastLog2 ((float) (bandPeaks[m] + 1.0e-20));
        referenceDb[m] = 3.010299956639812 * (double) fastLog2 ((float) (referencePeaks[m] + 1.0e-20));
    }
}
