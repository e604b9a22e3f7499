#include "ui/editor/AboutOverlay.h"

#include "ui/toolkit/Palette.h"

namespace temolan
{
AboutOverlay::AboutOverlay()
{
    setVisible (false);
    setWantsKeyboardFocus (true);
}

void AboutOverlay::show()
{
    setVisible (true);
    toFront (true);
    resized();
    grabKeyboardFocus();
}

void AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Palette::blackVeil);
}

void AboutOverlay::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

bool AboutOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    setVisible (false);
    return true;
}
} // namespace temolan
