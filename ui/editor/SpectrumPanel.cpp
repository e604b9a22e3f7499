#include "ui/editor/SpectrumPanel.h"

#include "ui/toolkit/Palette.h"

namespace temolan
{
SpectrumPanel::SpectrumPanel (TemolanAudioProcessor& processorToShow, const SpectrumAnalyser& analyserToShow)
    : processor (processorToShow), analyser (analyserToShow)
{
    setTitle ("Sibilance spectrum");
}

void SpectrumPanel::paint (juce::Graphics& g)
{
    paintBackground (g);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}
} // namespace temolan
