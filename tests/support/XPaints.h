#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan::test
{
/** How many of the window's shared-memory pictures the X server has not yet said it has
    taken; JUCE paints the window again only when none are left. 0 for a component that is no
    window, or without shared memory. */
int paintsAwaitingCompletion (juce::Component& window);
} // namespace temolan::test
