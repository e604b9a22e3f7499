#pragma once

#include "ui/editor/Overlay.h"
#include "ui/toolkit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
/** The user guide of the interface language in a scrolling read-only view over the dimmed
    canvas. Closing only hides it. Message thread only. */
class HelpOverlay : public Overlay
{
public:
    HelpOverlay();

    /** Reads the guide of the current language and shows it from the top. */
    void show();

    /** Shows a guide text: its first line is the title, the rest (from the first character
        that is not white space) the body. CR LF reads as LF. */
    void showText (const juce::String& guide);

    /** The panel in the overlay's coordinates: at most 900 x 760, 30 from every edge. */
    juce::Rectangle<int> panelBounds() const override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String title;
    juce::TextEditor textView;
    IconButton closeButton { IconButton::close, "Close", true };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpOverlay)
};
} // namespace temolan
