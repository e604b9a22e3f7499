#include "engine/DetectorSet.h"

#include "engine/DspMath.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
namespace
{
/** fastLog2 in four lanes: the same float operations, with the mantissa fold as a lane select. */
inline __m128 fastLog2Lanes (__m128 x) noexcept
{
    const __m128i bits = _mm_castps_si128 (x);
    const __m128i exponent = _mm_sub_epi32 (_mm_and_si128 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (0xff)), _mm_set1_epi32 (127));
    const __m128 mantissa = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f800000)));
    const __m128 fold = _mm_cmpgt_ps (mantissa, _mm_set1_ps (1.4142135f));
    const __m128 m = _mm_or_ps (_mm_and_ps (fold, _mm_div_ps (mantissa, _mm_set1_ps (2.0f))), _mm_andnot_ps (fold, mantissa));
    const __m128i e = _mm_sub_epi32 (exponent, _mm_castps_si128 (fold)); // a set lane is -1
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 s = _mm_div_ps (_mm_sub_ps (m, one), _mm_add_ps (m, one));
    const __m128 s2 = _mm_mul_ps (s, s);
    __m128 series = _mm_add_ps (_mm_set1_ps (0.4f), _mm_mul_ps (s2, _mm_set1_ps (0.2857143f)));
    series = _mm_add_ps (_mm_set1_ps (0.6666667f), _mm_mul_ps (s2, series));
    series = _mm_add_ps (_mm_set1_ps (2.0f), _mm_mul_ps (s2, series));
    return _mm_add_ps (_mm_mul_ps (_mm_mul_ps (series, s), _mm_set1_ps (1.442695f)), _mm_cvtepi32_ps (e));
}
} // namespace
#endif

void DetectorSet::computeLevels (int numSteps) noexcept
{
#if defined(__SSE2__)
    // The band and reference peaks of up to four steps go through the log side by side; the
    // branch of the scalar form is a coin toss for noise-like material.
    static_assert (maxStepsPerChunk == 4, "one vector per kind of peak");
    float band[maxStepsPerChunk] {}, reference[maxStepsPerChunk] {};
    for (int m = 0; m < numSteps; ++m)
    {
        band[m] = (float) (bandPeaks[m] + 1.0e-20);
        reference[m] = (float) (referencePeaks[m] + 1.0e-20);
    }
    float bandLog[maxStepsPerChunk], referenceLog[maxStepsPerChunk];
    _mm_storeu_ps (bandLog, fastLog2Lanes (_mm_loadu_ps (band)));
    _mm_storeu_ps (referenceLog, fastLog2Lanes (_mm_loadu_ps (reference)));
    for (int m = 0; m < numSteps; ++m)
    {
        bandDb[m] = temolan::dsp::decibelsPerPowerLog2 * (double) bandLog[m];
        referenceDb[m] = temolan::dsp::decibelsPerPowerLog2 * (double) referenceLog[m];
    }
#else
    using temolan::dsp::fastLog2;
    for (int m = 0; m < numSteps; ++m)
    {
        bandDb[m] = temolan::dsp::decibelsPerPowerLog2 * (double) fastLog2 ((float) (bandPeaks[m] + 1.0e-20));
        referenceDb[m] = temolan::dsp::decibelsPerPowerLog2 * (double) fastLog2 ((float) (referencePeaks[m] + 1.0e-20));
    }
#endif
}
