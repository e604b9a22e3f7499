#include "ui/editor/TickClock.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace temolan
{
namespace
{
std::function<double()>& replacement()
{
    static std::function<double()> clock;
    return clock;
}
} // namespace

double tickClockMs()
{
    if (const auto& clock = replacement())
        return clock();
    return juce::Time::getMillisecondCounterHiRes();
}

void setTickClock (std::function<double()> clock)
{
    replacement() = std::move (clock);
}

float TickInterval::advance()
{
    const double now = tickClockMs();
    double dt = 0.016;

    if (lastMs > 0.0)
        dt = std::isfinite (now) ? juce::jlimit (0.0, 0.1, (now - lastMs) * 0.001) : 0.0;

    // A broken reading must not stop the ballistics for good: keep the last good one.
    if (std::isfinite (now))
        lastMs = now;

    return (float) dt;
}
} // namespace temolan
