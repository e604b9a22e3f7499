#pragma once

// Stand-in until the panel is built: a plain component that draws its well.

#include "ui/editor/Animated.h"
#include "ui/editor/SpectrumAnalyser.h"
#include "processor/TemolanAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
class SpectrumPanel : public juce::Component,
                      public juce::TooltipClient,
                      public Animated
{
public:
    SpectrumPanel (TemolanAudioProcessor& processorToShow, const SpectrumAnalyser& analyserToShow);

    void tick() override {}
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override { return {}; }

    TemolanAudioProcessor& processor;
    const SpectrumAnalyser& analyser;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumPanel)
};
} // namespace temolan
