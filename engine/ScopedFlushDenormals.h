#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>

namespace temolan
{
#define TEMOLAN_MXCSR 1
#endif

/** Flush-to-zero and denormals-are-zero for the scope, as juce::ScopedNoDenormals, but the
    control register is written only when the two flags are not already on. Writing it is a slow,
    serialising instruction that juce::ScopedNoDenormals issues twice per scope; a nested scope
    (the engine inside the audio callback) or a host that keeps the flags on then costs one read. */
class ScopedFlushDenormals
{
public:
#if TEMOLAN_MXCSR
    ScopedFlushDenormals() noexcept : previous (_mm_getcsr())
    {
        if ((previous & flushFlags) != flushFlags)
        {
            _mm_setcsr (previous | flushFlags);
            changed = true;
        }
    }

    ~ScopedFlushDenormals()
    {
        if (changed)
            _mm_setcsr (previous);
    }

    /** Whether both flags are on now (for checks in debug builds: reading them is slow). */
    static bool areOn() noexcept { return (_mm_getcsr() & flushFlags) == flushFlags; }

private:
    // MXCSR bit 15 flushes results to zero, bit 6 reads denormal inputs as zero.
    static constexpr unsigned int flushFlags = (1u << 15) | (1u << 6);
    unsigned int previous;
    bool changed = false;
#else
    static bool areOn() noexcept { return true; }

private:
    juce::ScopedNoDenormals fallback;
#endif

    JUCE_DECLARE_NON_COPYABLE (ScopedFlushDenormals)
};
} // namespace temolan
