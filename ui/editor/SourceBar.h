#pragma once

// Stand-in until the source bar is built: a plain component over the source bar card.

#include "ui/editor/Animated.h"
#include "ui/editor/ScopeHistory.h"
#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
class SourceBar : public juce::Component,
                  public Animated
{
public:
    SourceBar (TemolanAudioProcessor& processorToDrive, const ScopeHistory& scope,
               OfflineRenderer& renderer);

    void tick() override {}

    TemolanAudioProcessor& processor;
    const ScopeHistory& scopeHistory;
    OfflineRenderer& offlineRenderer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceBar)
};
} // namespace temolan
