#pragma once

// Two doubles processed side by side. Every operation is the plain IEEE operation of each lane,
// so a lane gives exactly the result that the scalar code gives.
#if defined(__GNUC__) && defined(__SSE2__)
// GCC's own vector type rather than __m128d: the intrinsic type may alias anything, so a filter
// state held in one had to be reloaded from memory after every float store of a loop, which put a
// store and a load into the filter's chain. This type aliases only doubles.
struct Double2
{
    typedef double Lanes __attribute__ ((vector_size (16)));
    typedef long long Bits __attribute__ ((vector_size (16)));
    Lanes v;

    static Double2 fromLanes (double lane0, double lane1) noexcept { return { Lanes { lane0, lane1 } }; }
    static Double2 broadcast (double x) noexcept { return { Lanes { x, x } }; }

    double lane0() const noexcept { return v[0]; }
    double lane1() const noexcept { return v[1]; }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { a.v + b.v }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { a.v - b.v }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { a.v * b.v }; }

    /** Per lane: a > b ? a : b. */
    friend Double2 greaterOf (Double2 a, Double2 b) noexcept { return { a.v > b.v ? a.v : b.v }; }

    /** Per lane: |a|, the sign bit cleared. */
    friend Double2 magnitudeOf (Double2 a) noexcept { return { (Lanes) ((Bits) a.v & 0x7fffffffffffffffLL) }; }
};
#elif defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>

struct Double2
{
    __m128d v;

    static Double2 fromLanes (double lane0, double lane1) noexcept { return { _mm_set_pd (lane1, lane0) }; }
    static Double2 broadcast (double x) noexcept { return { _mm_set1_pd (x) }; }

    double lane0() const noexcept { return _mm_cvtsd_f64 (v); }
    double lane1() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }

    /** Per lane: a > b ? a : b. */
    friend Double2 greaterOf (Double2 a, Double2 b) noexcept { return { _mm_max_pd (a.v, b.v) }; }

    /** Per lane: |a|, the sign bit cleared. */
    friend Double2 magnitudeOf (Double2 a) noexcept { return { _mm_andnot_pd (_mm_set1_pd (-0.0), a.v) }; }
};
#else
#include <cmath>

struct Double2
{
    double a, b;

    static Double2 fromLanes (double lane0, double lane1) noexcept { return { lane0, lane1 }; }
    static Double2 broadcast (double x) noexcept { return { x, x }; }

    double lane0() const noexcept { return a; }
    double lane1() const noexcept { return b; }

    friend Double2 operator+ (Double2 x, Double2 y) noexcept { return { x.a + y.a, x.b + y.b }; }
    friend Double2 operator- (Double2 x, Double2 y) noexcept { return { x.a - y.a, x.b - y.b }; }
    friend Double2 operator* (Double2 x, Double2 y) noexcept { return { x.a * y.a, x.b * y.b }; }
    friend Double2 greaterOf (Double2 x, Double2 y) noexcept
    {
        return { x.a > y.a ? x.a : y.a, x.b > y.b ? x.b : y.b };
    }
    friend Double2 magnitudeOf (Double2 x) noexcept { return { std::abs (x.a), std::abs (x.b) }; }
};
#endif
