/*
 * Renders the header bar and the preset browser in chosen states onto the background colour, saves
 * each picture, and checks colours at the pixels where the layout puts each part. Each test builds
 * its component on the fixture's processor and preset manager. It drives state through parameters,
 * UI settings, clicks and processor levels, then either probes one picture or compares a resting
 * picture with a busy one. BrowserPictures fixes the browser at 226 by 584, so a list pixel maps
 * to the image by a fixed offset of 14 across and 124 down.
 */
#include "HeaderBarTestAccess.h"
#include "PresetBrowserTestAccess.h"
#include "PresetUiTestSupport.h"

#include "support/EditorTestSupport.h"
#include "support/MessagePump.h"
#include "support/ProcessorTestAccess.h"

#include "ui/editor/HeaderBar.h"
#include "ui/editor/PresetBrowser.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"

namespace temolan
{
namespace
{
using test::coloursClose;
using test::inkHasColour;

// Every snapshot is painted on this colour, so a pixel the component leaves untouched reads
// exactly as base().
juce::Colour base() { return Palette::background; }
// The expected pixel of a translucent fill: the colour composited onto base, as the snapshot would
// show it.
juce::Colour over (juce::Colour c) { return base().overlaidWith (c); }

/** Pictures of the bar and the panel in their states, saved with the editor's pictures
    in the build tree and probed where the layout puts each part. */
class PresetPictures : public test::PresetUiTest
{
protected:
    juce::Image render (juce::Component& c, const juce::String& name)
    {
        // The picture that is saved is the same image the caller probes, so a saved picture shows
        // exactly what failed.
        auto image = test::snapshotOn (c, base());
        test::saveTestPicture (image, name);
        return image;
    }
};

TEST_F (PresetPictures, HeaderBarAtRestAndBusy)
{
    HeaderBar bar (*processor);
    // With the bar 62 pixels tall, the probes at y 31 sit on its vertical middle.
    bar.setBounds (0, 0, 1392, 62);
    HeaderBarTestAccess parts (bar);
    const auto area = bar.getPresetArea();

    const auto rest = render (bar, "header-bar");

    // The preset pill is a control plate; outside it the card shows through.
    EXPECT_TRUE (coloursClose (rest.getPixelAt (area.getX() - 3, 31), base(), 0));
    // A point 40 pixels inside the pill's left edge and at y 40 falls on its plate, so it reads as
    // the plate over the card.
    EXPECT_TRUE (coloursClose (rest.getPixelAt (area.getX() + 40, 40), over (Palette::plate), 6));
    EXPECT_TRUE (inkHasColour (rest, parts.bypassButton.getBounds(), base(), Palette::amber));
    EXPECT_TRUE (inkHasColour (rest, parts.compareButton.getBounds().reduced (10, 8), over (Palette::plate), Palette::text, 40));
    // Any pixel in the button that differs from the plate colour counts as ink, so non-empty
    // bounds mean the name was drawn.
    EXPECT_FALSE (test::inkBounds (rest.getClippedImage (parts.presetButton.getBounds()), over (Palette::plate)).isEmpty())
        << "the preset name";

    // Modified, on side B, a favourite, bypassed, with input and a sibilant.
    test::setParameter (*processor, "threshold", -36.0f);
    // Side B of the compare, a favourite Init, bypass, an input peak on the first channel and the
    // sibilance flag are set before any tick, so one tick shows them all together.
    presets().toggleCompare();
    juce::SharedResourcePointer<UiSettings> settings;
    settings->toggleFavourite ("Init");
    click (parts.bypassButton);
    processor->getLevels().inputPeak[0] = 0.5f;
    ProcessorTestAccess::sibilanceActive (*processor) = true;
    // The threshold reaches the parameter tree, and the undo list with it, on the tree's own
    // timer: until then the undo button would show unlit, or lit, by how the clock fell.
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return processor->getUndoManager().canUndo(); }));
    // The bar reads the processor and settings only when ticked, so the name and the undo button
    // are checked after this.
    bar.tick();
    // The name is followed by two spaces and the modified marker.
    EXPECT_EQ (parts.presetButton.getButtonText(), "Init  *");
    EXPECT_TRUE (parts.undoButton.isEnabled());

    const auto busy = render (bar, "header-bar-busy");
    EXPECT_TRUE (inkHasColour (busy, parts.bypassButton.getBounds(), base(), Palette::red));
    EXPECT_TRUE (inkHasColour (busy, parts.favouriteButton.getBounds(), over (Palette::plate), Palette::amberLight, 6));
    // The same pixel is read in the rest picture and the busy one, so only a change in the lamp
    // moves the distance past 20.
    EXPECT_GT (test::channelDistance (busy.getPixelAt (parts.inputLamp.getX() + 5, 31),
                                      rest.getPixelAt (parts.inputLamp.getX() + 5, 31)), 20)
        << "the IN lamp lights";
    // Comparing ink widths of the same button box shows the marker added width without depending
    // on font metrics.
    EXPECT_GT (test::inkBounds (busy.getClippedImage (parts.presetButton.getBounds()), over (Palette::plate)).getWidth(),
               test::inkBounds (rest.getClippedImage (parts.presetButton.getBounds()), over (Palette::plate)).getWidth())
        << "the modified marker widens the name";
}

