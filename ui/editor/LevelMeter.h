#pragma once

// Stand-in until the panel is built: a plain component that draws its well.

#include "ui/editor/Animated.h"
#include "processor/LevelMeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
class LevelMeter : public juce::Component,
                   public juce::SettableTooltipClient,
                   public Animated
{
public:
    LevelMeter (LevelMeterSource* sourceToShow, int meterSide);

    void tick() override {}
    void paint (juce::Graphics& g) override;

    LevelMeterSource* source;
    int side;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace temolan
