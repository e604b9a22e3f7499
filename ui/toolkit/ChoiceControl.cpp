#include "ui/toolkit/ChoiceControl.h"

#include "ui/toolkit/CustomLookAndFeel.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
ChoiceControl::ChoiceControl (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                              const juce::String& caption, juce::Colour accent, const juce::String& tooltip)
{
    setAccent (*this, accent);

    const auto choices = state.getParameter (parameterID)->getAllValueStrings();
    for (int i = 0; i < choices.size(); ++i)
    {
        const auto text = tr (choices[i]);
        if (text.isNotEmpty())
            box.addItem (text, i + 1);
    }

    box.setTitle (caption);
    box.setTooltip (tooltip);
    addAndMakeVisible (box);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterID, box);

    // The box's outline brightens while the pointer is over the box or its text, but JUCE's
    // box repaints on neither: after the pointer left, the outline kept looking hovered.
    box.addMouseListener (this, true);
}

ChoiceControl::~ChoiceControl()
{
    box.removeMouseListener (this);
    attachment.reset();
}

void ChoiceControl::mouseEnter (const juce::MouseEvent&)
{
    box.repaint();
}

void ChoiceControl::mouseExit (const juce::MouseEvent&)
{
    box.repaint();
}

void ChoiceControl::resized()
{
    box.setBounds (getLocalBounds());
}
} // namespace temolan
