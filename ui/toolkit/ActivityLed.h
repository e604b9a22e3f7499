#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
/** A labelled lamp that glows with a level from 0 to 1. */
class ActivityLed : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    ActivityLed (const juce::String& label, juce::Colour colour);

    /** Small moves are ignored, but going dark or lighting up always repaints. */
    void setLevel (float newLevel);
    float getLevel() const noexcept { return level; }

    void paint (juce::Graphics& g) override;

    juce::String label;
    juce::Colour colour;

private:
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActivityLed)
};
} // namespace temolan
