#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
/** The word mark at the left of the header bar. Clicks pass through to the bar. */
class Logo : public juce::Component
{
public:
    Logo();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};

/** The emblem picture with a soft glow around its frame, fitted into the box. Draws
    nothing when the embedded picture cannot be parsed. */
void drawLogoEmblem (juce::Graphics& g, juce::Rectangle<float> box);
} // namespace temolan
