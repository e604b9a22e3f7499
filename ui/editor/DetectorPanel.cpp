#include "ui/editor/DetectorPanel.h"

#include "ui/toolkit/Palette.h"

namespace temolan
{
DetectorPanel::DetectorPanel (TemolanAudioProcessor& processorToShow, const LevelHistory& historyToShow)
    : processor (processorToShow), history (historyToShow)
{
    setTitle ("Detector");
}

void DetectorPanel::paint (juce::Graphics& g)
{
    paintBackground (g);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}
} // namespace temolan
