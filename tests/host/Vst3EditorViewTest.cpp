// The VST3 editor view's size calls as a Linux host makes them (IPlugView, IPlugFrame), in this
// program and in its copy named like Ardour (see CMakeLists), where the plug-in sizes its window
// itself: Ardour lets a plug-in that answers canResize true be sized only by its own frame.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/Vst3RunLoopFrame.h"
#include "host/Vst3Sdk.h"
#include "support/TempFolder.h"
#include "support/XErrors.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Steinberg;
using temolan::test::RecordingFrame;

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

/** The host's window, at the top left of the screen. */
struct HostWindow final : juce::Component
{
    HostWindow()
    {
        setBounds (0, 0, 1700, 1000);
        setOpaque (true);
        addToDesktop (0);
        setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }
};

/** The view goes before the host's window and its frame, also when a check stops the test. */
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
};

/** The plug-in's editor view, made in a home of its own on a display. */
class Vst3EditorView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display";

        ASSERT_TRUE (sdk.ready);
        temolan::test::ignoreXErrors();
        view = sdk.controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
    }

    void attach (HostWindow& hostWindow, RecordingFrame& frame)
    {
        ASSERT_EQ (view->setFrame (&frame), kResultOk);
        ASSERT_EQ (view->attached (hostWindow.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    }

    temolan::test::TempFolder home;
    temolan::test::Vst3Controller sdk;
    IPlugView* view = nullptr;
};

TEST_F (Vst3EditorView, SizesGoThroughTheEditorsRulesAndItsCornerResizesTheHostWindow)
{
    ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

    // The plug-in and this program tell the host apart the same way: by the program's name.
    const bool inArdour = juce::PluginHostType().isArdour();
    EXPECT_EQ (view->canResize(), inArdour ? kResultFalse : kResultTrue);

    HostWindow hostWindow;

    RecordingFrame frame;
    ASSERT_NO_FATAL_FAILURE (attach (hostWindow, frame));
    EXPECT_GT (frame.handlerCount(), 0u) << "the plug-in did not join the host's run loop";

    const Detach detach { view, hostWindow };
    // The editor ticks from a timer descriptor, which only the host's loop turns here.
    EXPECT_TRUE (frame.pumpUntil ([&] { return frame.timerCalls >= 4; })) << "the editor did not tick in the host's run loop";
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
TEST_F (Vst3EditorView, AHostWindowHiddenAroundTheEditorStopsItsTickAndShowingItTicksAtOnce)
{
    // Ardour closes a plug-in's window by hiding its own and keeps the view attached.
    HostWindow hostWindow;
    RecordingFrame frame;
    ASSERT_NO_FATAL_FAILURE (attach (hostWindow, frame));
    const Detach detach { view, hostWindow };
    const auto pumpUntil = [&frame] (auto&& condition) { return frame.pumpUntil (condition); };

    ASSERT_TRUE (pumpUntil ([&] { return frame.timerCalls >= 4; })) << "the shown editor did not tick";
    ASSERT_TRUE (frame.anyTimerArmed());

    // Whatever may have brought the window back (the focus leaving it with the host's window)
    // starts one tick, which finds it still hidden: after those the tick rests for good.
    hostWindow.setVisible (false);
    ASSERT_TRUE (pumpUntil ([&] { return ! frame.anyTimerArmed(); })) << "hidden, the editor's tick runs on";
    frame.pump (500);
    ASSERT_TRUE (pumpUntil ([&] { return ! frame.anyTimerArmed(); })) << "hidden, the editor's tick runs on";
    frame.pump (1000);
    EXPECT_FALSE (frame.anyTimerArmed()) << "hidden, the editor's tick started again";

    hostWindow.setVisible (true);
    EXPECT_TRUE (pumpUntil ([&] { return frame.anyTimerArmed(); })) << "shown again, the editor's tick never started";
    const int callsShown = frame.timerCalls;
    EXPECT_TRUE (pumpUntil ([&] { return frame.timerCalls >= callsShown + 3; })) << "shown again, the editor does not tick";
}

} // namespace
