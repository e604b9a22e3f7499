/*
 * Spins the JUCE message loop in 5 ms slices until a condition holds or a deadline passes.
 */
#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

namespace temolan::test
{
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The condition is checked before the deadline, so one that already holds returns true even
    // with a timeout of zero.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace temolan::test
