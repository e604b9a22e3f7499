#include "ui/editor/UpdateOverlay.h"

#include "ui/toolkit/Palette.h"

namespace temolan
{
UpdateOverlay::UpdateOverlay()
{
    setVisible (false);
    setWantsKeyboardFocus (true);
}

void UpdateOverlay::check (bool)
{
    if (installKind == bmc::update::InstallKind::packaged)
        return;
    checkInFlight = true;
}

void UpdateOverlay::presentIfPending()
{
    if (! showPending || state != available || (canShow && ! canShow()))
        return;
    showPending = false;
    setVisible (true);
    toFront (true);
    resized();
    grabKeyboardFocus();
}

void UpdateOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Palette::blackVeil);
}

bool UpdateOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    setVisible (false);
    return true;
}
} // namespace temolan
