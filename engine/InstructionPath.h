#pragma once

#include "engine/DspMath.h"

#include <type_traits>

// The one way the signal code chooses its fast builds (engine/README.md): the hottest loops are
// built once a path, each build its own function with that path's instructions, and the path is
// chosen at run time, so a test can force every path this processor has.
//
// Most of the code gives the same bits on every path: it is compiled with -ffp-contract=off, so
// its builds differ only in vector width. A few loops (the detector's filter stages, the
// linear-phase convolution, the processor's band meter) live in files that may fuse
// (cmake/TemolanFloatingPoint.cmake): their AVX2 and AVX-512 builds round differently, within
// bounds the tests hold them to against the plain build. The plain build is the reference; it is
// also what every processor without AVX2 and FMA runs.
namespace temolan::dsp
{
enum class InstructionPath
{
    plain = 0,       // SSE2 with separate multiplies and adds
    fusedAvx2 = 1,   // AVX2 and FMA
    fusedAvx512 = 2, // AVX-512 (with 256-bit lanes as well) and FMA
};

/** The fastest path this processor and this build can run, decided once at load time. */
InstructionPath bestInstructionPath() noexcept;

/** The path the loops take now: the best one, unless a test limited it. */
InstructionPath currentInstructionPath() noexcept;

/** For tests: no path above `limit` is taken from the next chunk on. */
void limitInstructionPath (InstructionPath limit) noexcept;
} // namespace temolan::dsp

// Whether this build has the fused paths at all (GCC on x86-64, not the plain test build).
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && ! defined(TEMOLAN_PLAIN_DSP)
#define TEMOLAN_FUSED_PATHS 1
#define TEMOLAN_TARGET_FUSED_AVX2 __attribute__ ((target ("avx2,fma")))
#define TEMOLAN_TARGET_FUSED_AVX512 __attribute__ ((target ("avx512f,avx512vl,avx2,fma")))
#else
#define TEMOLAN_FUSED_PATHS 0
#endif

namespace temolan::dsp
{
/** A path as a type, for a body whose code differs between paths (`if constexpr`). */
template <InstructionPath path>
using OnPath = std::integral_constant<InstructionPath, path>;

namespace path_builds
{
template <InstructionPath path, typename Body>
TEMOLAN_INLINE_LOOP inline auto enter (Body& body)
{
    if constexpr (std::is_invocable_v<Body&, OnPath<path>>)
        return body (OnPath<path> {});
    else
        return body();
}

// One function a path, never built into its caller: each keeps its own instructions, and a
// caller built for one path that calls another body does not take in the builds of every path.
template <typename Body>
__attribute__ ((noinline)) auto plain (Body body)
{
    return enter<InstructionPath::plain> (body);
}

#if TEMOLAN_FUSED_PATHS
template <typename Body>
__attribute__ ((noinline)) TEMOLAN_TARGET_FUSED_AVX2 auto fusedAvx2 (Body body)
{
    return enter<InstructionPath::fusedAvx2> (body);
}

template <typename Body>
__attribute__ ((noinline)) TEMOLAN_TARGET_FUSED_AVX512 auto fusedAvx512 (Body body)
{
    return enter<InstructionPath::fusedAvx512> (body);
}
#endif
} // namespace path_builds

/** Runs `body` in its build for the current path. The body is a lambda marked
    TEMOLAN_INLINE_LOOP that captures by value (so that its build keeps what it captured in
    registers); one that takes an OnPath<path> argument learns which build it is in. Every call
    reads the current path, so a caller never needs to pass it on. */
template <typename Body>
inline auto onCurrentPath (Body body)
{
#if TEMOLAN_FUSED_PATHS
    switch (currentInstructionPath())
    {
        case InstructionPath::fusedAvx512: return path_builds::fusedAvx512 (body);
        case InstructionPath::fusedAvx2: return path_builds::fusedAvx2 (body);
        case InstructionPath::plain: break;
    }
#endif
    return path_builds::plain (body);
}
} // namespace temolan::dsp
