#pragma once

#include <functional>

namespace temolan
{
/** The clock of the panels' time-based ballistics: JUCE's high-resolution millisecond
    counter, unless a test has put a clock of its own in its place. Message thread only. */
double tickClockMs();

/** Replaces the clock; an empty function brings back JUCE's counter. */
void setTickClock (std::function<double()> clock);

/** Elapsed time between two ticks of one display's ballistics. A long pause (hidden
    window) advances at most 0.1 s, a clock that runs backwards gives 0, and the first
    tick counts as one frame of a 60 Hz display. */
class TickInterval
{
public:
    /** Seconds since the previous call, clamped to 0..0.1; 0.016 on the first call. */
    float advance();

private:
    double lastMs = 0.0;    // 0: no tick yet
};
} // namespace temolan
