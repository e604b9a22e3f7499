#pragma once

// Stand-in until the panel is built: a plain component over the Reduction card.

#include "ui/editor/Animated.h"
#include "ui/editor/LevelHistory.h"
#include "processor/TemolanAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
class ReductionPanel : public juce::Component,
                       public juce::SettableTooltipClient,
                       public Animated
{
public:
    ReductionPanel (TemolanAudioProcessor& processorToShow, const LevelHistory& historyToShow);

    void tick() override {}
    void paint (juce::Graphics& g) override;

    TemolanAudioProcessor& processor;
    const LevelHistory& history;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReductionPanel)
};
} // namespace temolan
