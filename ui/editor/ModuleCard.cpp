/*
 * Implements a module card that can be dragged and collapsed. A content component holding the
 * module's controls covers the whole card, with the collapse button and the drag grip above it;
 * collapsing hides the content and turns the card into a narrow strip whose title and summary are
 * drawn rotated. The mouse handlers tell a click from a drag by a 4 px threshold, start drags from
 * the header or anywhere on a collapsed strip, and report them as horizontal offsets through
 * onDrag and onDragEnd. Clicks and double clicks toggle through onCollapseToggle; the owner
 * supplies layout, card painting and every callback.
 */
#include "ui/editor/ModuleCard.h"

#include "ui/editor/PanelDrawing.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
namespace
{
// A press that moves further than this is a drag, not a click.
constexpr int dragThreshold = 4;
} // namespace

ModuleCard::ModuleCard (const juce::String& cardId, const juce::String& cardTitle, juce::Colour cardAccent,
                        int preferred, bool plusMinus)
    : id (cardId), title (cardTitle), accent (cardAccent), preferredWidth (preferred),
      collapseButton (plusMinus ? IconButton::minus : IconButton::chevronUp, "Collapse or open this module", true),
      plusMinusGlyphs (plusMinus)
{
    // The card's title also becomes the component's accessible title.
    setTitle (title);
    collapseButton.quiet = true;
    collapseButton.onClick = [this]
    {
        if (onCollapseToggle)
            onCollapseToggle();
    };

    // Empty content lets a press through to the card, so the card drags from anywhere
    // outside its controls.
    content.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (content);
    addAndMakeVisible (collapseButton);
}

int ModuleCard::glyphForState() const
{
    if (plusMinusGlyphs)
        return collapsed ? IconButton::plus : IconButton::minus;
    return collapsed ? IconButton::chevronDown : IconButton::chevronUp;
}

bool ModuleCard::isHeaderPoint (juce::Point<float> position) const
{
    // A collapsed strip counts as header everywhere, so it drags and opens from any point.
    return collapsed || position.y < (float) headerHeight;
}

void ModuleCard::repaintHeader()
{
    // Only the header band is repainted, clipped to the card's height.
    repaint (0, 0, getWidth(), juce::jmin (getHeight(), headerHeight));
}

void ModuleCard::setCollapsed (bool shouldBeCollapsed)
{
    collapsed = shouldBeCollapsed;
    content.setVisible (! collapsed);

    const int glyph = glyphForState();
    // The button is repainted only when its glyph actually changes.
    if (collapseButton.glyph != glyph)
    {
        collapseButton.setGlyph (glyph);
        collapseButton.repaint();
    }
    // Collapsing does not change the card's bounds, so resized is called here to move the button
    // and to lay out the content again.
    resized();
    repaint();
}

void ModuleCard::setSummary (const juce::String& text)
{
    if (text == summary)
        return;
    summary = text;
    // The summary is drawn only on a collapsed strip, so an open card skips the repaint.
    if (collapsed)
        repaint();
}

void ModuleCard::resized()
{
    const int w = getWidth();
    // On a strip the 24 px button is centred across the width; on an open card it sits 35 px from
    // the right edge.
    collapseButton.setBounds (collapsed ? (w - 24) / 2 : w - 35, 9, 24, 24);
    content.setBounds (0, 0, w, getHeight());
    // Layout is skipped while collapsed; setCollapsed calls resized again on opening, so the
    // content is laid out then.
    if (! collapsed && onLayoutContent)
        onLayoutContent ({ 0, 0, w, getHeight() });
}