class BrowserPictures : public PresetPictures
{
protected:
    // At 226 pixels wide the list comes out 198 wide, which listPixel's offsets and the probes
    // below rely on.
    BrowserPictures() { browser.setBounds (0, 0, 226, 584); }

    /** A pixel of the list, in list coordinates. */
    static juce::Colour listPixel (const juce::Image& image, int x, int y) { return image.getPixelAt (14 + x, 124 + y); }

    // Declared before children, so the access struct binds to a browser that is already
    // constructed.
    PresetBrowser browser { presets() };
    PresetBrowserTestAccess children { browser };
};

TEST_F (BrowserPictures, Grouped)
{
    const auto image = render (browser, "preset-browser-grouped");
    const int width = children.list.getWidth();
    // 226 minus the 14-pixel left offset minus 198 leaves 14 on the right; the probes at width -
    // 14 and width - 16 depend on this width.
    ASSERT_EQ (width, 198);

    // The list's rows as probed: a header from 0 to 28, the selected Init row from 28 to 52, and
    // the next header from 52.
    EXPECT_TRUE (coloursClose (listPixel (image, 8, 14), Palette::accent, 3)) << "the first header's dot";
    EXPECT_TRUE (coloursClose (listPixel (image, 8, 52 + 14), over (Palette::amber.withAlpha ((juce::uint8) 0xd9)), 3))
        << "the next headers' dots";
    EXPECT_TRUE (coloursClose (listPixel (image, 150, 40), over (Palette::amber.withAlpha ((juce::uint8) 0x29)), 3))
        << "the selected Init row";
    // The heart's pixel equals the selected row's fill, so only an outline is drawn there and not
    // a filled heart.
    EXPECT_TRUE (coloursClose (listPixel (image, width - 14, 40), over (Palette::amber.withAlpha ((juce::uint8) 0x29)), 3))
        << "the heart of a selected preset that is no favourite is only outlined";
    EXPECT_TRUE (inkHasColour (image, { 14 + 22, 124 + 28, 30, 24 }, over (Palette::amber.withAlpha ((juce::uint8) 0x29)),
                               Palette::amberLight, 8))
        << "the selected name";
    // A box near the right edge of the second header, where its chevron is drawn on the bare
    // background.
    EXPECT_TRUE (inkHasColour (image, { 14 + width - 16, 124 + 52 + 8, 10, 12 }, base(), Palette::textDim, 8))
        << "a closed header's chevron";

    // These probes use image coordinates, outside the list, for the search field and the filter
    // segments above it.
    EXPECT_TRUE (coloursClose (image.getPixelAt (200, 58), over (Palette::well), 2)) << "the search field's plate";
    EXPECT_TRUE (coloursClose (image.getPixelAt (80, 99), over (Palette::well), 2)) << "the filter track between segments";
    EXPECT_TRUE (inkHasColour (image, { 16, 16, 80, 12 }, base(), Palette::textDim, 8)) << "the caption";
}

TEST_F (BrowserPictures, FlatSearch)
{
    // A user preset is written and the folder rescanned, so the search matches it along with any
    // built-in preset.
    addUserPresets ({ "Soft Room" });
    children.searchBox.setText ("soft");
    // The search text reaches the rows only after posted messages run.
    pump();
    ASSERT_EQ (browser.getRows().size(), 2u);

    const auto image = render (browser, "preset-browser-flat");
    EXPECT_TRUE (coloursClose (listPixel (image, 8, 12), base(), 0)) << "no header dots in a flat list";
    // In the flat list each row is 24 pixels tall, so this box covers the first row's name.
    EXPECT_TRUE (inkHasColour (image, { 14 + 22, 124, 60, 24 }, base(), Palette::textDim, 8)) << "names in the flat list";
    // Two rows of 24 end at 48, so y 60 lies below the last row and must be bare background.
    EXPECT_TRUE (coloursClose (listPixel (image, 100, 60), base(), 0)) << "nothing below the last row";
}

TEST_F (BrowserPictures, Favourites)
{
    juce::SharedResourcePointer<UiSettings> settings;
    settings->toggleFavourite ("Init");
    settings->toggleFavourite ("Crooner");
    click (children.favouritesButton);
    // Only the two favourites remain, with Init first and selected.
    ASSERT_EQ (browser.getRows().size(), 2u);

    const auto image = render (browser, "preset-browser-favourites");
    const int width = children.list.getWidth();

    // The second row's middle, at 24 + 12, shows a filled heart in amberLight.
    EXPECT_TRUE (coloursClose (listPixel (image, width - 14, 24 + 12), Palette::amberLight, 3))
        << "a favourite's heart is filled";
    EXPECT_TRUE (coloursClose (listPixel (image, width - 14, 12), Palette::amberLight, 3))
        << "also on the selected row";
    // When on, the segment is filled with amber at alpha 0x57 over the background and lettered in
    // the accent text colour for amber.
    EXPECT_TRUE (inkHasColour (image, children.favouritesButton.getBounds(), over (Palette::amber.withAlpha ((juce::uint8) 0x57)),
                               accentTextColour (Palette::amber), 30))
        << "the Favorites segment is on";
}
} // namespace
} // namespace temolan
