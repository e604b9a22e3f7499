// JUCE's timer thread, as our build has it: with no timer left it sleeps until one starts, and
// the new timer's first period counts from its start, not from before the sleep.

#include "support/ThreadWakeUps.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace
{
struct CallbackTimer final : juce::Timer
{
    std::function<void()> onCall;
    void timerCallback() override { onCall(); }
};

/** Runs the message loop until the condition holds, five seconds at most. */
bool loopUntil (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 5000 && ! condition(); waited += 5)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}

TEST (TimerThread, SleepsWithoutTimersAndCountsANewTimerFromItsStart)
{
    // The thread is there once a timer has run; then no timer is left.
    CallbackTimer once;
    bool fired = false;
    once.onCall = [&] { fired = true; once.stopTimer(); };
    once.startTimer (1);
    ASSERT_TRUE (loopUntil ([&] { return fired; }));

    // A second without timers, measured by the message loop's own clock (JUCE's loop sleeps
    // in its poll, not on the timer thread): it used to look every 100 ms.
    const auto before = temolan::test::wakeUpsOfThreads ("JUCE Timer");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    const auto wakeUps = temolan::test::wakeUpsOfThreads ("JUCE Timer") - before;
    EXPECT_LT (wakeUps, 4) << "JUCE's timer thread woke " << wakeUps << " times in a second with no timer";

    // Started after the long sleep, a 200 ms timer is not due at once.
    CallbackTimer next;
    double calledAfterMs = -1.0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    next.onCall = [&] { calledAfterMs = juce::Time::getMillisecondCounterHiRes() - start; next.stopTimer(); };
    next.startTimer (200);
    ASSERT_TRUE (loopUntil ([&] { return calledAfterMs >= 0.0; }));
    EXPECT_GE (calledAfterMs, 150.0) << "the time slept counted as the new timer's";
}
} // namespace
