#pragma once

#include "ui/toolkit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
/** The product's name, version, links and rights over the dimmed canvas. Closing only
    hides it. Message thread only. */
class AboutOverlay : public juce::Component
{
public:
    AboutOverlay();

    /** Makes the overlay visible and frontmost, lays it out and takes the keyboard focus. */
    void show();

    /** The panel in the overlay's coordinates: 480 x 364, centred. */
    juce::Rectangle<int> panelBounds() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    static constexpr int panelWidth = 480, panelHeight = 364;

    juce::HyperlinkButton websiteLink;
    juce::HyperlinkButton supportLink;
    IconButton closeButton { IconButton::close, "Close", true };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};

/** Escape with none of Shift, Ctrl and Alt: what closes an overlay. */
bool isPlainEscape (const juce::KeyPress& key);
} // namespace temolan
