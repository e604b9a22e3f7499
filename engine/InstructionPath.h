#pragma once

// The builds of the hottest loops that use multiply-add instructions, and which one runs.
//
// Most of the engine gives the same bits on every processor: it never fuses a multiply and an add,
// and the clones of TEMOLAN_AVX_CLONES differ only in vector width. A few loops (the detector's
// filter stages, the linear-phase convolution, the processor's band meter) are built once more for
// processors with FMA, where the compiler may fuse: those builds round differently, within bounds the tests hold them to
// against the plain build. The plain build is the reference; it is also what every processor
// without FMA runs.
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
