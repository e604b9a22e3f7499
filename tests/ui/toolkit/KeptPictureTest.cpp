/*
 * Checks that a KeptPicture, set as a component's cached image, shows what painting in place shows
 * within a difference of 2, and that it paints again only after a change. Each test builds two
 * Windows that differ only in whether the drawing and its inner child keep pictures. Both are
 * painted at the same device scale through test::paintedAt and then compared. The Window's look
 * counter is read by the drawing's picture through a callback, so raising it stands for a change
 * of look with no repaint. The last two tests check pixelOffsetInWindow and onWholePixels from
 * DevicePixels against worked numbers.
 */
#include "WidgetTestSupport.h"

#include "ui/toolkit/DevicePixels.h"
#include "ui/toolkit/KeptPicture.h"

#include <gtest/gtest.h>

namespace
{
using namespace temolan;

/** Antialiased shapes and text whose colour is set without a repaint. */
struct Drawing : juce::Component
{
    // Each call raises painted, so a test can tell a reused picture from a fresh paint; the
    // fractional ellipse origin, gradient stroke and text give antialiased edges that depend on
    // where device pixels fall.
    void paint (juce::Graphics& g) override
    {
        g.setColour (colour);
        g.fillEllipse (3.3f, 2.7f, 40.0f, 31.0f);
        g.setGradientFill ({ juce::Colour (0xc0ff8040), 0.0f, 0.0f, juce::Colour (0x3020a0ff), 60.0f, 40.0f, false });
        // An open arc from -2.2 to 2.2 radians with rounded caps adds curved edges at many angles.
        g.strokePath ([] { juce::Path p; p.addCentredArc (30.0f, 22.0f, 17.0f, 17.0f, 0.0f, -2.2f, 2.2f, true); return p; }(),
                      juce::PathStrokeType (3.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colours::white);
        g.setFont (11.0f);
        g.drawText ("Kept 12", getLocalBounds().removeFromBottom (14), juce::Justification::centred, false);
        ++painted;
    }

    // Only paint reads this, so the change cases can alter it with a repaint or with just a new
    // look value.
    juce::Colour colour { 0xff3080c0 };
    int painted = 0;
};

/** A window holding a drawing inside a holder, scaled like the editor's canvas. */
struct Window : juce::Component
{
    // holderScale scales the holder as the canvas is scaled; keep decides whether drawing and
    // inner get KeptPictures.
    explicit Window (float holderScale, bool keep)
    {
        setSize (200, 120);
        addAndMakeVisible (holder);
        holder.setBounds (0, 0, 200, 120);
        holder.setTransform (juce::AffineTransform::scale (holderScale));
        holder.addAndMakeVisible (drawing);
        drawing.setBounds (37, 23, 64, 56);
        // A kept child inside: its picture is drawn into its parent's.
        drawing.addAndMakeVisible (inner);
        inner.setBounds (7, 5, 23, 19);
        inner.colour = juce::Colour (0xa0e0a040);
        if (keep)
        {
            // The component takes ownership of the picture, and kept stays a non-owning pointer
            // used to read paintCount; the lambda hands the picture the current look value, while
            // inner's picture gets no callback.
            kept = new KeptPicture (drawing, [this] { return look; });
            drawing.setCachedComponentImage (kept);
            inner.setCachedComponentImage (new KeptPicture (inner));
        }
    }

    // Renders the whole window at the given device scale over Palette::background.
    juce::Image paintAt (float scale) { return test::paintedAt (*this, scale, Palette::background); }

