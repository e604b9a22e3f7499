#pragma once

// Stand-in until the guide overlay is built: a veil over the canvas that Escape or a click closes.

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
class HelpOverlay : public juce::Component
{
public:
    HelpOverlay();

    void show();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpOverlay)
};
} // namespace temolan
