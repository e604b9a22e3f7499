#pragma once

#include <atomic>

namespace temolan
{
// Peaks and the clip flag that the audio thread publishes for the level meters.
struct LevelMeterSource
{
    std::atomic<float> inputPeak[2] { 0.0f, 0.0f };
    std::atomic<float> outputPeak[2] { 0.0f, 0.0f };
    std::atomic<bool> clipped { false };

    // Audio thread, once per block. Each peak is a value of its own that the meters read whole;
    // nothing else is published with it, so plain stores serve, where an exchange would be a
    // locked instruction each time.
    void setInputPeaks (float first, float second) noexcept
    {
        inputPeak[0].store (first, std::memory_order_relaxed);
        inputPeak[1].store (second, std::memory_order_relaxed);
    }

    void setOutputPeaks (float first, float second) noexcept
    {
        outputPeak[0].store (first, std::memory_order_relaxed);
        outputPeak[1].store (second, std::memory_order_relaxed);
    }

    /** Only the output meter clears the flag again, by exchange. */
    void markClipped() noexcept { clipped.store (true, std::memory_order_relaxed); }
};
} // namespace temolan
