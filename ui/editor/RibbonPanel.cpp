#include "ui/editor/RibbonPanel.h"

#include "ui/toolkit/Palette.h"

namespace temolan
{
RibbonPanel::RibbonPanel (const LevelHistory& historyToShow)
    : history (historyToShow)
{
    setTitle ("Sibilance ribbon");
}

void RibbonPanel::paint (juce::Graphics& g)
{
    paintBackground (g);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}
} // namespace temolan
