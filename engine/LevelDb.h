#pragma once

#include <cmath>

// Levels as the meters and displays show them. Not for the signal path: std::log10 is the C
// library's, so its last bit may differ between builds.
namespace temolan
{
/** The level that stands for silence. */
inline constexpr float silenceDb = -120.0f;

/** 20 log10 (peak), or silenceDb at and below 1e-6. */
inline float peakToDb (float peak) noexcept
{
    return peak > 1.0e-6f ? 20.0f * std::log10 (peak) : silenceDb;
}
} // namespace temolan