    juce::Component holder;
    Drawing drawing, inner;
    KeptPicture* kept = nullptr;
    // Read through the drawing picture's callback; raising it stands for a new look.
    juce::int64 look = 0;
};
} // namespace

TEST (KeptPicture, ShowsWhatPaintingInPlaceShowsAtEveryScaleAndPlace)
{
    for (const float holderScale : { 1.0f, 0.9f, 0.6666667f })
        for (const float scale : { 1.0f, 1.25f, 2.2222223f, 1.3333334f })
            for (const int x : { 37, 38, 41, 44 })
            {
                SCOPED_TRACE (juce::String (holderScale) + " " + juce::String (scale) + " " + juce::String (x));
                // Fresh windows for each case, so no picture from an earlier case is reused.
                Window kept (holderScale, true), inPlace (holderScale, false);
                kept.drawing.setTopLeftPosition (x, 23);
                inPlace.drawing.setTopLeftPosition (x, 23);
                const auto expected = inPlace.paintAt (scale);
                // Saves only the x == 38 rendering, one file per holder and device scale.
                if (x == 38)
                    test::savePicture (kept.paintAt (scale), "kept-picture-" + juce::String (holderScale) + "-"
                                                                + juce::String (scale));
                // Blended once as a layer instead of shape by shape: the same within rounding.
                EXPECT_LE (test::largestDifference (kept.paintAt (scale), expected), 2);
            }
}

// Painting twice at the same scale must paint the drawing once, with the second paint reusing the
// picture.
TEST (KeptPicture, PaintsAgainOnlyAfterAChange)
{
    Window window (0.9f, true);
    window.paintAt (2.2222223f);
    window.paintAt (2.2222223f);
    EXPECT_EQ (window.drawing.painted, 1);

    struct Change
    {
        const char* name;
        std::function<void (Window&)> make;
        bool paintsAgain;
    };
    // Each change goes to a freshly painted kept window and to an in-place one. paintsAgain says
    // whether painted must reach 2. The look case changes colour without repaint(), so only the
    // raised look value can bring the second paint.
    const Change changes[] = {
        { "nothing", [] (Window&) {}, false },
        { "moved within a pixel", [] (Window& w) { w.drawing.setTopLeftPosition (38, 23); }, true },
        { "colour with a repaint", [] (Window& w) { w.drawing.colour = juce::Colours::red; w.drawing.repaint(); }, true },
        { "colour with another look", [] (Window& w) { w.drawing.colour = juce::Colours::green; ++w.look; }, true },
        { "resized", [] (Window& w) { w.drawing.setSize (60, 56); }, true },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        Window kept (0.9f, true), inPlace (0.9f, false);
        kept.paintAt (2.2222223f);
        change.make (kept);
        change.make (inPlace);
        const auto after = kept.paintAt (2.2222223f);
        EXPECT_EQ (kept.drawing.painted, change.paintsAgain ? 2 : 1);
        EXPECT_LE (test::largestDifference (after, inPlace.paintAt (2.2222223f)), 2);
    }

    // At another scale it is drawn for that scale.
    Window kept (0.9f, true), inPlace (0.9f, false);
    // Having painted at 1.0, painting at 2.0 must paint once more, for a count of 2.
    kept.paintAt (1.0f);
    EXPECT_LE (test::largestDifference (kept.paintAt (2.0f), inPlace.paintAt (2.0f)), 2);
    EXPECT_EQ (kept.drawing.painted, 2);
}

// At alpha 0.5 the drawing itself must not use its kept picture, so paintCount stays 0.
TEST (KeptPicture, AFadedComponentIsPaintedInPlace)
{
    Window kept (1.0f, true), inPlace (1.0f, false);
    kept.drawing.setAlpha (0.5f);
    inPlace.drawing.setAlpha (0.5f);
    // Its kept child is blended into the fading layer instead of drawn into it: within rounding.
    EXPECT_LE (test::largestDifference (kept.paintAt (1.25f), inPlace.paintAt (1.25f)), 2);
    EXPECT_EQ (kept.kept->paintCount(), 0);
}

TEST (KeptPicture, FindsTheOriginOfAComponentFarFromTheWindowsCornerUnderAScaledParent)
{
    // The editor's canvas is scaled by 0.9 at 1296 pixels wide: a knob 942 units across lies
    // 847.8 pixels into the window, 0.8 of a pixel past an edge.
    juce::Component window, canvas, knob;
    window.setSize (1296, 810);
    window.addAndMakeVisible (canvas);
    canvas.setBounds (0, 0, 1440, 900);
    canvas.setTransform (juce::AffineTransform::scale (0.9f));
    canvas.addAndMakeVisible (knob);
    knob.setBounds (942, 554, 60, 60);
    // At 0.9: 942 × 0.9 = 847.8 gives x 0.8, and 554 × 0.9 = 498.6 gives y 0.6. At 1.8: 1695.6
    // gives 0.6 and 997.2 gives 0.2.
    for (const float windowScale : { 1.0f, 2.0f })
    {
        const auto offset = pixelOffsetInWindow (knob, 0.9f * windowScale);
        EXPECT_NEAR (offset.x, windowScale == 1.0f ? 0.8f : 0.6f, 1.0e-3f) << windowScale;
        EXPECT_NEAR (offset.y, windowScale == 1.0f ? 0.6f : 0.2f, 1.0e-3f) << windowScale;
    }
}

TEST (DevicePixels, OnWholePixelsMovesEdgesToTheNearestPixelEdgeAndKeepsAPixel)
{
    struct Case
    {
        juce::Rectangle<float> area;
        float scale;
        juce::Point<float> offset;
        juce::Rectangle<int> pixels;  // what the result covers, in device pixels from the origin's pixel
    };
    // In the first case 46 × 0.9 = 41.4 rounds to 41 and 158 × 0.9 = 142.2 to 142, giving height
    // 101, while the 0.9-pixel width grows to 1. Offset 0.2 gives 41.6 to 42, so the height is
    // 100. With scale 2 and x offset 0.5, the edges 6.5 and 8.5 become 7 and 9.
    const Case cases[] = {
        { { 650.0f, 46.0f, 1.0f, 112.0f }, 0.9f, {}, { 585, 41, 1, 101 } },         // a card's divider at 1296 wide
        { { 650.0f, 46.0f, 1.0f, 112.0f }, 0.9f, { 0.0f, 0.2f }, { 585, 42, 1, 100 } },
        { { 10.0f, 10.0f, 0.2f, 0.2f }, 0.9f, {}, { 9, 9, 1, 1 } },                // thinner than a pixel: one
        { { 3.0f, 5.0f, 1.0f, 2.0f }, 2.0f, { 0.5f, 0.0f }, { 7, 10, 2, 4 } },
        { { 0.0f, 0.0f, 1.0f, 1.0f }, 1.0f, {}, { 0, 0, 1, 1 } },
    };
    for (const auto& c : cases)
    {
        const auto r = onWholePixels (c.area, c.scale, c.offset);
        // Maps the result back to device pixels, so each edge can be compared with the expected
        // whole pixel.
        const auto device = [&] (float v, float origin) { return v * c.scale + origin; };
        const juce::Rectangle<float> covered (device (r.getX(), c.offset.x), device (r.getY(), c.offset.y),
                                              r.getWidth() * c.scale, r.getHeight() * c.scale);
        EXPECT_NEAR (covered.getX(), (float) c.pixels.getX(), 1.0e-3f) << c.area.toString();
        EXPECT_NEAR (covered.getY(), (float) c.pixels.getY(), 1.0e-3f) << c.area.toString();
        EXPECT_NEAR (covered.getRight(), (float) c.pixels.getRight(), 1.0e-3f) << c.area.toString();
        EXPECT_NEAR (covered.getBottom(), (float) c.pixels.getBottom(), 1.0e-3f) << c.area.toString();
    }
}
