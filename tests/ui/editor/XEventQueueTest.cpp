// The X side of the editor's tick, with Xlib's own declarations: an input event that a
// reply-reading call left in Xlib's queue reaches the editor's components after the next
// tick, though no more data arrives on the connection.
#include "support/EditorTestSupport.h"
#include "support/XErrors.h"
#include "platform/DesktopCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <vector>

#include "support/XlibLast.h"

namespace temolan
{
namespace
{
void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

TEST (EditorXEvents, AnEventLeftInXlibsQueueIsHandledAfterTheNextTick)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    test::ignoreXErrors();
    editor.addToDesktop (0);
    editor.setVisible (true);
    for (int i = 0; i < 10; ++i)
        pumpFor (30);

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE (xlib, nullptr);
    using PutBack = int (*) (::Display*, XEvent*);
    auto putBack = reinterpret_cast<PutBack> (dlsym (xlib, "XPutBackEvent"));
    ASSERT_NE (putBack, nullptr);

    // The pointer arrives over the band's lower edge, as a motion event that came in while
    // some call waited for its reply: it sits in Xlib's queue, the socket is empty.
    auto& panel = EditorTestAccess::spectrumPanel (editor);
    // What reached the panel; the zone itself may be reset by a later leave when other
    // programs move the real pointer on the same display.
    struct MoveRecorder : juce::MouseListener
    {
        void mouseMove (const juce::MouseEvent& e) override { zones.push_back (panel.zoneAt (e.position)); }
        explicit MoveRecorder (SpectrumPanel& p) : panel (p) {}
        SpectrumPanel& panel;
        std::vector<int> zones;
    } moves (panel);
    panel.addMouseListener (&moves, false);
    const auto at = editor.getLocalPoint (&panel, panel.currentBandLayout().frequencyHandle.getCentre()).roundToInt();
    XEvent motion {};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.display = display;
    motion.xmotion.window = (::Window) (juce::pointer_sized_uint) editor.getPeer()->getNativeHandle();
    motion.xmotion.x = at.x;
    motion.xmotion.y = at.y;
    motion.xmotion.same_screen = True;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        putBack (display, &motion);
    }
    ASSERT_TRUE (bmc::platform::windowEventsAreQueued());

    pumpFor (60);   // the loop alone waits on the socket and does not see it
    rig.tick();
    pumpFor (60);
    // Only this event counts: on a busy display another may have come into the queue since,
    // read by some call that waited for its reply, and waits for the next tick in turn.
    using Predicate = int (*) (::Display*, XEvent*, XPointer);
    using CheckIf = int (*) (::Display*, XEvent*, Predicate, XPointer);
    auto checkIf = reinterpret_cast<CheckIf> (dlsym (xlib, "XCheckIfEvent"));
    ASSERT_NE (checkIf, nullptr);
    const Predicate isTheMotion = [] (::Display*, XEvent* e, XPointer arg)
    {
        const auto& m = reinterpret_cast<XEvent*> (arg)->xmotion;
        return (int) (e->type == MotionNotify && e->xmotion.window == m.window && e->xmotion.x == m.x && e->xmotion.y == m.y);
    };
    XEvent left {};
    bool stillQueued = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        stillQueued = checkIf (display, &left, isTheMotion, reinterpret_cast<XPointer> (&motion)) != 0;
    }
    dlclose (xlib);
    EXPECT_FALSE (stillQueued) << "the event still waits in Xlib's queue";
    EXPECT_TRUE (std::find (moves.zones.begin(), moves.zones.end(), (int) frequencyZone) != moves.zones.end())
        << "the hover did not reach the band";
    panel.removeMouseListener (&moves);
    editor.removeFromDesktop();
}
} // namespace temolan
