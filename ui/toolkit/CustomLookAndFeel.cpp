/*
 * Draws the plugin interface's widgets in its own style and sets up stock JUCE widgets to use the
 * Palette colours. Widgets pick a drawing variant through flags in their component properties
 * (pill, segment, flat, lamp, bright, plain, size, accent). The drawing methods read those flags
 * at paint time, so changing a property only shows after a repaint. The accent colour is looked up
 * on the widget first and then on its parents. Keyboard-focus frames are drawn only while the
 * shared focusFramesVisible flag is on, and graphics contexts are created as WindowRenderer.
 */
#include "ui/toolkit/CustomLookAndFeel.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"
#include "ui/toolkit/WindowRenderer.h"

namespace temolan
{
// Read at paint time by every focus-frame check below, so changing it shows only after the
// affected widgets repaint.
bool focusFramesVisible = false;

namespace
{
    // Keys stored in a component's properties; the drawing methods below test them with flag() or
    // read their values with getVarPointer.
    const juce::Identifier pillProperty ("pill");
    const juce::Identifier segmentProperty ("segment");
    const juce::Identifier flatProperty ("flat");
    const juce::Identifier lampProperty ("lamp");
    const juce::Identifier brightProperty ("bright");
    const juce::Identifier plainProperty ("plain");
    const juce::Identifier sizeProperty ("size");
    const juce::Identifier accentProperty ("accent");

    // A missing key reads as false, so a widget with no properties gets the default plate style.
    bool flag (const juce::Component& c, const juce::Identifier& key)
    {
        return (bool) c.getProperties().getWithDefault (key, false);
    }

    // The widget's bounds inset by half a pixel on the left and top, one pixel smaller.
    juce::Rectangle<float> insetRect (const juce::Component& c)
    {
        // The half-pixel offset centres 1-pixel strokes on pixel rows; sizes are clamped at zero.
        // For example, a 100x24 widget gives (0.5, 0.5, 99, 23).
        return { 0.5f, 0.5f, std::max ((float) c.getWidth() - 1.0f, 0.0f), std::max ((float) c.getHeight() - 1.0f, 0.0f) };
    }

    // Undoes setAccent's signed storage: an int of -1 goes through int64 to uint32 as 0xffffffff,
    // so opaque colours come back intact.
    juce::Colour argb (const juce::var& value)
    {
        return juce::Colour ((juce::uint32) (juce::int64) value);
    }
} // namespace

// The ARGB bits are stored as a signed int, so fully opaque colours are held as negative numbers;
// argb() reads them back.
void setAccent (juce::Component& component, juce::Colour colour)
{
    component.getProperties().set (accentProperty, (int) colour.getARGB());
}

// Checks the component itself first and then each parent, returning the first accent found, so a
// widget's own setting overrides its container's. Fallback is returned for a null component or
// when no ancestor has one.
juce::Colour findAccent (const juce::Component* component, juce::Colour fallback)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (const auto* value = c->getProperties().getVarPointer (accentProperty))
            return argb (*value);

    return fallback;
}

juce::Colour focusFrameColour()
{
    return Palette::focusRing.withAlpha ((juce::uint8) 0xcc);
}

void drawFocusFrame (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    g.setColour (focusFrameColour());
    g.drawRoundedRectangle (area, cornerRadius, 1.0f);
}

// Lowers the point height in 0.5 steps until text plus extraWidth fits. It stops at 8 pt even if
// the text still does not fit, and a font already at or below 8 pt comes back unchanged. For
// example, 12 pt text that is too wide at 11.5 and fits at 11 returns 11 pt.
juce::Font shrinkFontToFit (juce::Font font, const juce::String& text, float availableWidth, float extraWidth)
{
    float points = font.getHeightInPoints();

    while (points > 8.0f)
    {
        if (font.getStringWidthFloat (text) + extraWidth <= availableWidth)
            break;

        points -= 0.5f;
        // The clamp only keeps the height inside a positive range that withPointHeight accepts.
        font = font.withPointHeight (juce::jlimit (0.1f, 10000.0f, points));
    }

    return font;
}

