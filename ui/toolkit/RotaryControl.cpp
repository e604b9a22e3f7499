#include "ui/toolkit/RotaryControl.h"

#include "ui/toolkit/CustomLookAndFeel.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/KeptPicture.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"

namespace temolan
{
RotaryControl::RotaryControl (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                              const juce::String& captionText, juce::Colour accent, const juce::String& tooltip)
    : caption (captionText),
      knob (*state.getParameter (parameterID), state.undoManager)
{
    knob.setTooltip (tooltip);
    knob.setDescription (tooltip);

    setAccent (*this, accent);

    addAndMakeVisible (knob);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, knob);

    const auto& range = knob.parameter.getNormalisableRange();
    knob.setDoubleClickReturnValue (true, (double) range.snapToLegalValue ((float) knob.getDefaultValue()),
                                    juce::ModifierKeys::altModifier);

    knob.addListener (this);
    // The value under the knob lights up while the knob is hovered, dragged or focused, but the
    // knob repaints only its own box on those changes: the value would keep its old colour.
    knob.addMouseListener (this, false);

    // Caption and value are lines of text: a window repainted in whole copies the kept picture
    // instead. The knob's own repaints reach it; caption and focus ring change without one.
    setCachedComponentImage (new KeptPicture (*this, [this]
    {
        return (juce::int64) (juce::uint32) caption.hashCode() << 1 | (juce::int64) diameter << 33
             | (juce::int64) (focusFramesVisible && knob.hasKeyboardFocus (false));
    }));
}

RotaryControl::~RotaryControl()
{
    knob.removeMouseListener (this);
    knob.removeListener (this);
    attachment.reset();
}

void RotaryControl::resized()
{
    const int d = std::min (diameter, getWidth() - 4);
    knob.setBounds ((getWidth() - d) / 2 - 2, 4, d + 4, d + 4);
}

juce::String RotaryControl::getValueText()
{
    return valueToText ? valueToText (knob.getValue()) : knob.getTextFromValue (knob.getValue());
}

void RotaryControl::paint (juce::Graphics& g)
{
    const bool enabled = isEnabled();
    const bool hovered = knob.isMouseOverOrDragging() || (focusFramesVisible && knob.hasKeyboardFocus (false));
    const float width = (float) getWidth();

    const float captionY = (float) (std::min (getWidth() - 4, diameter) + 18);
    g.setColour (enabled ? Palette::textDim : Palette::textFaint);
    drawTextLine (g, caption.toUpperCase(), getFont (9.5f, 400, 0.14f), 0.0f, captionY, width,
                  juce::Justification::centred);

    g.setColour (! enabled ? Palette::textFaint : (hovered ? Palette::focusRing : Palette::text));
    drawTextLine (g, getValueText(), getFont (diameter >= 64 ? 13.0f : 12.0f, 600, 0.0f), 0.0f, captionY + 16.0f,
                  width, juce::Justification::centred);
}

void RotaryControl::sliderValueChanged (juce::Slider*)
{
    repaint();
}

void RotaryControl::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void RotaryControl::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void RotaryControl::mouseUp (const juce::MouseEvent&)
{
    // A drag that ends outside the knob ends its hover too.
    repaint();
}

void RotaryControl::focusOfChildComponentChanged (FocusChangeType)
{
    repaint();
}
} // namespace temolan
