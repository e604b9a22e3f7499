#include "ui/editor/LevelMeter.h"

#include "ui/toolkit/Palette.h"

namespace temolan
{
LevelMeter::LevelMeter (LevelMeterSource* sourceToShow, int meterSide)
    : source (sourceToShow), side (meterSide)
{
    setTitle (side == 0 ? "IN" : "OUT");
}

void LevelMeter::paint (juce::Graphics& g)
{
    paintBackground (g);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}
} // namespace temolan