// applyColourIds runs last, so it copies the Palette values as they stand after the skin and
// language have been applied.
CustomLookAndFeel::CustomLookAndFeel()
{
    applySkin (settings->getSkin());
    setCurrentLanguage (settings->getLanguage());
    applyColourIds();
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

// Copies the current Palette values into JUCE colour ids, so menus, editors, alerts and tooltips
// follow them. A later Palette change reaches these widgets only if this runs again.
void CustomLookAndFeel::applyColourIds()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::PopupMenu::backgroundColourId, Palette::panel);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::headerTextColourId, Palette::textDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::selection.withAlpha ((juce::uint8) 0x73));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::text);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::arrowColourId, Palette::textDim);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::TextEditor::backgroundColourId, Palette::panel);
    setColour (juce::TextEditor::textColourId, Palette::text);
    setColour (juce::TextEditor::outlineColourId, Palette::border);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent);
    setColour (juce::TextEditor::highlightColourId, Palette::selection.withAlpha ((juce::uint8) 0x80));
    setColour (juce::CaretComponent::caretColourId, Palette::accent);
    setColour (juce::AlertWindow::backgroundColourId, Palette::panel);
    setColour (juce::AlertWindow::textColourId, Palette::text);
    setColour (juce::AlertWindow::outlineColourId, Palette::border);
    setColour (juce::TextButton::buttonColourId, Palette::panel);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::panel);
    setColour (juce::TooltipWindow::textColourId, Palette::text);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::ScrollBar::thumbColourId, Palette::textFaint);
}

// Every font resolved through this look-and-feel gets the interface typeface, whatever family it
// names.
juce::Typeface::Ptr CustomLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return getInterfaceTypeface (font);
}

//==============================================================================
void CustomLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                       bool isMouseOver, bool)
{
    // The thumb runs along the track axis and uses the full track thickness across it.
    auto thumb = isScrollbarVertical
                     ? juce::Rectangle<float> ((float) x, (float) thumbStartPosition, (float) width, (float) thumbSize)
                     : juce::Rectangle<float> ((float) thumbStartPosition, (float) y, (float) thumbSize, (float) height);
    // Shrinks the thumb 2 px on each side, clamped at zero; with the 8-px width below, the thumb
    // is 4 px thick.
    thumb = { thumb.getX() + 2.0f, thumb.getY() + 2.0f,
              std::max (thumb.getWidth() - 4.0f, 0.0f), std::max (thumb.getHeight() - 4.0f, 0.0f) };

    g.setColour (Palette::grid.withAlpha ((juce::uint8) (isMouseOver ? 0xe6 : 0x80)));
    g.fillRoundedRectangle (thumb, 2.0f);
}

int CustomLookAndFeel::getDefaultScrollbarWidth() { return 8; }

//==============================================================================
void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    const auto rect = insetRect (button);
    const float h = (float) button.getHeight();
    // Pills get fully round ends; other buttons get 34% of the inset height, capped at 12. For
    // example, a 24-px button gets 0.34 x 23 ≈ 7.8, while a 40-px button would get 13.26 and is
    // capped at 12.
    const float corner = flag (button, pillProperty) ? (h - 1.0f) / 2.0f
                                                     : std::min (0.34f * (h - 1.0f), 12.0f);
    // The focus frame follows the plate corner, except on segments, which always frame as a pill.
    float frameCorner = corner;

    // Segment buttons draw no plate: when on they get the accent pill, when hovered a faint white
    // wash, and otherwise nothing, so the surrounding group shows through.
    if (flag (button, segmentProperty))
    {
        frameCorner = (h - 1.0f) / 2.0f;

        if (button.getToggleState())
            fillAccentPill (g, rect, findAccent (&button, Palette::accent));
        else if (highlighted)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
            g.fillRoundedRectangle (rect, frameCorner);
        }
    }
    else if (flag (button, flatProperty))
    {
        if (highlighted)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0a));
            g.fillRoundedRectangle (rect, corner);
        }
    }
    else
    {
        // The default plate is lit both on hover and while pressed.
        drawControlPlate (g, rect, corner, highlighted || down);
    }

    // Passing false means only focus on the button itself counts, not on a child.
    if (focusFramesVisible && button.hasKeyboardFocus (false))
        drawFocusFrame (g, rect, frameCorner);
}

