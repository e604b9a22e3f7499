/*
 * Shows a guide text in the help overlay. showText splits the text into a title and a body, puts
 * the body into a read-only multi-line editor scrolled to its start, and presents the overlay.
 * resized and paint both take their geometry from panelBounds with the same 24 px side margins and
 * header height, so the title that paint draws sits in the same band as the close button that
 * resized places.
 */
#include "ui/editor/HelpOverlay.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
namespace
{
constexpr int headerHeight = 54;
}

HelpOverlay::HelpOverlay()
{
    textView.setMultiLine (true, true);
    textView.setReadOnly (true);
    textView.setCaretVisible (false);
    textView.setScrollbarsShown (true);
    textView.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textView.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textView.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textView.setColour (juce::TextEditor::textColourId, Palette::text);
    // No Escape callback of its own: JUCE calls it for Escape with any modifier held.
    // A read-only view leaves Escape to the overlay, which closes on the plain key only.
    addAndMakeVisible (textView);

    closeButton.onClick = [this] { closeOverlay(); };
    addAndMakeVisible (closeButton);
}

juce::Rectangle<int> HelpOverlay::panelBounds() const
{
    // Example: a 1000 x 700 overlay gives cw = min(940, 900) = 900 and ch = min(640, 760) = 640,
    // at (50, 30); resized and paint clamp the sizes they derive from it at zero for very small
    // overlays.
    const int cw = std::min (getWidth() - 60, 900);
    const int ch = std::min (getHeight() - 60, 760);
    return { (getWidth() - cw) / 2, (getHeight() - ch) / 2, cw, ch };
}

void HelpOverlay::show()
{
    showText (getGuideText());
}

void HelpOverlay::showText (const juce::String& guide)
{
    const auto text = guide.replace ("\r\n", "\n");
    // Only the first line break counts; a text without one is all title and leaves the body empty.
    const int lineEnd = text.indexOfChar ('\n');

    title = lineEnd < 0 ? text : text.substring (0, lineEnd);
    textView.setFont (makeFont (14.5f, false));
    // trimStart drops the blank lines and spaces between the title line and the first words of the
    // body.
    textView.setText (lineEnd < 0 ? juce::String() : text.substring (lineEnd + 1).trimStart(), false);
    // Without this a view that showed a longer text before could stay scrolled down.
    textView.moveCaretToTop (false);

    present();
}

void HelpOverlay::resized()
{
    const auto panel = panelBounds();
    const int innerX = panel.getX() + 24;
    // 24 px margins on both sides; hh caps the header at the panel height, and bs narrows the
    // button's slot when the inner width is under 34 px.
    const int iw = std::max (panel.getWidth() - 48, 0);
    const int ch = std::max (panel.getHeight(), 0);
    const int hh = std::min (ch, headerHeight);
    const int bs = std::min (iw, 34);

    // The 30 x 30 button is centred in the last bs pixels of the header's right end and vertically
    // within the header.
    closeButton.setBounds (innerX + iw - bs + (bs - 30) / 2, panel.getY() + (hh - 30) / 2, 30, 30);
    // The body fills the space under the header less an 18 px bottom margin; with 18 px or less
    // left it gets no height at all.
    textView.setBounds (innerX, panel.getY() + hh, iw, ch - hh < 19 ? 0 : ch - hh - 18);
}

void HelpOverlay::paint (juce::Graphics& g)
{
    paintBackdrop (g);

    const auto panel = panelBounds();

    const int iw = std::max (panel.getWidth() - 48, 0);
    // The same header height as in resized, so the title lines up with the close button.
    const int hh = std::min (std::max (panel.getHeight(), 0), headerHeight);
    g.setColour (Palette::text);
    g.setFont (makeFont (18.0f, true));
    g.drawText (title, panel.getX() + 24, panel.getY(), iw, hh, juce::Justification::centredLeft, true);
}
} // namespace temolan
