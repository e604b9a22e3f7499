#include "ui/editor/ReductionPanel.h"

namespace temolan
{
ReductionPanel::ReductionPanel (TemolanAudioProcessor& processorToShow, const LevelHistory& historyToShow)
    : processor (processorToShow), history (historyToShow)
{
    setTitle ("Reduction");
}

void ReductionPanel::paint (juce::Graphics& g)
{
    // The card and its readout well are in the canvas background.
    paintBackground (g);
}
} // namespace temolan