juce::Font CustomLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    // The size property is read as a double, defaulting to 12 pt; the plain flag chooses weight
    // 400 instead of 600.
    const float size = (float) (double) button.getProperties().getWithDefault (sizeProperty, 12.0);
    return getFont (size, flag (button, plainProperty) ? 400 : 600, 0.0f);
}

void CustomLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto colour = button.findColour (juce::TextButton::textColourOffId);
    auto font = getTextButtonFont (button, button.getHeight());

    // Segment buttons ignore the size and plain properties: they always use 11.5 pt, bold with
    // accent-derived text when on, and regular weight otherwise.
    if (flag (button, segmentProperty))
    {
        if (button.getToggleState())
        {
            colour = accentTextColour (findAccent (&button, Palette::accent));
            font = getFont (11.5f, 600, 0.0f);
        }
        else
        {
            colour = flag (button, brightProperty) ? Palette::text : Palette::textDim;
            font = getFont (11.5f, 400, 0.0f);
        }
    }

    // A disabled button overrides every colour chosen above.
    if (! button.isEnabled())
        colour = Palette::textFaint;

    const auto text = button.getButtonText();
    const float width = (float) button.getWidth();
    const float height = (float) button.getHeight();
    // The lamp property holds an ARGB int in the same form as the accent, and its presence
    // reserves 14 px for a dot before the text.
    const auto* lamp = button.getProperties().getVarPointer (lampProperty);
    const float lampSpace = lamp != nullptr ? 14.0f : 0.0f;

    // Fits the text into the width less 4 px on each side and the lamp space, as far as shrinking
    // down to 8 pt allows.
    font = shrinkFontToFit (font, text, width - 8.0f, lampSpace);
    g.setFont (font);

    if (lamp == nullptr)
    {
        g.setColour (colour);
        drawText (g, text, juce::Rectangle<float> (0.0f, 0.0f, width, height), juce::Justification::centred, false);
        return;
    }

    const float textWidth = font.getStringWidthFloat (text);
    // The dot and text are centred as one group. For example, a 100-px button with 40-px text
    // gives groupLeft = 50 - 27 = 23, the dot at x 26.5 and the text starting at 37.
    const float groupLeft = width / 2.0f - (textWidth + 14.0f) / 2.0f;
    drawGlowDot (g, { groupLeft + 3.5f, height / 2.0f + 0.5f }, 7.0f, argb (*lamp), 1.0f);

    g.setColour (colour);
    drawText (g, text, juce::Rectangle<float> (groupLeft + 14.0f, 0.0f, textWidth + 2.0f, height),
                juce::Justification::centred, false);
}

// Toggles are drawn as pills with a 1-px margin, filled with the accent when on and a plate when
// off; no tick box is drawn.
void CustomLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const float w = (float) button.getWidth();
    const float h = (float) button.getHeight();
    const juce::Rectangle<float> area (1.0f, 1.0f, w - 2.0f, h - 2.0f);
    const float corner = (h - 2.0f) / 2.0f;
    const bool on = button.getToggleState();
    const auto accent = findAccent (&button, Palette::accent);

    if (on)
        fillAccentPill (g, area, accent);
    else
        drawControlPlate (g, area, corner, highlighted);

    // The disabled colour wins over the on/off choice.
    g.setColour (! button.isEnabled() ? Palette::textFaint : (on ? accentTextColour (accent) : Palette::textDim));
    g.setFont (getFont (11.5f, on ? 600 : 400, 0.0f));
    drawText (g, button.getButtonText(),
                juce::Rectangle<float> (5.0f, 1.0f, std::max (w - 10.0f, 0.0f), std::max (h - 2.0f, 0.0f)),
                juce::Justification::centred, false);

    // The frame uses the half-pixel inset rect, but the radius of the 1-px-margin pill.
    if (focusFramesVisible && button.hasKeyboardFocus (false))
        drawFocusFrame (g, insetRect (button), corner);
}

//==============================================================================
void CustomLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (Palette::panel);
    g.setColour (Palette::popupBorder);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font CustomLookAndFeel::getPopupMenuFont() { return makeFont (13.0f, false); }

