#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
/** A panel over the dimmed canvas that closes on a press outside the panel and on a plain
    Escape. It starts hidden and takes the keyboard focus it is offered; while it shows, the
    keyboard focus of its window stays in it (or in another overlay). Message thread only. */
class Overlay : public juce::Component,
                private juce::FocusChangeListener
{
public:
    Overlay();
    ~Overlay() override;

    /** The panel in the overlay's coordinates; presses outside it close the overlay. */
    virtual juce::Rectangle<int> panelBounds() const = 0;

    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    /** What a press outside, a plain Escape and the close button do: hides the overlay. */
    virtual void closeOverlay();

    /** Makes the overlay visible and frontmost, lays it out and takes the keyboard focus when
        its window is on screen (the panel shows regardless). */
    void present();

    /** The dimmed canvas and the panel's rounded face with its hairline edge. */
    void paintBackdrop (juce::Graphics& g) const;

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};

/** Escape with none of Shift, Ctrl and Alt: what closes an overlay. */
bool isPlainEscape (const juce::KeyPress& key);
} // namespace temolan
