/*
 * Designs the Butterworth state-variable coefficients from a rational approximation of the
 * tangent. It caches the last limited cut-off and rate, so an unchanged design returns early and
 * keeps the states.
 */
#include "engine/TptFilter.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

namespace temolan
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double tangentNumerator (double x) noexcept
{
    const double x2 = x * x;
    return x * (135135.0 - 17325.0 * x2 + 378.0 * x2 * x2 - x2 * x2 * x2);
}

double tangentDenominator (double x) noexcept
{
    const double x2 = x * x;
    return 135135.0 - 62370.0 * x2 + 3150.0 * x2 * x2 - 28.0 * x2 * x2 * x2;
}
} // namespace

double TptFilter::padeTangent (double x) noexcept
{
    return tangentNumerator (x) / tangentDenominator (x);
}

void TptFilter::design (double cutoffHz, double rate) noexcept
{
    // The cache compares the limited value, so cut-offs above the limit count as one design.
    const double f = std::min (cutoffHz, temolan::dsp::highestCutoffPerRate * rate);
    if (f == designedHz && rate == designedRate)
        return;

    designedHz = f;
    designedRate = rate;

    // The Pade form is accurate only near zero; above pi/4 the reflected angle keeps it there.
    const double w = pi * f / rate;
    if (w > pi / 4.0)
    {
        const double x = pi / 2.0 - w;
        // tan(w) equals 1 / tan(pi/2 - w), so the ratio is inverted at the reflected angle.
        g = tangentDenominator (x) / tangentNumerator (x);
    }
    else
    {
        g = padeTangent (w);
    }

    // k is the damping of a Butterworth response; a1 and a2 are the per-sample gains the steps
    // use.
    k = std::sqrt (2.0);
    a1 = 1.0 / ((g + k) * g + 1.0);
    a2 = a1 * g;
}
} // namespace temolan
