#include "engine/DetectorSet.h"

#include "engine/DspMath.h"
#include "engine/Lanes.h"

#include <cmath>

namespace temolan
{
void DetectorSet::prepare (double sampleRate) noexcept
{
    rate = sampleRate;

    // 40 microseconds of power smoothing, 5 ms of peak release.
    const double smoothing = 1.0 - std::exp (-1.0 / (rate * 0.00004));
    const double peakRelease = 1.0 - std::exp (-1.0 / (rate * 0.005));
    bandEnvelope.setCoefficients (smoothing, peakRelease);
    referenceEnvelope.setCoefficients (smoothing, peakRelease);

    referenceHighPass.design (80.0, rate);

    bandFilter.design (computeBandEdges (3000.0, 11000.0, rate), rate);

    clear();
}

void DetectorSet::setBand (const BandEdges& edges) noexcept
{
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

namespace
{
using Float4 = temolan::dsp::Lanes<float, 4>;

/** fastLog2 in four lanes: the same float operations, with the mantissa fold as a lane select. */
inline Float4 fastLog2Lanes (Float4 x) noexcept
{
    using Bits = Float4::Bits;
    const Bits bits = (Bits) x.v;
    const Bits exponent = ((bits >> 23) & 0xff) - 127;
    const Float4::Vector mantissa = (Float4::Vector) ((bits & 0x007fffff) | 0x3f800000);
    const Bits fold = mantissa > 1.4142135f;
    const Float4::Vector m = fold ? mantissa / 2.0f : mantissa;
    const Bits e = exponent - fold; // a set lane is -1
    const Float4::Vector s = (m - 1.0f) / (m + 1.0f);
    const Float4::Vector s2 = s * s;
    Float4::Vector series = 0.4f + s2 * 0.2857143f;
    series = 0.6666667f + s2 * series;
    series = 2.0f + s2 * series;
    return { series * s * 1.442695f + __builtin_convertvector (e, Float4::Vector) };
}
} // namespace

void DetectorSet::computeLevels (int numSteps) noexcept
{
    // The band and reference peaks of up to four steps go through the log side by side; the
    // branch of the scalar form is a coin toss for noise-like material.
    static_assert (maxStepsPerChunk == Float4::size, "one vector per kind of peak");
    float band[maxStepsPerChunk] {}, reference[maxStepsPerChunk] {};
    for (int m = 0; m < numSteps; ++m)
    {
        band[m] = (float) (bandPeaks[m] + 1.0e-20);
        reference[m] = (float) (referencePeaks[m] + 1.0e-20);
    }
    float bandLog[maxStepsPerChunk], referenceLog[maxStepsPerChunk];
    fastLog2Lanes (Float4::load (band)).store (bandLog);
    fastLog2Lanes (Float4::load (reference)).store (referenceLog);
    for (int m = 0; m < numSteps; ++m)
    {
        bandDb[m] = temolan::dsp::decibelsPerPowerLog2 * (double) bandLog[m];
        referenceDb[m] = temolan::dsp::decibelsPerPowerLog2 * (double) referenceLog[m];
    }
}
} // namespace temolan
