#pragma once

#include <juce_events/juce_events.h>

#include <pluginterfaces/gui/iplugview.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace temolan::test
{
using namespace Steinberg;

// The host's side of the window: Ardour's answer to resizeView is the view's onSize with the
// size asked for, at once. Like every Linux host it is also the plug-in's run loop (IRunLoop),
// which the test turns on its own thread: the plug-in then handles its window's events on the
// thread that calls into it. Without one, the plug-in handles them on a thread of its own while
// the host's calls use the same X connection, and libX11 can deadlock the two over an X error.
class RecordingFrame final : public IPlugFrame, public Linux::IRunLoop
{
public:
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        requests.push_back (*newSize);
        return view->onSize (newSize);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.handler == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    // JUCE's plug-in turns its timers through its message queue's file descriptor.
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

    /** Turns the run loop and this program's own messages for ms milliseconds. Everything the
        plug-in does for its window, resizeView too, then runs on the test's thread. */
    void pump (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        do
        {
            // Handlers may be added or removed by the calls they get.
            const auto waiting = handlers;
            std::vector<pollfd> fds;
            for (const auto& h : waiting)
                fds.push_back ({ h.fd, POLLIN, 0 });
            if (poll (fds.data(), (nfds_t) fds.size(), 5) > 0)
                for (size_t i = 0; i < fds.size(); ++i)
                    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && isRegistered (waiting[i]))
                    {
                        timerCalls += isTimerDescriptor (waiting[i].fd) ? 1 : 0;
                        waiting[i].handler->onFDIsSet (waiting[i].fd);
                    }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        } while ((juce::int32) (end - juce::Time::getMillisecondCounter()) > 0);
    }

    /** Turns the run loop until the condition holds, for at most 15 seconds of a loaded machine;
        returns whether it came to hold. */
    template <typename Condition>
    bool pumpUntil (Condition&& condition)
    {
        for (int turns = 0; turns < 1500 && ! condition(); ++turns)
            pump (10);
        return condition();
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    size_t handlerCount() const { return handlers.size(); }

    /** Calls the loop made for the plug-in's timer descriptors (its editor's tick). */
    int timerCalls = 0;

    std::vector<ViewRect> taken() { return std::exchange (requests, {}); }

    /** Whether any of the plug-in's timer descriptors in the loop is set to expire. */
    bool anyTimerArmed() const
    {
        for (const auto& h : handlers)
            if (isTimerDescriptor (h.fd) && isArmed (h.fd))
                return true;
        return false;
    }

private:
    struct Handler
    {
        Linux::IEventHandler* handler;
        int fd;
    };

    static bool isTimerDescriptor (int fd)
    {
        char target[64] {};
        const auto path = "/proc/self/fd/" + std::to_string (fd);
        return readlink (path.c_str(), target, sizeof (target) - 1) > 0 && std::string (target).find ("timerfd") != std::string::npos;
    }

    // A disarmed timer descriptor shows "it_value: (0, 0)" in /proc (whose files report a size
    // of 0, so they are read as a stream).
    static bool isArmed (int fd)
    {
        std::ifstream info ("/proc/self/fdinfo/" + std::to_string (fd));
        for (std::string line; std::getline (info, line);)
            if (line.rfind ("it_value:", 0) == 0)
                return line.find ("(0, 0)") == std::string::npos;
        return false;
    }

    bool isRegistered (const Handler& h) const
    {
        return std::any_of (handlers.begin(), handlers.end(), [&h] (const auto& other) { return other.handler == h.handler && other.fd == h.fd; });
    }

    std::vector<ViewRect> requests;
    std::vector<Handler> handlers;
};
} // namespace temolan::test
