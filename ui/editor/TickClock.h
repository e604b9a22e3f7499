#pragma once

#include <functional>

namespace temolan
{
/** Elapsed time between two ticks of a display's ballistics.

    Reads JUCE's high-resolution millisecond counter unless a test puts another counter in
    `source`. A long pause (hidden window) advances at most 0.1 s, a counter that runs
    backwards gives 0, and the first tick counts as one frame of a 60 Hz display. */
class TickClock
{
public:
    TickClock();

    /** Seconds since the previous call, clamped to 0..0.1; 0.016 on the first call. */
    float advance();

    /** Milliseconds; a test replaces it to drive time by hand. */
    std::function<double()> source;

private:
    double lastMs = 0.0;    // 0: no tick yet
};
} // namespace temolan