//==============================================================================
void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    const auto rect = insetRect (box);
    // A radius of half the inset height makes the box a full pill.
    const float corner = ((float) height - 1.0f) / 2.0f;

    g.setColour (Palette::well);
    g.fillRoundedRectangle (rect, corner);

    // Passing true to isMouseOver also counts the child text label, so hovering the text also
    // brightens the outline. ChoiceControl repaints the box on enter and exit so this check runs
    // again.
    g.setColour (box.isMouseOver (true) ? withAlphaRaised (Palette::hairline, 1.8f) : Palette::hairline);
    g.drawRoundedRectangle (rect, corner, 1.0f);

    // Passing true also counts focus on a child, such as the label while it is being edited.
    if (focusFramesVisible && box.hasKeyboardFocus (true))
        drawFocusFrame (g, rect, corner);

    // The chevron is 8 px wide and 4 px tall and sits between w-21.5 and w-13.5, inside the 24 px
    // that positionComboBoxText keeps free on the right.
    const float w = (float) width;
    const float mid = (float) height / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath (w - 21.5f, mid - 2.0f);
    arrow.lineTo (w - 17.5f, mid + 2.0f);
    arrow.lineTo (w - 13.5f, mid - 2.0f);
    g.setColour (box.isEnabled() ? Palette::textDim : Palette::textFaint);
    g.strokePath (arrow, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox&) { return getFont (11.5f, 400, 0.0f); }

void CustomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text gets 12 px of padding on the left and ends 24 px before the right edge, leaving
    // room for the chevron.
    label.setBounds (12, 0, box.getWidth() - 36, box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
}

// A label inside a combo box takes the combo font; other labels use 70% of their height, capped at
// 13. For example, a 16-px label gets 11.2.
juce::Font CustomLookAndFeel::getLabelFont (juce::Label& label)
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
        return getComboBoxFont (*box);

    return makeFont (std::min (0.7f * (float) label.getHeight(), 13.0f), false);
}

void CustomLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // JUCE's label drawing, through the interface's own text call (so the text is held at its
    // legible height and wraps rather than squeezes).
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, its editor shows the text, so only the outline colour is
    // set here.
    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The line limit is how many font heights fit in the text area, at least one. For example,
        // a 40-px area with a 13-px font allows 3 lines.
        drawFittedText (g, label.getText(), textArea, label.getJustificationType(),
                        juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())));
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

