/*
 * Tests how a LayeredPanel's drawing is split between a static layer, which a Canvas can draw once
 * into its background and keep, and a live layer the panel paints on every paint. FlatPanel counts
 * its static paints and lets a test change the static colour with or without marking it stale, and
 * canvasPixel snapshots the whole canvas to read one pixel. The tests check that the canvas draws
 * a static layer again only when it is marked stale or the panel's bounds, visibility, palette,
 * language or scale change, and that a deleted or removed panel leaves the canvas's list.
 */
#include "ui/editor/Canvas.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"
#include "ui/toolkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace temolan
{
namespace
{
// A panel whose static layer is one flat colour and whose live layer is a square in its corner.
class FlatPanel : public LayeredPanel
{
public:
    // Nothing happens in tick; the static layer changes only through changeStaticLayer.
    void tick() override {}

    void paintStaticLayer (juce::Graphics& g) override
    {
        ++staticPaints;
        g.fillAll (staticColour);
    }

    /** What a panel does when its static layer depends on something it reads in tick. */
    void changeStaticLayer (juce::Colour colour, bool markStale)
    {
        staticColour = colour;
        if (markStale)
            markStaticLayerStale();
    }

    juce::Colour staticColour { 0xff204060 };
    static constexpr juce::uint32 liveColour = 0xffe0a020;
    int staticPaints = 0;

protected:
    void paintLiveLayer (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (liveColour));
        g.fillRect (0, 0, 20, 20);
    }
};

const juce::Rectangle<int> panelBounds (200, 300, 160, 100);
// The panel sits at (200, 300), so livePixel lands inside the 20 × 20 live square and staticPixel,
// at (100, 60) in the panel, lands outside it.
const juce::Point<int> staticPixel (300, 360), livePixel (205, 305); // in the canvas

juce::Colour canvasPixel (Canvas& canvas, juce::Point<int> at)
{
    // A fresh snapshot on every call makes the canvas and its panels paint, so staticPaints counts
    // show whether a paint redrew the static layer.
    return canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.0f).getPixelAt (at.x, at.y);
}

struct CanvasWithPanel
{
    CanvasWithPanel()
    {
        canvas.setBounds (0, 0, canvasWidth, canvasHeight);
        canvas.setOpaque (true);
        canvas.addPanel (panel);
        panel.setBounds (panelBounds);
        // The panel is added and given bounds before the background is rendered, so its static
        // layer is drawn once into the background at scale 1.
        canvas.renderBackground (1.0f);
    }

    test::LookScope look;
    Canvas canvas;
    // Members are destroyed in reverse order: the panel before the canvas, then the look scope
    // last.
    FlatPanel panel;
};
} // namespace

