#pragma once

// Stand-in until the module rack is built: cards side by side, sharing the width.

#include "ui/editor/ModuleCard.h"

#include <functional>
#include <vector>

namespace temolan
{
class ModuleRack : public juce::Component
{
public:
    ModuleRack();

    void add (ModuleCard* card);
    void layoutCards (bool animate);
    juce::String getLayoutString() const;
    void applyLayoutString (const juce::String& text);

    void resized() override;

    std::function<void()> onLayoutChanged;
    std::vector<ModuleCard*> cards;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleRack)
};
} // namespace temolan
