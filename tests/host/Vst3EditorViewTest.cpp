// The VST3 editor view's size calls as a Linux host makes them (IPlugView, IPlugFrame), in this
// program and in its copy named like Ardour (see CMakeLists), where the plug-in sizes its window
// itself: Ardour lets a plug-in that answers canResize true be sized only by its own frame.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/Vst3Sdk.h"
#include "support/TempFolder.h"
#include "support/XErrors.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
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

    bool isRegistered (const Handler& h) const
    {
        return std::any_of (handlers.begin(), handlers.end(), [&h] (const auto& other) { return other.handler == h.handler && other.fd == h.fd; });
    }

    std::vector<ViewRect> requests;
    std::vector<Handler> handlers;
};

/** Runs a command while the host's run loop turns, as a host's window goes on while the user
    works it; returns the command's exit code. */
int runWhilePumping (const juce::String& command, RecordingFrame& frame)
{
    juce::ChildProcess process;
    if (! process.start (command, 0))
        return -1;
    while (process.isRunning())
        frame.pump (10);
    return (int) process.getExitCode();
}

ViewRect sizeOf (IPlugView& view)
{
    ViewRect rect {};
    view.getSize (&rect);
    return rect;
}

TEST (Vst3EditorView, SizesGoThroughTheEditorsRulesAndItsCornerResizesTheHostWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    temolan::test::TempFolder home;
    temolan::test::Vst3Controller sdk;
    ASSERT_TRUE (sdk.ready);
    temolan::test::ignoreXErrors();

    auto* view = sdk.controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

    // The plug-in and this program tell the host apart the same way: by the program's name.
    const bool inArdour = juce::PluginHostType().isArdour();
    EXPECT_EQ (view->canResize(), inArdour ? kResultFalse : kResultTrue);

    // The host's window, at the top left of the screen.
    juce::Component hostWindow;
    hostWindow.setBounds (0, 0, 1700, 1000);
    hostWindow.setOpaque (true);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    RecordingFrame frame;
    ASSERT_EQ (view->setFrame (&frame), kResultOk);
    ASSERT_EQ (view->attached (hostWindow.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_GT (frame.handlerCount(), 0u) << "the plug-in did not join the host's run loop";

    // The view goes before the host's window and its frame, also when a check stops the test.
    struct Detach
    {
        ~Detach()
        {
            view->removed();
            view->setFrame (nullptr);
            view->release();
            window.removeFromDesktop();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        }
        IPlugView* view;
        juce::Component& window;
    } detach { view, hostWindow };
    frame.pump (300);
    // The editor ticks from a timer descriptor, which only the host's loop turns here.
    EXPECT_GE (frame.timerCalls, 4) << "the editor did not tick in the host's run loop";
    auto size = sizeOf (*view);
    EXPECT_EQ (size.getWidth(), 1296);
    EXPECT_EQ (size.getHeight(), 810);
    frame.taken();

    if (! inArdour)
    {
        // A host that sizes the window asks first and gets sizes of the editor's shape.
        struct Case { int width, height, fittedWidth, fittedHeight; };
        for (const auto& c : { Case { 1200, 600, 1008, 630 }, Case { 1100, 900, 1100, 688 }, Case { 1440, 900, 1440, 900 } })
        {
            ViewRect rect { 0, 0, c.width, c.height };
            ASSERT_EQ (view->checkSizeConstraint (&rect), kResultTrue);
            EXPECT_EQ (rect.getWidth(), c.fittedWidth) << c.width << " x " << c.height;
            EXPECT_EQ (rect.getHeight(), c.fittedHeight) << c.width << " x " << c.height;
        }
        ViewRect fitted { 0, 0, 1100, 688 };
        ASSERT_EQ (view->onSize (&fitted), kResultTrue);
        frame.pump (200);
        size = sizeOf (*view);
        EXPECT_EQ (size.getWidth(), 1100);
        EXPECT_EQ (size.getHeight(), 688);
        frame.taken();
    }

    // The editor's own corner, dragged smaller and then larger: each time the host is asked for
    // a size of the editor's shape, and the view reports that size.
    const int startWidth = size.getWidth(), startHeight = size.getHeight();
    struct Drag { int dx, dy; bool smaller; };
    int width = startWidth, height = startHeight;
    for (const auto& d : { Drag { -180, -120, true }, Drag { 260, 160, false } })
    {
        const auto x = width - 6, y = height - 6;
        ASSERT_EQ (runWhilePumping ("xdotool mousemove " + juce::String (x) + " " + juce::String (y) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove "
                                        + juce::String (x + d.dx / 2) + " " + juce::String (y + d.dy / 2) + " sleep 0.2 mousemove "
                                        + juce::String (x + d.dx) + " " + juce::String (y + d.dy) + " sleep 0.3 mouseup 1",
                                    frame),
                   0);
        frame.pump (500);

        const auto requests = frame.taken();
        ASSERT_FALSE (requests.empty()) << "the corner did not ask the host to resize";
        const auto last = requests.back();
        EXPECT_NEAR ((double) last.getWidth() / last.getHeight(), 1.6, 0.005);
        if (d.smaller)
            EXPECT_LT (last.getWidth(), width);
        else
            EXPECT_GT (last.getWidth(), width);
        size = sizeOf (*view);
        EXPECT_EQ (size.getWidth(), last.getWidth());
        EXPECT_EQ (size.getHeight(), last.getHeight());
        width = size.getWidth();
        height = size.getHeight();
    }

}
} // namespace
