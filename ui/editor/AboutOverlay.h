#pragma once

// Stand-in until the about overlay is built: a veil over the canvas that Escape or a click closes.

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
class AboutOverlay : public juce::Component
{
public:
    AboutOverlay();

    void show();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
} // namespace temolan
