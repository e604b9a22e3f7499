#include "ui/editor/HelpOverlay.h"

#include "ui/toolkit/Palette.h"

namespace temolan
{
HelpOverlay::HelpOverlay()
{
    setVisible (false);
    setWantsKeyboardFocus (true);
}

void HelpOverlay::show()
{
    setVisible (true);
    toFront (true);
    resized();
    grabKeyboardFocus();
}

void HelpOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Palette::blackVeil);
}

void HelpOverlay::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

bool HelpOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    setVisible (false);
    return true;
}
} // namespace temolan
