#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan::test
{
/** Gives a component on the desktop (or one of its children) the keyboard focus, waiting for the display when needed.
    Test programs run side by side on one display, and a window of another program may hold the
    display's focus for a moment: JUCE then refuses the focus until its own window has it back. */
inline bool takeKeyboardFocus (juce::Component& component, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        component.grabKeyboardFocus();
        if (component.hasKeyboardFocus (true) || juce::Time::getMillisecondCounter() > end)
            return component.hasKeyboardFocus (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}
} // namespace temolan::test
