#include "support/MessagePump.h"
#include "support/XErrors.h"
#include "ui/editor/TooltipKeeper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace temolan
{
namespace
{
// The display's pointer, moved by another client as a person moves it: the window gets the
// X server's enter, motion and leave events. (Moved from this process, the leave was lost.)
void movePointerTo (juce::Point<int> screenPosition)
{
    const auto command = "xdotool mousemove " + std::to_string (screenPosition.x) + " " + std::to_string (screenPosition.y);
    ASSERT_EQ (std::system (command.c_str()), 0) << command;
}

struct Window : juce::Component
{
    Window()
    {
        button.setTooltip ("Sibilance threshold");
        addAndMakeVisible (button);
        setBounds (100, 100, 400, 300);
        button.setBounds (40, 40, 120, 60);
    }

    juce::TextButton button { "Threshold" };
};
} // namespace

TEST (TooltipKeeper, ATipWindowStandsOnlyWhileThePointerIsOverTheOwner)
{
    juce::ScopedJuceInitialiser_GUI gui;
    test::ignoreXErrors();
    Window window;
    const auto outside = window.getScreenBounds().getBottomRight() + juce::Point<int> (200, 200);
    movePointerTo (outside);
    window.addToDesktop (0);
    window.setVisible (true);
    // JUCE shows tips only for the process in front.
    window.toFront (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return window.isShowing() && juce::Process::isForegroundProcess(); }));

    TooltipKeeper keeper (window, 100);
    EXPECT_TRUE (keeper.isShown());
    EXPECT_EQ (keeper.getWindow(), nullptr) << "no tip window while the pointer is elsewhere";

    // Over the button: a tip window on the owner, and after its delay the button's tip.
    movePointerTo (window.button.getScreenBounds().getCentre());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return keeper.getWindow() != nullptr; })) << "the pointer entered";
    EXPECT_EQ (keeper.getWindow()->getParentComponent(), &window);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return keeper.getWindow() != nullptr && keeper.getWindow()->isVisible(); }))
        << "the tip shows";

    // From the button to the owner's own area and back: the window stays.
    auto* tips = keeper.getWindow();
    movePointerTo (window.getScreenBounds().getTopLeft() + juce::Point<int> (300, 250));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (keeper.getWindow(), tips) << "moving between the owner's children keeps it";

    movePointerTo (outside);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return keeper.getWindow() == nullptr; })) << "the pointer left";

    // Off: entering makes none; on again over the owner: one at once.
    keeper.setShown (false);
    movePointerTo (window.button.getScreenBounds().getCentre());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return window.button.isMouseOver(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (keeper.getWindow(), nullptr);
    keeper.setShown (true);
    EXPECT_NE (keeper.getWindow(), nullptr);
    keeper.setShown (false);
    EXPECT_EQ (keeper.getWindow(), nullptr);

    movePointerTo (outside);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
} // namespace temolan
