#pragma once

#include "ui/editor/Overlay.h"
#include "ui/toolkit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
/** The product's name, version, links and rights over the dimmed canvas. Closing only
    hides it. Message thread only. */
class AboutOverlay : public Overlay
{
public:
    AboutOverlay();

    /** Makes the overlay visible and frontmost, lays it out and takes the keyboard focus. */
    void show();

    /** The panel in the overlay's coordinates: 480 x 364, centred. */
    juce::Rectangle<int> panelBounds() const override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int panelWidth = 480, panelHeight = 364;

    juce::HyperlinkButton websiteLink;
    juce::HyperlinkButton supportLink;
    IconButton closeButton { IconButton::close, "Close", true };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
} // namespace temolan
