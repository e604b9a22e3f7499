/*
 * Declares a component that pairs a Knob with a caption and value text painted beneath it. The
 * knob is bound to one parameter of a value tree state through a slider attachment. The component
 * listens to the knob's value, mouse and focus changes and repaints itself in whole, so the value
 * text's colour follows hover and focus.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/toolkit/Knob.h"

#include <functional>
#include <memory>

namespace temolan
{
/** A knob with its caption and value text under it. */
class RotaryControl : public juce::Component,
                      private juce::Slider::Listener
{
public:
    RotaryControl (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                   const juce::String& caption, juce::Colour accent, const juce::String& tooltip);
    ~RotaryControl() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

    /** The value text shown under the caption. */
    juce::String getValueText();

    // When set, turns the knob's value into the shown text, in place of the knob's own
    // getTextFromValue.
    std::function<juce::String (double)> valueToText;
    juce::String caption;
    int diameter = 54;
    Knob knob;

private:
    void sliderValueChanged (juce::Slider*) override;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryControl)
};
} // namespace temolan
