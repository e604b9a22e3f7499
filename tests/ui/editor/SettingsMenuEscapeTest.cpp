// The settings menu as a person uses it: the real menu window, its item picked with the display's
// pointer, then the Escape key from the display. A click in the menu moves the display's focus to
// the menu's window, and the editor's window gets it back when the menu closes.
#include "HeaderBarTestAccess.h"
#include "support/EditorTestSupport.h"
#include "support/MessagePump.h"
#include "platform/DesktopCalls.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "support/XlibLast.h"

namespace temolan::test
{
namespace
{
using Access = EditorTestAccess;

/** The XTest calls, from the library on the system (the tests link no X library of their own). */
struct FakeInput
{
    FakeInput()
    {
        xtst = dlopen ("libXtst.so.6", RTLD_LAZY);
        xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (xtst == nullptr || xlib == nullptr)
            return;
        motion = reinterpret_cast<Motion> (dlsym (xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<Button> (dlsym (xtst, "XTestFakeButtonEvent"));
        key = reinterpret_cast<Key> (dlsym (xtst, "XTestFakeKeyEvent"));
        keycodeOf = reinterpret_cast<KeycodeOf> (dlsym (xlib, "XKeysymToKeycode"));
        flush = reinterpret_cast<Flush> (dlsym (xlib, "XFlush"));
        sync = reinterpret_cast<Sync> (dlsym (xlib, "XSync"));
    }

    // The library stays loaded: it hooks the close of JUCE's display connection, which comes later.
    bool works() const
    {
        return motion != nullptr && button != nullptr && key != nullptr && keycodeOf != nullptr && flush != nullptr && sync != nullptr;
    }

    /** Every event the server has made so far handled, as a person's next key would find them. */
    void handleWhatTheServerSent()
    {
        {
            auto* display = juce::XWindowSystem::getInstance()->getDisplay();
            juce::XWindowSystemUtilities::ScopedXLock lock;
            sync (display, False);
        }
        bmc::platform::dispatchQueuedWindowEvents();
    }

    void click (juce::Point<int> screen)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        motion (display, -1, screen.x, screen.y, 0);
        button (display, 1, True, 0);
        button (display, 1, False, 0);
        flush (display);
    }

    void pressEscape()
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto code = keycodeOf (display, 0xff1b); // XK_Escape
        key (display, code, True, 0);
        key (display, code, False, 0);
        flush (display);
    }

private:
    using Motion = int (*) (::Display*, int, int, int, unsigned long);
    using Button = int (*) (::Display*, unsigned int, int, unsigned long);
    using Key = int (*) (::Display*, unsigned int, int, unsigned long);
    using KeycodeOf = unsigned char (*) (::Display*, unsigned long);
    using Flush = int (*) (::Display*);
    using Sync = int (*) (::Display*, int);
    void* xtst = nullptr;
    void* xlib = nullptr;
    Motion motion = nullptr;
    Button button = nullptr;
    Key key = nullptr;
    KeycodeOf keycodeOf = nullptr;
    Flush flush = nullptr;
    Sync sync = nullptr;
};

juce::Component* openMenuWindow()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    return modal->getNumModalComponents() > 0 ? modal->getModalComponent (0) : nullptr;
}

/** The row of the open menu that shows the text. */
juce::Component* menuRow (juce::Component& menu, const juce::String& text)
{
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return child;
    return nullptr;
}
} // namespace

TEST (SettingsMenuWindow, PanelsPickedWithAClickCloseOnEscape)
{
    ShownEditor shown;
    shown.rig.editor->toFront (true);
    // After the window: JUCE loads the X library when it first needs it.
    FakeInput input;
    ASSERT_TRUE (input.works()) << "XTest is missing";
    auto& editor = *shown.rig.editor;
    HeaderBarTestAccess header (Access::headerBar (editor));
    auto& settingsButton = header.settingsButton;
    auto& about = Access::aboutOverlay (editor);
    auto& update = Access::updateOverlay (editor);
    ASSERT_NE (update.installKind, bmc::update::InstallKind::packaged);

    struct Case
    {
        const char* item;
        juce::Component* panel;
    };
    for (auto c : { Case { "About TEMOLAN", &about }, Case { "Check for updates...", &update } })
    {
        SCOPED_TRACE (c.item);

        // A control of the window has the keyboard, as after working the window.
        ASSERT_TRUE (pumpMessagesUntil ([&] { settingsButton.grabKeyboardFocus(); return settingsButton.hasKeyboardFocus (false); }));

        editor.showSettingsMenu (&settingsButton);
        ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuWindow() != nullptr && openMenuWindow()->isShowing(); }));
        auto* row = menuRow (*openMenuWindow(), c.item);
        ASSERT_NE (row, nullptr);
        const auto at = row->getScreenBounds().getCentre();

        // The menu takes no click in its first quarter second: click until it closes.
        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            if (openMenuWindow() == nullptr)
                return true;
            input.click (at);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
            return openMenuWindow() == nullptr;
        }));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return c.panel->isVisible(); }));

        // The window has its focus back, and has heard so: the FocusIn that comes with it hands
        // the focus to the control that had it before the menu.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.getPeer()->isFocused(); }));
        input.handleWhatTheServerSent();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return c.panel->hasKeyboardFocus (true); }, 2000))
            << "the focus stayed with the control behind the panel";

        input.pressEscape();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! c.panel->isVisible(); }, 3000)) << "Escape left the panel open";

        if (c.panel->isVisible())
        {
            input.pressEscape();
            pumpMessagesUntil ([&] { return ! c.panel->isVisible(); }, 1000);
            c.panel->setVisible (false);
        }
    }
}
} // namespace temolan::test
