// The VST3 editor view opened and closed over and over in a host whose X error handler ends it
// on the first error, as a GTK host's does (Ardour's). The host destroys its own window, the
// one the view is embedded in, before it removes the view, with the pointer and the keyboard
// focus inside the plug-in's window. Runs on a display of its own, with and without a window
// manager (see CMakeLists), in a program of its own: the handler is installed before the
// plug-in is loaded.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/Vst3RunLoopFrame.h"
#include "host/Vst3Sdk.h"
#include "support/TempFolder.h"

#include <chrono>

// Last: Xlib's macros would clash with the names above.
#include "host/XHostWindow.h"

namespace
{
using namespace Steinberg;
using temolan::test::RecordingFrame;
using temolan::testhost::HostWindow;

// The plug-in's window once the server says it is viewable (a window manager first maps the
// host's window in a frame of its own), or 0.
Window waitForShownChild (HostWindow& host, RecordingFrame& runLoop)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (std::chrono::steady_clock::now() < end)
    {
        runLoop.pump (10);
        const auto children = host.children();
        if (children.size() == 1 && children[0].mapped)
            return children[0].id;
    }
    return 0;
}

TEST (Vst3WindowXErrors, WindowsClosedAfterTheHostsOwnWindowLeaveTheHostRunning)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    temolan::test::TempFolder home;
    XSetErrorHandler (temolan::testhost::endOnXError);

    temolan::test::Vst3Controller sdk;
    ASSERT_TRUE (sdk.ready);

    const auto cycles = temolan::testhost::windowCyclesForDisplay();
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE ("window " + std::to_string (cycle + 1));
        HostWindow host;
        ASSERT_NE (host.display, nullptr);
        RecordingFrame runLoop;

        auto* view = sdk.controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        ASSERT_EQ (view->setFrame (&runLoop), kResultOk);
        ASSERT_EQ (view->attached (reinterpret_cast<void*> (host.window), kPlatformTypeX11EmbedWindowID), kResultOk);

        const auto child = waitForShownChild (host, runLoop);
        EXPECT_NE (child, 0u) << "the plug-in's window was not shown";

        if (cycle == 0 && child != 0)
        {
            // The host resizes its window, then the view to fit it.
            XResizeWindow (host.display, host.window, 1600, 1000);
            ViewRect size { 0, 0, 1600, 1000 };
            EXPECT_EQ (view->onSize (&size), kResultTrue);
            runLoop.pump (50);
            ViewRect now {};
            view->getSize (&now);
            EXPECT_EQ (now.getWidth(), 1600);
            EXPECT_EQ (now.getHeight(), 1000);
        }

        if (child != 0)
        {
            XWarpPointer (host.display, 0, child, 0, 0, 0, 0, 200 + cycle * 10, 200);
            XSetInputFocus (host.display, child, RevertToParent, CurrentTime);
            XSync (host.display, False);
            runLoop.pump (30);
        }

        // Every other time the host removes the view in the same breath, before the plug-in
        // has heard that its window is gone (Ardour does).
        host.destroyWindow();
        if (cycle % 2 == 0)
            runLoop.pump (30);
        view->removed();
        view->setFrame (nullptr);
        view->release();
        runLoop.pump (10);
        if (child == 0)
            break;
    }
}
} // namespace
