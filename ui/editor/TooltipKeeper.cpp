#include "ui/editor/TooltipKeeper.h"

namespace temolan
{
TooltipKeeper::TooltipKeeper (juce::Component& ownerToWatch, int delay)
    : owner (ownerToWatch), delayMs (delay)
{
    owner.addMouseListener (this, true);
    // A window opened under the pointer gets no enter event.
    if (owner.isMouseOver (true))
        makeWindow();
}

TooltipKeeper::~TooltipKeeper()
{
    cancelPendingUpdate();
    owner.removeMouseListener (this);
}

void TooltipKeeper::setShown (bool shouldShow)
{
    shown = shouldShow;
    if (! shown)
        window.reset();
    else if (owner.isMouseOver (true))
        makeWindow();
}

void TooltipKeeper::makeWindow()
{
    if (shown && window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&owner, delayMs);
}

void TooltipKeeper::mouseEnter (const juce::MouseEvent&)
{
    makeWindow();
}

void TooltipKeeper::mouseMove (const juce::MouseEvent&)
{
    makeWindow();
}

void TooltipKeeper::mouseExit (const juce::MouseEvent&)
{
    // Moving from one child to the next leaves one before entering the other: decide once
    // the pointer has arrived.
    triggerAsyncUpdate();
}

void TooltipKeeper::handleAsyncUpdate()
{
    if (! owner.isMouseOver (true))
        window.reset();
}
} // namespace temolan
