/*
 * Shows the product's about panel, a fixed 480 x 364 box centred in the overlay. resized places
 * the two links and the close button at offsets from panelBounds, and paint draws the text at
 * matching offsets. The Website and Support labels at py + 195 and py + 221 therefore line up with
 * the links beside them, so moving one means moving the other. The close button hides the overlay
 * through closeOverlay, and show simply presents it.
 */
#include "ui/editor/AboutOverlay.h"
#include "ui/editor/ProductVersion.h"

#include "ui/toolkit/DevicePixels.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
namespace
{
// The maker's details; the panel's layout holds for any of them.
const char* const websiteText = "www.brindlemosscove.com";
const char* const websiteTarget = "https://www.brindlemosscove.com/plugins/temolan/";
const char* const supportAddress = "support@brindlemosscove.com";
const char* const subtitle = "De-esser for voice: sibilance found by its band, turned down ahead of time";
const char* const rightsLine = "\xc2\xa9 2026 Brindle Moss Cove. ";

// The text column starts 32 in and is 416 wide, ending at 448 of the panel's 480. Labels take its
// first 96 units.
constexpr int columnX = 32, columnWidth = 416, labelWidth = 96;

void drawLabel (juce::Graphics& g, const juce::String& label, int x, int y, int height)
{
    g.setColour (Palette::textDim);
    g.setFont (makeFont (13.5f, false));
    g.drawText (label, x, y, labelWidth, height, juce::Justification::centredLeft, false);
}
} // namespace

AboutOverlay::AboutOverlay()
    : websiteLink (websiteText, juce::URL (websiteTarget)),
      supportLink (supportAddress, juce::URL (juce::String ("mailto:") + supportAddress))
{
    // Both links get the same left justification and accent colour.
    for (auto* link : { &websiteLink, &supportLink })
    {
        link->setJustificationType (juce::Justification::centredLeft);
        link->setColour (juce::HyperlinkButton::textColourId, Palette::accent);
        addAndMakeVisible (*link);
    }

    // The lambda captures this, which is safe while closeButton is a member that never outlives
    // the overlay.
    closeButton.onClick = [this] { closeOverlay(); };
    addAndMakeVisible (closeButton);
}

juce::Rectangle<int> AboutOverlay::panelBounds() const
{
    // Centred by integer halves: an 800-wide overlay gives x = (800 - 480) / 2 = 160. An overlay
    // smaller than the panel gives a negative x or y.
    return { (getWidth() - panelWidth) / 2, (getHeight() - panelHeight) / 2, panelWidth, panelHeight };
}

void AboutOverlay::show()
{
    present();
}

void AboutOverlay::resized()
{
    const auto panel = panelBounds();
    const int px = panel.getX(), py = panel.getY();

    closeButton.setBounds (px + 434, py + 14, 30, 30);
    // 128 = columnX + labelWidth, so each link starts right after its label. Its width of 320 ends
    // at 448, the column's right edge.
    websiteLink.setBounds (px + 128, py + 195, 320, 26);
    supportLink.setBounds (px + 128, py + 221, 320, 26);

    for (auto* link : { &websiteLink, &supportLink })
        link->setFont (makeFont (13.5f, false), false, juce::Justification::centredLeft);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    paintBackdrop (g);

    const auto panel = panelBounds();
    const int px = panel.getX(), py = panel.getY();

    const int x = px + columnX;
    const auto left = juce::Justification::centredLeft;

    g.setColour (Palette::text);
    g.setFont (makeFont (26.0f, true));
    g.drawText ("TEMOLAN", x, py + 26, columnWidth, 34, left, false);

    g.setColour (Palette::accent);
    g.setFont (makeFont (12.5f, false));
    // Wraps the subtitle onto at most two lines within its 34-unit height.
    g.drawFittedText (subtitle, x, py + 60, columnWidth, 34, left, 2, 1.0f);

    g.setColour (Palette::textDim);
    g.setFont (makeFont (13.5f, false));
    g.drawText (tr ("Smart sibilance control."), x, py + 94, columnWidth, 22, left, true);
    g.drawText (tr ("Version {version}", { { "version", productVersion() } }), x, py + 116, columnWidth, 22, left, true);

    g.setColour (Palette::hairline);
    fillOnWholePixels (g, *this, { x, py + 154, columnWidth, 1 });

    drawLabel (g, tr ("Website"), x, py + 195, 26);
    drawLabel (g, tr ("Support"), x, py + 221, 26);

    g.setColour (Palette::textDim);
    g.setFont (makeFont (12.0f, false));
    // The rights prefix is read as UTF-8 bytes, not as plain chars, before the translated sentence
    // is appended.
    g.drawText (juce::String::fromUTF8 (rightsLine) + tr ("All rights reserved."), x, py + 312, columnWidth, 30, left, true);
}
} // namespace temolan
