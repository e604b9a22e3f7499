#pragma once

#include <cmath>
#include <cstdint>

namespace temolan::test
{
/** What the recording child plays: a 441 Hz sine at half scale on the left, 882 Hz at a
    quarter on the right, so every sample of a take can be checked against its position. */
constexpr double recordingChildRate = 48000.0;

inline float recordingChildSample (int channel, std::int64_t index)
{
    const double frequency = channel == 0 ? 441.0 : 882.0;
    const double amplitude = channel == 0 ? 0.5 : 0.25;
    const double phase = 2.0 * 3.14159265358979323846 * frequency * (double) (index % 48000) / recordingChildRate;
    return (float) (amplitude * std::sin (phase));
}
} // namespace temolan::test
