#pragma once

#include <atomic>

// Peaks and the clip flag that the audio thread publishes for the level meters.
struct LevelMeterSource
{
    std::atomic<float> inputPeak[2] { 0.0f, 0.0f };
    std::atomic<float> outputPeak[2] { 0.0f, 0.0f };
    std::atomic<bool> clipped { false };
};
