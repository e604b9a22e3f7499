#include "ui/editor/TickClock.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace temolan
{
TickClock::TickClock() : source ([] { return juce::Time::getMillisecondCounterHiRes(); }) {}

float TickClock::advance()
{
    const double now = source ? source() : 0.0;
    double dt = 0.016;

    if (lastMs > 0.0)
        dt = std::isfinite (now) ? juce::jlimit (0.0, 0.1, (now - lastMs) * 0.001) : 0.0;

    // A broken counter must not stop the clock for good: keep the last good reading.
    if (std::isfinite (now))
        lastMs = now;

    return (float) dt;
}
} // namespace temolan
