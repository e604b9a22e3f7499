/*
 * Implements a row of pill segments bound to one parameter through a ParameterAttachment. Clicks
 * and keys go through select, which sets the parameter as one complete gesture. The attachment's
 * callback then rounds the value to an index, stores it in selected and repaints, so selected
 * changes only through that callback. Labels come from an AudioParameterChoice's choices; for any
 * other parameter the list stays empty, and no segment is hit or drawn.
 */
#include "ui/toolkit/SegmentedControl.h"

#include "ui/toolkit/CustomLookAndFeel.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
SegmentedControl::SegmentedControl (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                    juce::Colour accent, const juce::String& tooltip)
    : parameter (*state.getParameter (parameterID))
{
    attachment = std::make_unique<juce::ParameterAttachment> (
        parameter,
        [this] (float value)
        {
            // The callback receives the parameter's value in its own units, which for a choice is
            // the index as a float, so 2.0 gives segment 2.
            const int index = juce::roundToInt (value);
            if (index != selected)
            {
                selected = index;
                repaint();
            }
        },
        state.undoManager);

    setAccent (*this, accent);

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        for (const auto& text : choice->choices)
            labels.add (text == "Off" ? tr ("Off") : text);

    setTooltip (tooltip);
    setDescription (tooltip);
    setTitle (parameter.getName (64));
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Pulls the current value through the callback, so selected matches the parameter from the
    // start.
    attachment->sendInitialUpdate();
}

SegmentedControl::~SegmentedControl()
{
    attachment.reset();
}

float SegmentedControl::getSegmentWidth() const
{
    const int n = labels.size();
    const float inner = (float) std::max (getWidth() - 8, 0);
    // The inner width is the width less 4 on each side, shared by n segments with 2-unit gaps.
    // Width 208 with 3 labels gives (200 - 4) / 3 ≈ 65.3.
    return n < 2 ? inner : (inner - 2.0f * (float) (n - 1)) / (float) n;
}

juce::Rectangle<float> SegmentedControl::getSegmentBounds (int index) const
{
    const float s = getSegmentWidth();
    return { 4.0f + (float) index * (s + 2.0f), 4.0f, s, (float) std::max (getHeight() - 8, 0) };
}

int SegmentedControl::segmentAt (juce::Point<float> position) const
{
    const int n = labels.size();
    if (n == 0 || position.y < 0.0f || position.y >= (float) getHeight())
        return -1;

    const float s = getSegmentWidth();
    for (int i = 0; i < n; ++i)
    {
        // Each hit area reaches 1 unit past both sides of its segment, so each 2-unit gap is split
        // between its two neighbours.
        const float left = 4.0f + (float) i * (s + 2.0f) - 1.0f;
        if (position.x >= left && position.x < left + s + 2.0f)
            return i;
    }

    return -1;
}

void SegmentedControl::select (int index)
{
    // Out-of-range indices and the current selection are ignored, so repeated clicks on one
    // segment add no undo steps.
    if (index != selected && index >= 0 && index < labels.size())
        attachment->setValueAsCompleteGesture ((float) index);
}

void SegmentedControl::mouseMove (const juce::MouseEvent& e)
{
    const int segment = segmentAt (e.position);
    if (segment != hovered)
    {
        hovered = segment;
        repaint();
    }
}

void SegmentedControl::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void SegmentedControl::mouseDown (const juce::MouseEvent& e)
{
    const int segment = segmentAt (e.position);
    if (segment >= 0)
        select (segment);
}

bool SegmentedControl::keyPressed (const juce::KeyPress& key)
{
    const int n = labels.size();
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
    {
        // Return and space step forward and wrap: with 3 labels, 2 goes to 0. With no labels, the
        // target 0 fails the range check in select.
        select ((selected + 1) % std::max (n, 1));
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey)
    {
        // Arrow keys stop at the ends instead of wrapping, and the key is still reported as
        // handled.
        select (std::max (selected - 1, 0));
        return true;
    }

    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
    {
        select (std::min (selected + 1, n - 1));
        return true;
    }

    return false;
}

// Its focus frame is its own drawing: without these the frame showed only after the next
// selection or hover, and stayed on after the focus had moved on.
void SegmentedControl::focusGained (FocusChangeType)
{
    repaint();
}

void SegmentedControl::focusLost (FocusChangeType)
{
    repaint();
}

void SegmentedControl::paint (juce::Graphics& g)
{
    const auto accent = findAccent (this, Palette::accent);
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const juce::Rectangle<float> track (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    const float trackCorner = (h - 1.0f) / 2.0f;

    g.setColour (Palette::well);
    g.fillRoundedRectangle (track, trackCorner);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (track, trackCorner, 1.0f);

    const float s = getSegmentWidth();
    const bool enabled = isEnabled();

    for (int i = 0; i < labels.size(); ++i)
    {
        const auto r = getSegmentBounds (i);
        const bool isSelected = i == selected;

        if (isSelected)
            fillAccentPill (g, r, accent);
        else if (i == hovered)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
            g.fillRoundedRectangle (r, r.getHeight() / 2.0f);
        }

        const int weight = isSelected ? 600 : 400;
        auto font = getFont (11.5f, weight, 0.0f);
        // A label wider than the segment less 4 units drops to the 10-point font.
        if (font.getStringWidthFloat (labels[i]) > s - 4.0f)
            font = getFont (10.0f, weight, 0.0f);

        g.setFont (font);
        g.setColour (! enabled ? Palette::textFaint : (isSelected ? accentTextColour (accent) : Palette::textDim));
        drawText (g, labels[i], r, juce::Justification::centred, false);
    }

    if (focusFramesVisible && hasKeyboardFocus (false))
        drawFocusFrame (g, track, trackCorner);
}
} // namespace temolan
