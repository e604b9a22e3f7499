// A thread of ours that runs JUCE's messages (a plug-in's while no host loop does) sleeps until
// something is there to handle: a posted message, a descriptor registered from another thread
// while it sleeps, or a wake to stop it. JUCE's own threads looked every millisecond.

#include "platform/MessageLoopWait.h"
#include "support/ThreadWakeUps.h"

#include <gtest/gtest.h>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// The name /proc shows for the pumping thread (at most 15 characters).
constexpr const char* pumpName = "loop wait pump";

/** JUCE's messages on a thread of its own, as a plug-in's message thread runs them. */
struct Pump final : juce::Thread
{
    Pump() : juce::Thread (pumpName) {}

    ~Pump() override { stop(); }

    void start()
    {
        startThread();
        ASSERT_TRUE (started.wait (5000));
    }

    bool stop()
    {
        signalThreadShouldExit();
        loopWait.wake();
        return stopThread (5000);
    }

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started.signal();
        while (! threadShouldExit())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                loopWait.wait();
    }

    juce::WaitableEvent started;
    bmc::platform::MessageLoopWait loopWait;
};

/** Gives JUCE's messages back to the test's own thread afterwards. */
struct PumpOnItsThread : ::testing::Test
{
    Pump pump;

    void SetUp() override { pump.start(); }

    void TearDown() override
    {
        EXPECT_TRUE (pump.stop()) << "a wake ends the wait";
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }
};

TEST_F (PumpOnItsThread, APostedMessageIsHandledOnThePumpingThread)
{
    juce::WaitableEvent handled;
    std::atomic<bool> onPump { false };
    juce::MessageManager::callAsync ([&]
    {
        onPump = juce::Thread::getCurrentThread() == &pump;
        handled.signal();
    });
    ASSERT_TRUE (handled.wait (5000));
    EXPECT_TRUE (onPump);
}

TEST_F (PumpOnItsThread, ItSleepsUntilADescriptorRegisteredMeanwhileIsReady)
{
    // A descriptor registered from this thread while the pump sleeps (an editor made on a host's
    // thread registers its timer so), ready in 300 ms: the pump wakes for the registration and
    // for the descriptor, a few times, not once a millisecond.
    const int fd = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    ASSERT_GE (fd, 0);
    juce::WaitableEvent ready;
    const auto before = temolan::test::wakeUpsOfThreads (pumpName);

    juce::LinuxEventLoop::registerFdCallback (fd, [&] (int descriptor)
    {
        std::uint64_t expirations = 0;
        [[maybe_unused]] const auto read = ::read (descriptor, &expirations, sizeof (expirations));
        ready.signal();
    });
    const itimerspec once { {}, { 0, 300 * 1000 * 1000 } };
    timerfd_settime (fd, 0, &once, nullptr);

    const bool handled = ready.wait (5000);
    const auto wakeUps = temolan::test::wakeUpsOfThreads (pumpName) - before;
    juce::LinuxEventLoop::unregisterFdCallback (fd);
    ::close (fd);

    EXPECT_TRUE (handled) << "the descriptor registered during the wait was never looked at";
    EXPECT_LT (wakeUps, 20) << "the pump woke " << wakeUps << " times in 300 ms with nothing to do";
}
} // namespace
