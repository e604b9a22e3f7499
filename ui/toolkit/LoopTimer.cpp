#include "ui/toolkit/LoopTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace temolan
{
struct LoopTimer::Fallback final : juce::Timer
{
    explicit Fallback (LoopTimer& o) : owner (o) {}
    void timerCallback() override { owner.expired(); }
    LoopTimer& owner;
};

LoopTimer::LoopTimer()
{
    // Without a message manager there is no loop to take the descriptor, and it would never
    // be read.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        fd = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

    if (fd >= 0)
        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { expired(); });
    else
        fallback = std::make_unique<Fallback> (*this);
}

LoopTimer::~LoopTimer()
{
    *alive = false;
    if (fd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (fd);
        ::close (fd);
    }
}

void LoopTimer::startTimer (int intervalMs)
{
    interval = juce::jmax (1, intervalMs);

    if (fallback != nullptr)
    {
        fallback->startTimer (interval);
        return;
    }

    const timespec period { interval / 1000, (long) (interval % 1000) * 1000000L };
    const itimerspec spec { period, period };
    timerfd_settime (fd, 0, &spec, nullptr);
}

void LoopTimer::stopTimer()
{
    interval = 0;

    if (fallback != nullptr)
    {
        fallback->stopTimer();
        return;
    }

    const itimerspec disarmed {};
    timerfd_settime (fd, 0, &disarmed, nullptr);
}

void LoopTimer::expired()
{
    if (fd >= 0)
    {
        // Reading clears the descriptor; the count of missed periods is dropped on purpose.
        std::uint64_t periods = 0;
        if (::read (fd, &periods, sizeof (periods)) != (ssize_t) sizeof (periods))
            return;
    }

    // A callback that runs a nested message loop must not be entered again from inside it.
    if (interval <= 0 || inCallback)
        return;

    const auto stillAlive = alive;
    inCallback = true;
    timerCallback();
    if (*stillAlive)
        inCallback = false;
}
} // namespace temolan