//==============================================================================
void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float p, float startAngle, float endAngle, juce::Slider& slider)
{
    // s is the dial size less a 4-px margin, t is the stroke width, thinner below 64, and a is the
    // arc radius. For example, a 60-px dial gives s = 56, t = 3.4 and a = 26.
    const float span = endAngle - startAngle;
    const float s = (float) std::min (width, height) - 4.0f;
    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + (float) height / 2.0f;
    const float t = s < 64.0f ? 3.4f : 4.2f;
    const float a = s / 2.0f - 2.0f;
    const bool enabled = slider.isEnabled();
    const bool hovered = slider.isMouseOverOrDragging();
    const juce::PathStrokeType stroke (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    auto arc = [&] (float from, float to)
    {
        juce::Path path;
        path.addCentredArc (cx, cy, a, a, 0.0f, from, to, true);
        return path;
    };

    // The faint full-range track goes under both coloured arcs.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
    g.strokePath (arc (startAngle, endAngle), stroke);

    // The amber remainder starts 0.035 of the span past the pointer, leaving a gap, and is skipped
    // from p = 0.955 onwards. At that value it would start at 0.99 of the span.
    if (p < 0.955f)
    {
        g.setColour ((enabled ? Palette::amber : Palette::textFaint).withAlpha ((juce::uint8) 0xcc));
        g.strokePath (arc (startAngle + std::min (p + 0.035f, 1.0f) * span, endAngle), stroke);
    }

    // The value arc stops 0.035 of the span short of the pointer and is skipped at p ≤ 0.045. For
    // example, p = 0.5 draws from 0 to 0.465. A halo 2.3 times wider goes under it and is stronger
    // on hover.
    if (p > 0.045f)
    {
        const auto valueArc = arc (startAngle, startAngle + (p - 0.035f) * span);
        const auto colour = enabled ? Palette::accent : Palette::textFaint;
        g.setColour (colour.withAlpha ((juce::uint8) (hovered ? 0x4c : 0x33)));
        g.strokePath (valueArc, juce::PathStrokeType (2.3f * t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colour);
        g.strokePath (valueArc, stroke);
    }

    // The knob body sits t + 4 px inside the arc radius; with a = 26 and t = 3.4, b is 18.6.
    const float b = a - t - 4.0f;
    const juce::Rectangle<float> body (cx - b, cy - b, 2.0f * b, 2.0f * b);

    // A dark ellipse 2 px larger and shifted 0.5 px down, drawn first as the body's shadow.
    g.setColour (juce::Colour (0x73000000u));
    g.fillEllipse (body.getX() - 1.0f, body.getY() + 0.5f, 2.0f * b + 2.0f, 2.0f * b + 2.0f);

    // The radial gradient's highlight centre is at 38% across and 28% down the body. It reaches
    // knobBottom 1.7b away and has a dark stop at 55%.
    const juce::Point<float> light (body.getX() + 0.38f * 2.0f * b, body.getY() + 0.28f * 2.0f * b);
    juce::ColourGradient fill (hovered ? Palette::knobTop.brighter (0.12f) : Palette::knobTop, light,
                               Palette::knobBottom, light.translated (1.7f * b, 0.0f), true);
    fill.addColour (0.55, juce::Colour (0xff0d1730u));
    g.setGradientFill (fill);
    g.fillEllipse (body);

    g.setColour (juce::Colour (0x33aac8ffu));
    g.drawEllipse (body, 1.0f);

    // The angle is measured clockwise from 12 o'clock, as addCentredArc also measures it, hence
    // sin for x and -cos for y.
    const float angle = startAngle + p * span;
    auto pointAt = [&] (float radius) { return juce::Point<float> (cx + std::sin (angle) * radius, cy - std::cos (angle) * radius); };
    g.setColour (enabled ? Palette::text : Palette::textFaint);
    juce::Path pointer;
    // The pointer runs from 42% of the body radius to 5 px inside its rim.
    pointer.startNewSubPath (pointAt (0.42f * b));
    pointer.lineTo (pointAt (b - 5.0f));
    g.strokePath (pointer, juce::PathStrokeType (s < 64.0f ? 2.2f : 2.8f, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));

    if (focusFramesVisible && slider.hasKeyboardFocus (false))
    {
        g.setColour (focusFrameColour());
        // The focus ring has a diameter of s + 2, so it surrounds the whole dial, arcs included.
        g.drawEllipse (juce::Rectangle<float> (s + 2.0f, s + 2.0f).withCentre ({ cx, cy }), 1.0f);
    }
}

//==============================================================================
juce::Rectangle<int> CustomLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    const auto font = makeFont (12.5f, false);
    // The width is the text width plus 18 px of padding, capped at 360. The line count uses the
    // uncapped width over 330, limited to 1 to 4. For example, 700-px text gives a width of 360,
    // ceil(718 / 330) = 3 lines and a height of 58.
    const int w0 = (int) std::ceil (font.getStringWidthFloat (tipText)) + 18;
    const int width = std::min (w0, 360);
    const int lines = juce::jlimit (1, 4, (int) std::ceil ((double) w0 / 330.0));
    const int height = 16 * lines + 10;

    // The tip opens to the left of a pointer in the right half of the area and above a pointer in
    // the bottom half; the result is then kept inside parentArea.
    const int x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - width - 12
                                                                              : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - height - 6
                                                                               : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
}

void CustomLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const float w = (float) width;
    const float h = (float) height;

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (Palette::popupBorder);
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);

    g.setColour (Palette::text);
    g.setFont (makeFont (12.5f, false));
    // Allows up to 4 lines, the same cap getTooltipBounds uses when sizing the box.
    g.drawFittedText (text, juce::Rectangle<int> (8, 4, std::max (width - 16, 0), std::max (height - 8, 0)),
                      juce::Justification::centredLeft, 4, 0.0f);
}

// Painting that asks this look-and-feel for a context renders through WindowRenderer on the given
// image, origin and clip.
std::unique_ptr<juce::LowLevelGraphicsContext> CustomLookAndFeel::createGraphicsContext (const juce::Image& imageToRenderOn,
                                                                                     juce::Point<int> origin,
                                                                                     const juce::RectangleList<int>& initialClip)
{
    return std::make_unique<WindowRenderer> (imageToRenderOn, origin, initialClip);
}
} // namespace temolan
