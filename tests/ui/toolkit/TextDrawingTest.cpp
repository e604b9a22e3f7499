#include "InterfaceFontLook.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/TextDrawing.h"

#include <gtest/gtest.h>

namespace
{
using namespace temolan;
using temolan::test::InterfaceFontLook;

struct HeldCase
{
    float scale;    // pixels a unit of the drawing
    float height;   // the font's own height, in units
    float drawn;    // the height it is drawn at, in units
};

// A text drawn into a picture at the given scale, as the listener sees it.
float drawnHeight (float scale, float height, juce::Rectangle<float>* box = nullptr)
{
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setFont (getFont (height, 400, 0.14f));

    float seen = 0.0f;
    setTextListener ([&] (juce::Graphics& drawnOn, const DrawnText& text) {
        EXPECT_EQ (&drawnOn, &g);
        EXPECT_EQ (text.text, juce::String ("IN"));
        seen = drawnOn.getCurrentFont().getHeight();
        if (box != nullptr)
            *box = text.box;
    });
    drawText (g, "IN", juce::Rectangle<float> (3.0f, 4.0f, 40.0f, 14.0f), juce::Justification::centred, false);
    setTextListener ({});
    return seen;
}

TEST (TextDrawing, HeldAtEightPixelsWhereTheScaleWouldTakeItLower)
{
    const InterfaceFontLook look;
    const HeldCase cases[] = {
        { 1.0f, 8.5f, 8.5f },
        { 0.9f, 8.5f, 8.0f / 0.9f },  // the default window: 7.65 px held at 8
        { 0.7f, 8.5f, 8.0f / 0.7f },  // the smallest window: 5.95 px held at 8
        { 0.7f, 11.5f, 11.5f },       // 8.05 px: left alone
        { 2.0f, 8.5f, 8.5f },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (drawnHeight (c.scale, c.height), c.drawn, 1.0e-4f) << c.scale << " " << c.height;
        EXPECT_NEAR (legibleFont (getFont (c.height, 400, 0.14f), c.scale).getHeight(), c.drawn, 1.0e-4f);
    }

    // The letter spacing stays that of the font asked for; the box is the caller's.
    EXPECT_NEAR (legibleFont (getFont (8.5f, 400, 0.14f), 0.7f).getExtraKerningFactor(), 0.14f, 1.0e-6f);
    juce::Rectangle<float> box;
    drawnHeight (0.7f, 8.5f, &box);
    EXPECT_EQ (box, juce::Rectangle<float> (3.0f, 4.0f, 40.0f, 14.0f));
}
} // namespace
