#include "engine/ScopedFlushDenormals.h"

#include <gtest/gtest.h>

#include <limits>

using namespace temolan;

namespace
{
// Kept out of the optimiser's reach, so the product is formed at run time under the current mode.
volatile float smallest = std::numeric_limits<float>::min();

float denormalProduct() noexcept
{
    return smallest * 0.5f;
}

bool flushing() noexcept
{
    return denormalProduct() == 0.0f;
}

/** The modes of the control register, without its sticky exception flags (bits 0 to 5). */
unsigned int controlRegister() noexcept
{
#if TEMOLAN_MXCSR
    return _mm_getcsr() & ~0x3fu;
#else
    return juce::FloatVectorOperations::areDenormalsDisabled() ? 1u : 0u;
#endif
}
} // namespace

TEST (ScopedFlushDenormals, FlushesInsideAndHandsBackTheModeItFound)
{
    // The thread's own mode first, then one that already flushes, as some hosts keep it.
    for (const bool hostFlushes : { false, true })
    {
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (hostFlushes);
        const auto before = controlRegister();
        ASSERT_EQ (flushing(), hostFlushes);
        {
            const ScopedFlushDenormals outer;
            EXPECT_TRUE (flushing()) << hostFlushes;
            {
                const ScopedFlushDenormals nested;
                EXPECT_TRUE (flushing()) << hostFlushes;
            }
            EXPECT_TRUE (flushing()) << "a nested scope leaves the outer one flushing";
        }
        EXPECT_EQ (controlRegister(), before) << hostFlushes;
        EXPECT_EQ (flushing(), hostFlushes);
    }
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
}
