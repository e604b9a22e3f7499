#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace temolan
{
/** A repeating timer that wakes the message loop itself. JUCE's timers run on a thread of
    their own that posts each callback to the message thread and then waits for it to be
    handled: two more wake-ups of a second thread for every tick. This one is a timer file
    descriptor in the message loop's own poll (the standalone's loop, a VST3 host's run loop,
    or whatever pumps JUCE's messages), so a tick wakes the message thread once. Where no
    such descriptor can be made it falls back to a JUCE timer. Message thread only; ticks
    the loop was too busy to take are dropped, not made up. */
class LoopTimer
{
public:
    LoopTimer();
    virtual ~LoopTimer();

    virtual void timerCallback() = 0;

    /** Starts or restarts the timer: the first callback one interval from now. An interval
        below 1 ms counts as 1 ms. */
    void startTimer (int intervalMs);
    void stopTimer();

    int getTimerInterval() const noexcept { return interval; }
    bool isTimerRunning() const noexcept { return interval > 0; }

private:
    struct Fallback;

    int fd = -1;
    int interval = 0;
    bool inCallback = false;
    std::unique_ptr<Fallback> fallback;
    // Cleared by the destructor: a callback may delete its own timer.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    void expired();

    JUCE_DECLARE_NON_COPYABLE (LoopTimer)
};
} // namespace temolan
