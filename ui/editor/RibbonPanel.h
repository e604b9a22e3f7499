#pragma once

// Stand-in until the panel is built: a plain component that draws its well.

#include "ui/editor/Animated.h"
#include "ui/editor/LevelHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
class RibbonPanel : public juce::Component,
                    public juce::SettableTooltipClient,
                    public Animated
{
public:
    RibbonPanel (const LevelHistory& historyToShow);

    void tick() override {}
    void paint (juce::Graphics& g) override;

    const LevelHistory& history;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RibbonPanel)
};
} // namespace temolan