void ModuleCard::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (onPaintCard)
    {
        // The dragging flag lets the owner draw the card differently while it is moved.
        onPaintCard (g, *this, dragging);
    }
    else
    {
        g.setColour (Palette::panel);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 22.0f);
    }

    g.setColour (hoverHeader || dragging ? Palette::textDim : Palette::grid);
    // A 2 x 3 grid of 3 px dots at 5 px steps, 8 px wide: at the top left of an open card, centred
    // near the bottom of a strip.
    const juce::Point<float> grip = collapsed ? juce::Point<float> ((float) (w / 2 - 4), (float) (h - 26))
                                              : juce::Point<float> (16.0f, 17.0f);
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            g.fillEllipse (grip.x + 5.0f * (float) column, grip.y + 5.0f * (float) row, 3.0f, 3.0f);

    if (! collapsed)
        return;

    // The strip reads from bottom to top.
    juce::Graphics::ScopedSaveState saved (g);
    // The rotation by minus a quarter turn makes the local x axis run upward from a point 38 px
    // above the bottom centre, and local y run to the right, so the title line lies left of that
    // centre line and the summary right of it.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                        .translated ((float) w / 2.0f, (float) (h - 38)));

    // The strip is too short for the title and the summary on one line in most languages: the
    // title takes a line of its own, from the dot up to the collapse button, and the summary the
    // line beside it. A title too long for its line gives up its letter spacing.
    const float room = (float) juce::jmax (h - 91, 0);
    const auto titleText = tr (title.toUpperCase());
    auto titleFont = legibleFont (g, getFont (11.0f, 600, 0.22f));
    // The title is measured with the wide letter spacing first and redrawn with narrow spacing
    // only when it does not fit.
    if (measureTextWidth (titleFont, titleText) > room)
        titleFont = legibleFont (g, getFont (11.0f, 600, 0.04f));

    drawGlowDot (g, { 3.5f, -6.0f }, 7.0f, accent, 1.0f);

    g.setColour (Palette::text);
    g.setFont (titleFont);
    drawText (g, titleText, juce::Rectangle<float> (16.0f, -14.0f, room, 16.0f), juce::Justification::centredLeft, false);

    if (summary.isNotEmpty())
    {
        g.setColour (Palette::amberLight);
        g.setFont (getFont (10.0f, 600, 0.0f));
        drawText (g, summary, juce::Rectangle<float> (16.0f, 3.0f, room, 13.0f), juce::Justification::centredLeft, false);
    }
}

void ModuleCard::mouseMove (const juce::MouseEvent& e)
{
    const bool inHeader = isHeaderPoint (e.position);
    setMouseCursor (inHeader ? dragCursor->get() : juce::MouseCursor::NormalCursor);
    if (inHeader != hoverHeader)
    {
        hoverHeader = inHeader;
        repaintHeader();
    }
}

void ModuleCard::mouseExit (const juce::MouseEvent&)
{
    if (hoverHeader)
    {
        hoverHeader = false;
        repaintHeader();
    }
}

void ModuleCard::mouseDown (const juce::MouseEvent& e)
{
    pressInHeader = isHeaderPoint (e.position);
    dragging = false;
    // Only the first press of a series records whether the card was open. A click on a strip opens
    // it on release; the second press of that double click then sees an open card, but
    // openAtFirstPress stays false, so the double click does not close it again.
    if (e.getNumberOfClicks() <= 1)
        openAtFirstPress = ! collapsed;
}

void ModuleCard::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressInHeader)
        return;

    if (! dragging && e.getDistanceFromDragStart() > dragThreshold)
    {
        dragging = true;
        // toFront without focus lets the dragged card draw above its neighbours.
        toFront (false);
        repaint();
    }
    if (dragging && onDrag)
        onDrag (juce::roundToInt (e.position.x - e.mouseDownPosition.x));
}

void ModuleCard::mouseUp (const juce::MouseEvent&)
{
    if (dragging)
    {
        dragging = false;
        repaint();
        if (onDragEnd)
            onDragEnd();
    }
    else if (pressInHeader && collapsed && onCollapseToggle)
    {
        onCollapseToggle();
    }
}

void ModuleCard::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Closes only a card that was open at the first press, and only when the second press lands in
    // the header.
    if (! collapsed && openAtFirstPress && e.position.y < (float) headerHeight && onCollapseToggle)
        onCollapseToggle();
}
} // namespace temolan
