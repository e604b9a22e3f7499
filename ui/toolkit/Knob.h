#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace temolan
{
/** A rotary slider on one parameter: a whole drag is one undo step, arrow keys step it,
    Home/Backspace/Delete reset it, and a right-click opens its menu (with the host's own
    parameter menu when the host offers one). */
class Knob : public juce::Slider
{
public:
    Knob (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager);

    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The right-click menu: 1 reset, 2 enter a value, then the host's items. */
    juce::PopupMenu createContextMenu();
    void handleMenuResult (int result);

    /** What the value prompt does with the text the user confirmed. */
    void applyEnteredText (const juce::String& text);

    /** The value of the parameter's default in the slider's range. */
    double getDefaultValue() const;

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* const undoManager;

    enum MenuItem { resetItem = 1, enterValueItem = 2 };

private:
    void showContextMenu();
    void promptForValue();
    void beginUnnamedTransaction();
    void setValueWithinRange (double value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace temolan
