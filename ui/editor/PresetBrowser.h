#pragma once

// Stand-in until the preset browser is built: a plain component over the preset column.

#include "ui/editor/Animated.h"
#include "processor/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace temolan
{
class PresetBrowser : public juce::Component,
                      public Animated
{
public:
    explicit PresetBrowser (PresetManager& presetsToShow);

    void tick() override {}

    std::function<void()> onSavePreset;
    std::function<void()> onTogglePresetPanel;

    PresetManager& presetManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace temolan
