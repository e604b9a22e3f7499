#pragma once

// Stand-in until the header bar is built: a plain component over the header card.

#include "ui/editor/Animated.h"
#include "processor/TemolanAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace temolan
{
class HeaderBar : public juce::Component,
                  public Animated
{
public:
    explicit HeaderBar (TemolanAudioProcessor& processorToDrive);

    void tick() override {}

    /** Opens the name dialog that saves the current settings as a user preset. */
    void savePreset() {}

    std::function<void (juce::Component* anchor)> onShowSettings;
    std::function<void()> onTogglePresetPanel;
    std::function<void()> onShowGuide;

    TemolanAudioProcessor& processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace temolan