TEST (LayeredPanel, PaintDrawsTheStaticLayerOnlyWhereTheCanvasDoesNotHoldIt)
{
    FlatPanel alone;
    alone.setBounds (panelBounds.withZeroOrigin());
    const auto own = alone.createComponentSnapshot (alone.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (alone.staticPaints, 1) << "a panel on its own draws its static layer itself";
    EXPECT_EQ (own.getPixelAt (100, 60).getARGB(), alone.staticColour.getARGB());
    EXPECT_EQ (own.getPixelAt (5, 5).getARGB(), FlatPanel::liveColour);

    // With the flag set the panel skips its static layer, so the area outside the live square
    // stays transparent.
    alone.staticLayerInBackground = true;
    const auto liveOnly = alone.createComponentSnapshot (alone.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (alone.staticPaints, 1) << "the canvas's background holds it";
    EXPECT_EQ (liveOnly.getPixelAt (100, 60).getAlpha(), 0);
    EXPECT_EQ (liveOnly.getPixelAt (5, 5).getARGB(), FlatPanel::liveColour);
}

TEST (LayeredPanel, TheCanvasKeepsTheStaticLayerAndDrawsItAgainOnlyWhenMarkedStale)
{
    CanvasWithPanel rig;
    auto& panel = rig.panel;
    auto& canvas = rig.canvas;
    ASSERT_TRUE (canvas.staticLayersInBackground);
    EXPECT_TRUE (panel.staticLayerInBackground);
    EXPECT_EQ (panel.staticPaints, 1) << "drawn once, into the background";
    EXPECT_EQ (canvasPixel (canvas, staticPixel).getARGB(), panel.staticColour.getARGB());
    EXPECT_EQ (canvasPixel (canvas, livePixel).getARGB(), FlatPanel::liveColour);
    EXPECT_EQ (panel.staticPaints, 1) << "the panel's paints take it from the background";
    EXPECT_FALSE (canvas.redrawStaleStaticLayers()) << "nothing marked stale";

    // A static layer changed without saying so shows the old one: the rule in LayeredPanel.h.
    const auto first = panel.staticColour;
    // Changed without markStale, so the canvas keeps showing the old colour.
    panel.changeStaticLayer (juce::Colour (0xff30a050), false);
    EXPECT_FALSE (canvas.redrawStaleStaticLayers());
    EXPECT_EQ (canvasPixel (canvas, staticPixel).getARGB(), first.getARGB());

    panel.changeStaticLayer (juce::Colour (0xff8020c0), true);
    EXPECT_TRUE (canvas.redrawStaleStaticLayers());
    EXPECT_EQ (panel.staticPaints, 2);
    EXPECT_EQ (canvasPixel (canvas, staticPixel).getARGB(), 0xff8020c0u);
    EXPECT_EQ (canvasPixel (canvas, livePixel).getARGB(), FlatPanel::liveColour);
    EXPECT_FALSE (canvas.redrawStaleStaticLayers()) << "drawn again once";

    // Marked stale while the panels draw their own (a background of another scale): the kept
    // layers are drawn again as soon as they are shown.
    canvas.showStaticLayers (false);
    panel.changeStaticLayer (juce::Colour (0xff102030), true);
    EXPECT_FALSE (canvas.redrawStaleStaticLayers());
    EXPECT_EQ (canvasPixel (canvas, staticPixel).getARGB(), 0xff102030u) << "the panel draws its own";
    canvas.showStaticLayers (true);
    EXPECT_TRUE (panel.staticLayerInBackground);
    EXPECT_EQ (canvasPixel (canvas, staticPixel).getARGB(), 0xff102030u) << "the background's copy follows";
}

TEST (LayeredPanel, TheCanvasDrawsTheStaticLayersAgainOnlyForANewSizePlacePaletteOrLanguage)
{
    CanvasWithPanel rig;
    auto& panel = rig.panel;
    auto& canvas = rig.canvas;
    ASSERT_EQ (panel.staticPaints, 1);

    // Asked again for what it holds, as the editor does when the window's scale is checked or
    // the background rendered again at the same scale: nothing is drawn.
    canvas.drawStaticLayers (1.0f);
    canvas.renderBackground (1.0f);
    EXPECT_EQ (panel.staticPaints, 1);

    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    // Each change must bring exactly one redraw at the next drawStaticLayers (1.0f); after the
    // scale-2 case, scale 1 is new again.
    const Change changes[] {
        { "the panel moved", [&] { panel.setBounds (panelBounds.translated (40, 0)); } },
        { "the panel's size", [&] { panel.setBounds (panelBounds.withWidth (120)); } },
        { "the panel shown again after hiding", [&] { panel.setVisible (false); canvas.drawStaticLayers (1.0f); panel.setVisible (true); } },
        { "another palette", [&] { applySkin (0); } },
        { "another language", [&] { setCurrentLanguage ("ru"); } },
        { "another scale", [&] { canvas.drawStaticLayers (2.0f); } },
    };
    for (const auto& change : changes)
    {
        const int before = panel.staticPaints;
        change.make();
        canvas.drawStaticLayers (1.0f);
        EXPECT_GT (panel.staticPaints, before) << change.what;
        const int after = panel.staticPaints;
        canvas.drawStaticLayers (1.0f);
        EXPECT_EQ (panel.staticPaints, after) << change.what << ": drawn again once";
        EXPECT_EQ (canvasPixel (canvas, panel.getBounds().getCentre()).getARGB(), panel.staticColour.getARGB()) << change.what;
    }
    // Restores English for the tests that run after this one.
    setCurrentLanguage ("en");
}

TEST (LayeredPanel, APanelLeavesTheCanvasWithItsChildComponent)
{
    test::LookScope look;
    Canvas canvas;
    canvas.setBounds (0, 0, canvasWidth, canvasHeight);
    auto first = std::make_unique<FlatPanel>();
    FlatPanel second;
    canvas.addPanel (*first);
    canvas.addPanel (second);
    ASSERT_EQ (canvas.getPanels().size(), 2u);

    // Destroying the panel alone removes it from the canvas's list; the canvas is not told by the
    // test.
    first.reset();
    ASSERT_EQ (canvas.getPanels().size(), 1u) << "a deleted panel is forgotten";
    EXPECT_EQ (canvas.getPanels().front(), &second);

    canvas.removeChildComponent (&second);
    EXPECT_TRUE (canvas.getPanels().empty()) << "a removed panel is forgotten";
    // A removed panel's static layer is not drawn into a new background and the panel is not
    // flagged as held there.
    canvas.renderBackground (0.5f);
    EXPECT_EQ (second.staticPaints, 0);
    EXPECT_FALSE (second.staticLayerInBackground);
}
} // namespace temolan
