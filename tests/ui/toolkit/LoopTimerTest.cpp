// The message loop's own timer: it ticks where JUCE's messages are handled, at its interval,
// without JUCE's timer thread, never catches up, is not entered again from a nested loop, and
// may be deleted from its own callback.
#include "ui/toolkit/LoopTimer.h"
#include "support/MessagePump.h"
#include "support/ThreadWakeUps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace temolan
{
namespace
{
struct CountingTimer : LoopTimer
{
    void timerCallback() override
    {
        ++calls;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        if (onCall)
            onCall();
    }

    int calls = 0;
    bool onMessageThread = true;
    std::function<void()> onCall;
};

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

int callsWhilePumping (CountingTimer& timer, int milliseconds)
{
    const int before = timer.calls;
    pumpFor (milliseconds);
    return timer.calls - before;
}
} // namespace

TEST (LoopTimer, TicksAtItsIntervalUntilStopped)
{
    CountingTimer timer;
    EXPECT_FALSE (timer.isTimerRunning());
    EXPECT_EQ (callsWhilePumping (timer, 100), 0) << "a timer never started ticks";

    timer.startTimer (20);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 20);
    // 25 due; a loaded machine may take fewer, none comes early.
    const int calls = callsWhilePumping (timer, 500);
    EXPECT_GE (calls, 10);
    EXPECT_LE (calls, 26);
    EXPECT_TRUE (timer.onMessageThread);

    // A new interval counts from the restart.
    timer.startTimer (300);
    EXPECT_EQ (callsWhilePumping (timer, 150), 0);
    EXPECT_GE (callsWhilePumping (timer, 400), 1);

    timer.stopTimer();
    EXPECT_FALSE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 0);
    EXPECT_EQ (callsWhilePumping (timer, 400), 0);

    timer.startTimer (0);
    EXPECT_EQ (timer.getTimerInterval(), 1) << "as JUCE's timers, an interval below 1 ms is 1 ms";
}

TEST (LoopTimer, ABusyLoopGetsOneCallNotTheMissedOnes)
{
    CountingTimer timer;
    timer.startTimer (50);
    pumpFor (60);

    // The message thread is busy for 500 ms: ten periods pass, one call follows (and at
    // most one more, when the next period ends within the 30 ms of pumping).
    juce::Thread::sleep (500);
    const int calls = callsWhilePumping (timer, 30);
    EXPECT_GE (calls, 1);
    EXPECT_LE (calls, 2);
}

TEST (LoopTimer, TicksWithoutWakingJuceTimerThread)
{
    // JUCE's timer thread runs (another timer keeps it alive) and looks for due timers at
    // least every 100 ms. A JUCE timer at 30 Hz woke it twice a tick on top.
    struct Idle : juce::Timer
    {
        void timerCallback() override {}
    } idle;
    idle.startTimer (5000);
    pumpFor (200);

    CountingTimer timer;
    timer.startTimer (33);
    const auto before = test::wakeUpsOfThreads ("JUCE Timer");
    const int calls = callsWhilePumping (timer, 1000);
    const auto wakeUps = test::wakeUpsOfThreads ("JUCE Timer") - before;
    EXPECT_GE (calls, 15);
    EXPECT_LT (wakeUps, 25) << calls << " ticks woke JUCE's timer thread " << wakeUps << " times";
}

TEST (LoopTimer, ANestedLoopInTheCallbackDoesNotEnterItAgain)
{
    CountingTimer timer;
    int deepest = 0, depth = 0;
    timer.onCall = [&]
    {
        deepest = std::max (deepest, ++depth);
        if (timer.calls == 1)
            pumpFor (100);
        --depth;
    };
    timer.startTimer (10);
    pumpFor (300);
    EXPECT_EQ (deepest, 1);
    EXPECT_GE (timer.calls, 3) << "it ticks on after the nested loop";
}

TEST (LoopTimer, ACallbackMayDeleteItsOwnTimer)
{
    auto timer = std::make_unique<CountingTimer>();
    timer->onCall = [&timer] { timer.reset(); };
    timer->startTimer (10);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return timer == nullptr; }, 2000));
    pumpFor (50);
}
} // namespace temolan
