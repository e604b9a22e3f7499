#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace temolan
{
/** A row of segments for a choice parameter with few choices. Every selection is one
    complete gesture and one undo step. */
class SegmentedControl : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    SegmentedControl (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                      juce::Colour accent, const juce::String& tooltip);
    ~SegmentedControl() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    /** Sets the parameter to the segment's choice (nothing when it is already selected). */
    void select (int index);
    /** The segment whose hit area holds the point (the gaps belong to the segment on
        their right), or -1. */
    int segmentAt (juce::Point<float> position) const;
    juce::Rectangle<float> getSegmentBounds (int index) const;

    int getSelected() const noexcept { return selected; }
    int getHovered() const noexcept { return hovered; }

    juce::RangedAudioParameter& parameter;
    juce::StringArray labels;

private:
    float getSegmentWidth() const;

    int selected = 0;
    int hovered = -1;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedControl)
};
} // namespace temolan
