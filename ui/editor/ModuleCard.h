#pragma once

// Stand-in until the module card is built: holds the content area and lays it out.

#include "ui/toolkit/SectionHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace temolan
{
class ModuleCard : public juce::Component
{
public:
    ModuleCard (const juce::String& cardId, const juce::String& cardTitle, juce::Colour cardAccent,
                int preferredCardWidth, bool usePlusMinusGlyphs);

    void setCollapsed (bool shouldBeCollapsed);
    void setSummary (const juce::String& text);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String id;
    juce::String title;
    juce::Colour accent;
    int preferredWidth = 0;
    SectionHost content;
    std::function<void (juce::Rectangle<int>)> onLayoutContent;
    std::function<void (juce::Graphics&, ModuleCard&, bool dragging)> onPaintCard;
    std::function<void()> onCollapseToggle;
    std::function<void()> onDragEnd;
    std::function<void (int)> onDrag;
    juce::String summary;
    bool plusMinusGlyphs = false;
    bool collapsed = false;
    bool dragging = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleCard)
};
} // namespace temolan
