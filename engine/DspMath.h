#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Small numeric helpers shared by the engine's building blocks. Each is written so that its
// result is fixed to the bit, independent of the C library's transcendental functions.
namespace temolan::dsp
{
/** 10 log10 2: the decibels of a power ratio per unit of its log2. */
inline constexpr double decibelsPerPowerLog2 = 3.010299956639812;

/** No filter cut-off and no band edge passes this fraction of the sample rate. */
inline constexpr double highestCutoffPerRate = 0.45;

inline uint32_t floatBits (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

inline float floatFromBits (uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

/** NaN or an infinity: all exponent bits set. Tested on the bits so that it holds under any
    floating-point compile options. */
inline bool isNonFinite (float x) noexcept
{
    return (floatBits (x) & 0x7f800000u) == 0x7f800000u;
}

/** Sizes derived from the sample rate round half away from zero. */
inline int roundHalfAway (double x) noexcept
{
    return (int) std::lround (x);
}

inline int nextPowerOfTwoAtLeast (int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

/** Flushes a filter or power state that has decayed into the range where it only costs time. */
inline void flushDenormal (double& x) noexcept
{
    if (std::abs (x) < 1.0e-15)
        x = 0.0;
}

/** Single-precision log2 for positive finite inputs (the detector adds 1e-20 to keep zero out). */
inline float fastLog2 (float x) noexcept
{
    const uint32_t bits = floatBits (x);
    int exponent = (int) ((bits >> 23) & 0xffu) - 127;
    float mantissa = floatFromBits ((bits & 0x007fffffu) | 0x3f800000u);
    if (mantissa > 1.4142135f)
    {
        mantissa = mantissa / 2.0f;
        exponent = exponent + 1;
    }
    const float s = (mantissa - 1.0f) / (mantissa + 1.0f);
    const float s2 = s * s;
    return (2.0f + s2 * (0.6666667f + s2 * (0.4f + s2 * 0.2857143f))) * s * 1.442695f + (float) exponent;
}

/** Double-precision log2 series used by the measured reduction, for positive finite inputs. */
inline double seriesLog2 (double x) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const int biased = (int) ((bits >> 52) & 0x7ffu);
    int exponent = 0;
    double mantissa;
    if (biased != 0 && biased != 0x7ff)
    {
        // A normal number: its mantissa in [1, 2) and its exponent straight from the bits, what
        // frexp and a doubling give, without the library call.
        bits = (bits & 0x800fffffffffffffull) | (0x3ffull << 52);
        std::memcpy (&mantissa, &bits, sizeof (mantissa));
        exponent = biased - 1023;
    }
    else
    {
        mantissa = std::frexp (x, &exponent); // x = mantissa * 2^exponent, mantissa in [0.5, 1)
        mantissa *= 2.0;
        exponent -= 1;
    }
    if (mantissa > 1.4142135623730951)
    {
        mantissa = mantissa / 2.0;
        exponent = exponent + 1;
    }
    const double s = (mantissa - 1.0) / (mantissa + 1.0);
    const double s2 = s * s;
    const double series =
        2.0 + s2 * (2.0 / 3.0 + s2 * (2.0 / 5.0 + s2 * (2.0 / 7.0 + s2 * (2.0 / 9.0 + s2 * (2.0 / 11.0 + s2 * (2.0 / 13.0 + s2 * (2.0 / 15.0 + s2 * (2.0 / 17.0))))))));
    return s * series * 1.4426950408889634 + (double) exponent;
}

/** std::lround of a float, without the library call where the answer is exact: for |a| below
    2^23 the truncation and the fraction a - trunc(a) are both exact. */
inline int roundHalfAwayInline (float a) noexcept
{
    if (! (std::abs (a) < 8388608.0f))
        return (int) std::lround (a);
    int n = (int) a;
    const float fraction = a - (float) n;
    if (fraction >= 0.5f)
        ++n;
    else if (fraction <= -0.5f)
        --n;
    return n;
}

/** Gain of a cut of cutDb decibels (cutDb >= 0). A cut of exactly 0 gives exactly 1, so an idle
    de-esser leaves the signal bit for bit. */
inline float dbToGain (double cutDb) noexcept
{
    if (cutDb == 0.0)
        return 1.0f;

    float a = (float) (cutDb * -0.16609640474436813);
    if (a < -126.0f)
        return 0.0f;
    if (a > 126.0f)
        a = 126.0f;

    const int n = roundHalfAwayInline (a);
    const float f = (a - (float) n) * 0.6931472f;
    const float poly = 1.0f + f * (1.0f + f * (0.5f + f * (0.16666667f + f * (0.041666668f + f * (0.008333334f + f * 0.0013888889f)))));
    return poly * floatFromBits ((uint32_t) (n + 127) << 23);
}
} // namespace temolan::dsp

// A loop body that must be built into each path's build of its caller (engine/InstructionPath.h)
// rather than called once for all.
#if defined(__GNUC__)
#define TEMOLAN_INLINE_LOOP __attribute__ ((always_inline))
#else
#define TEMOLAN_INLINE_LOOP
#endif
