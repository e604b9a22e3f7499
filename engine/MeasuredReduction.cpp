#include "engine/MeasuredReduction.h"

#include "engine/Lanes.h"
#include "engine/DspMath.h"
#include "engine/SampleCopy.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace temolan
{
void MeasuredReduction::prepare (double sampleRate, int maxLookaheadSamples)
{
    ring.assign ((size_t) temolan::dsp::nextPowerOfTwoAtLeast (maxLookaheadSamples + 64), 0.0f);
    mask = (int) ring.size() - 1;
    powerCoefficient = 1.0 - std::exp (-1.0 / (0.05 * sampleRate));
    reductionFreeLimit = temolan::dsp::roundHalfAway (0.25 * sampleRate);
    reset();
}

void MeasuredReduction::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    writePosition = 0;
    filter.clear();
    inputPower = outputPower = 0.0;
    reductionFreeSamples = 0;
    heldLength = 0;
}

int MeasuredReduction::append (const float* band, int n) noexcept
{
    const int chunkPosition = writePosition;
    const int size = mask + 1;
    const int first = std::min (n, size - writePosition);
    temolan::dsp::copyShort (ring.data() + writePosition, band, first);
    temolan::dsp::copyShort (ring.data(), band + first, n - first);
    writePosition = (writePosition + n) & mask;
    return chunkPosition;
}

void MeasuredReduction::readDelayed (int chunkPosition, int latencySamples, int n, double* x) const noexcept
{
    const int start = (chunkPosition - latencySamples) & mask;
    const int first = std::min (n, mask + 1 - start);
    const float* r = ring.data();
    for (int j = 0; j < first; ++j)
        x[j] = (double) r[start + j];
    for (int j = first; j < n; ++j)
        x[j] = (double) r[j - first];
}

void MeasuredReduction::countReductionFree (bool unityGain, int n) noexcept
{
    reductionFreeSamples = unityGain ? reductionFreeSamples + n : 0;
    if (reductionFreeSamples >= reductionFreeLimit)
    {
        outputPower = inputPower;
        filter.clear();
    }
}

void MeasuredReduction::flushDenormals() noexcept
{
    filter.flushDenormals();
    temolan::dsp::flushDenormal (inputPower);
    temolan::dsp::flushDenormal (outputPower);
}

MeasuredReduction::Reading MeasuredReduction::pack (const Powers& powers) noexcept
{
    // Until the delayed input band has reached the average (after a reset, or once a silence
    // has flushed it to zero), there is nothing to compare with: the linear-phase split's
    // pre-ringing alone would read as a gain of over 100 dB.
    if (powers.output == powers.input || powers.input == 0.0)
        return {};
    const double output = powers.output + 1.0e-20;
    const double input = powers.input + 1.0e-20;
    // The read-out is shown to a tenth of a dB: the reader's single-precision logarithms stay
    // within a few millionths of a dB of the exact ratio. Powers beyond the single range (only
    // from absurd input) take the double series instead, and that reading is worked out here.
    if (output < 1.0e30 && input < 1.0e30)
        return { (float) output, (float) input };
    using temolan::dsp::seriesLog2;
    return { (float) (temolan::dsp::decibelsPerPowerLog2 * (seriesLog2 (output) - seriesLog2 (input))),
             std::numeric_limits<float>::quiet_NaN() };
}

float MeasuredReduction::unpackDb (Reading reading) noexcept
{
    if (std::isnan (reading.input))
        return reading.output;
    if (reading.output == reading.input)
        return 0.0f;
    using temolan::dsp::fastLog2;
    return (float) temolan::dsp::decibelsPerPowerLog2 * (fastLog2 (reading.output) - fastLog2 (reading.input));
}

void MeasuredReduction::hold (int n, bool unityGain) noexcept
{
    heldLength = n;
    heldUnityGain = unityGain;
}

int MeasuredReduction::beginHeld() noexcept
{
    if (heldLength == 0)
        return 0;

    // Decided on the state the chunk meets: a clear filter fed only zeros stays clear.
    bool nothingRemoved = filter.isClear();
    for (int j = 0; j < heldLength && nothingRemoved; ++j)
        nothingRemoved = heldRemoved[j] == 0.0;
    heldQuiet = nothingRemoved;
    heldPowers = Double2::of (inputPower, outputPower);
    return heldLength;
}

void MeasuredReduction::finishHeld (int from) noexcept
{
    if (heldLength == 0)
        return;
    {
        HeldSteps steps (*this);
        for (int j = from; j < heldLength; ++j)
            steps.step (j);
    }
    inputPower = heldPowers[0];
    outputPower = heldPowers[1];
    countReductionFree (heldUnityGain, heldLength);
    heldLength = 0;
}
} // namespace temolan
