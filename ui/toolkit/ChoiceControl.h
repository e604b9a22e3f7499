/*
 * A component holding one combo box that an attachment keeps in step with a choice parameter; the
 * component also listens to the pointer over the box and repaints it, so the hover outline
 * updates.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace temolan
{
/** A combo box on a choice parameter; item id = choice index + 1. */
class ChoiceControl : public juce::Component
{
public:
    ChoiceControl (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                   const juce::String& caption, juce::Colour accent, const juce::String& tooltip);
    ~ChoiceControl() override;

    void resized() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    juce::ComboBox box;

private:
    // Declared after box, so it is destroyed before the box it drives; the destructor also resets
    // it first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceControl)
};
} // namespace temolan
