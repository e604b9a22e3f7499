#pragma once

#include "ui/editor/ModuleCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace temolan
{
/** The row of module cards: the open cards share the width in proportion to their
    preferred widths, the card opened longest ago collapses when they do not fit, and a
    card dragged by its header swaps places with its neighbours. The editor owns the cards. */
class ModuleRack : public juce::Component,
                   private juce::Timer
{
public:
    static constexpr int gap = 16;
    static constexpr int collapsedWidth = 46;
    static constexpr double animationMs = 170.0;

    ModuleRack();
    ~ModuleRack() override;

    void add (ModuleCard* card);
    void layoutCards (bool animate);
    void moveCard (ModuleCard* card, int offset);
    juce::String getLayoutString() const;
    void applyLayoutString (const juce::String& text);

    void resized() override;

    /** 46 for each collapsed card, the preferred width of each open one, 16 per gap. */
    int requiredWidth() const;

    /** Where each card of `cards` goes, in the same order. */
    std::vector<juce::Rectangle<int>> computeCardBounds() const;

    /** Moves the sliding cards to where they are at the tick clock's time; the timer calls it. */
    void advanceAnimations();
    bool isAnimating() const { return ! animations.empty(); }

    std::function<void()> onLayoutChanged;
    std::vector<ModuleCard*> cards;
    std::vector<ModuleCard*> openOrder;
    ModuleCard* draggedCard = nullptr;
    int dragStartX = 0;

private:
    struct CardAnimation
    {
        juce::Component::SafePointer<ModuleCard> card;
        juce::Rectangle<int> start, target;
        double startMs = 0.0;
    };

    void timerCallback() override { advanceAnimations(); }
    void toggleCollapsed (ModuleCard* card);
    void finishDrag();
    void place (ModuleCard* card, juce::Rectangle<int> target, bool animate);
    void stopAnimating (ModuleCard* card);

    std::vector<CardAnimation> animations;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleRack)
};
} // namespace temolan
