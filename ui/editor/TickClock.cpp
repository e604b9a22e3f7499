#include "ui/editor/TickClock.h"

#include <juce_core/juce_core.h>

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
} // namespace temolan
