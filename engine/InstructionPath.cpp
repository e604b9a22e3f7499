/*
 * Detects once, at load, the fastest instruction path the processor supports and keeps the path in
 * force, which tests may only lower.
 */
#include "engine/InstructionPath.h"

#include <atomic>

namespace temolan::dsp
{
namespace
{
InstructionPath detectBestPath() noexcept
{
#if TEMOLAN_FUSED_PATHS
    __builtin_cpu_init();
    // Both fused paths need AVX2 and FMA together, and the AVX-512 path adds AVX-512F and
    // AVX-512VL on top of them.
    const bool fma = __builtin_cpu_supports ("fma") != 0 && __builtin_cpu_supports ("avx2") != 0;
    if (fma && __builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512vl") != 0)
        return InstructionPath::fusedAvx512;
    if (fma)
        return InstructionPath::fusedAvx2;
#endif
    return InstructionPath::plain;
}

// Decided at load time, so the audio thread never meets a guarded static.
const InstructionPath bestPath = detectBestPath();
std::atomic<int> currentPath { (int) bestPath };
} // namespace

InstructionPath bestInstructionPath() noexcept
{
    return bestPath;
}

InstructionPath currentInstructionPath() noexcept
{
    return (InstructionPath) currentPath.load (std::memory_order_relaxed);
}

void limitInstructionPath (InstructionPath limit) noexcept
{
    // A limit above the best path is clipped to it: asking for fusedAvx512 on a processor with
    // only AVX2 and FMA gives fusedAvx2.
    currentPath.store ((int) (limit < bestPath ? limit : bestPath), std::memory_order_relaxed);
}
} // namespace temolan::dsp
