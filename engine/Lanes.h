#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

// The one vector type of the signal code: N values of T side by side, in GCC's vector extension
// (which clang reads too). Every operation is the plain IEEE operation of each lane, so a lane
// gives exactly the bits that the scalar code gives. The instructions come from the build the
// code is in (engine/InstructionPath.h): the same source runs as 128-bit halves in the plain build
// and as whole 256-bit or 512-bit instructions in the AVX2 and AVX-512 builds.
//
// GCC's vector type rather than the intrinsic types: those may alias anything, so a filter state
// held in one had to be reloaded from memory after every float store of a loop, which put a store
// and a load into the filter's chain. This type aliases only its own element type.
namespace temolan::dsp
{
template <typename T, int N>
struct Lanes
{
    static_assert (std::is_floating_point_v<T>, "lanes of float or double");
    static constexpr int size = N;
    using Integer = std::conditional_t<sizeof (T) == 8, int64_t, int32_t>;
    typedef T Vector __attribute__ ((vector_size (sizeof (T) * N)));
    typedef Integer Bits __attribute__ ((vector_size (sizeof (T) * N)));
    Vector v;

    static Lanes broadcast (T x) noexcept
    {
        Lanes r;
        for (int i = 0; i < N; ++i)
            r.v[(size_t) i] = x;
        return r;
    }

    template <typename... Values>
    static Lanes of (Values... values) noexcept
    {
        static_assert (sizeof...(Values) == N, "one value a lane");
        return { Vector { values... } };
    }

    // Through memcpy: the samples need no alignment, and the copy is one unaligned load or store.
    static Lanes load (const T* source) noexcept
    {
        Lanes r;
        std::memcpy (&r.v, source, sizeof (r.v));
        return r;
    }

    void store (T* destination) const noexcept { std::memcpy (destination, &v, sizeof (v)); }

    /** Lanes below `first` from a, the others from b. */
    template <int first>
    static Lanes blend (Lanes a, Lanes b) noexcept
    {
        return blendIn<first> (a, b, std::make_integer_sequence<int, N> {});
    }

    T operator[] (int lane) const noexcept { return v[(size_t) lane]; }

    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return { a.v + b.v }; }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { return { a.v - b.v }; }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return { a.v * b.v }; }
    friend Lanes operator/ (Lanes a, Lanes b) noexcept { return { a.v / b.v }; }
    // With one value for every lane.
    friend Lanes operator+ (T a, Lanes b) noexcept { return { a + b.v }; }
    friend Lanes operator* (T a, Lanes b) noexcept { return { a * b.v }; }
    friend Lanes operator* (Lanes a, T b) noexcept { return { a.v * b }; }

    /** Per lane: a > b ? a : b. A NaN in a never takes b's place. */
    friend Lanes greaterOf (Lanes a, Lanes b) noexcept { return { a.v > b.v ? a.v : b.v }; }

    /** Per lane: |a|, the sign bit cleared. */
    friend Lanes magnitudeOf (Lanes a) noexcept
    {
        const Integer allButSign = std::numeric_limits<Integer>::max();
        return { (Vector) ((Bits) a.v & allButSign) };
    }

private:
    template <int first, int... lane>
    static Lanes blendIn (Lanes a, Lanes b, std::integer_sequence<int, lane...>) noexcept
    {
        return { __builtin_shufflevector (a.v, b.v, (lane < first ? lane : N + lane)...) };
    }
};

/** Two doubles side by side: two filters or two envelopes stepped together. */
using Double2 = Lanes<double, 2>;
} // namespace temolan::dsp

// The engine's classes outside temolan::dsp name the pair directly.
namespace temolan
{
using dsp::Double2;
} // namespace temolan
