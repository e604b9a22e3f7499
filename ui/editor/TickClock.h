#pragma once

#include <functional>

namespace temolan
{
/** The clock of the panels' time-based ballistics: JUCE's high-resolution millisecond
    counter, unless a test has put a clock of its own in its place. Message thread only. */
double tickClockMs();

/** Replaces the clock; an empty function brings back JUCE's counter. */
void setTickClock (std::function<double()> clock);
} // namespace temolan
