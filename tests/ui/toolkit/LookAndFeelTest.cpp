/*
 * Checks CustomLookAndFeel and the painting helpers beside it. It covers the colour ids and
 * scrollbar width set by construction, the language taken from UiSettings, tooltip size and
 * placement, label font shrinking, accent lookup up the parent chain, and the pixels drawn for
 * segment, lamp and disabled rotary slider. The Look fixture holds a test::LookScope and reaches
 * the look through it, so each TEST_F runs with that look in place. Pixel tests paint one
 * component over a plain colour with test::snapshotOn and find ink by colour distance or channel
 * thresholds.
 */
#include "WidgetTestSupport.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

namespace
{
using namespace temolan;
using test::coloursClose;

class Look : public ::testing::Test
{
protected:
    // The look owned by the fixture's scope; valid for the whole test.
    CustomLookAndFeel& look() { return *scope.look; }
    test::LookScope scope;
};

/** A text of repeated letters whose width in the tooltip font is just below `target`. */
juce::String textOfWidth (float target)
{
    const auto font = makeFont (12.5f, false);
    juce::String text;
    // Adds one "m" while the longer text stays narrower than target, so the result is the longest
    // such run. If a single "m" already reaches target, the result is empty.
    while (font.getStringWidthFloat (text + "m") < target)
        text << "m";
    return text;
}

TEST_F (Look, ConstructingTheLookAppliesTheSkinAndSetsTheColourIds)
{
    // The selection RGB appears with alpha 0x73 as the popup highlight and 0x80 as the text editor
    // highlight.
    EXPECT_EQ (Palette::selection.getARGB(), 0xff3888bdu);
    EXPECT_EQ (look().findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x733888bdu);
    EXPECT_EQ (look().findColour (juce::TextEditor::highlightColourId).getARGB(), 0x803888bdu);
    EXPECT_EQ (look().findColour (juce::ScrollBar::thumbColourId), Palette::textFaint);
    EXPECT_EQ (look().findColour (juce::ResizableWindow::backgroundColourId), Palette::background);
    EXPECT_EQ (look().getDefaultScrollbarWidth(), 8);
}

TEST_F (Look, TheLookTakesTheSavedLanguage)
{
    {
        // The shared settings object lives for this block only. Saving "es" before building a look
        // makes that look take it. Setting "en" back before leaving lets the third look find "en".
        juce::SharedResourcePointer<UiSettings> settings;
        settings->setLanguage ("es");
        CustomLookAndFeel second;
        EXPECT_EQ (getCurrentLanguage(), "es");
        settings->setLanguage ("en");
    }
    CustomLookAndFeel third;
    EXPECT_EQ (getCurrentLanguage(), "en");
}

TEST_F (Look, TooltipSizeFollowsTheTextWidth)
{
    struct Case { float textWidth; int width; int height; };
    // Each of these texts is wider than the cap, so the width stays 360 and the lines wrap. 700
    // wide gives height 58; 1200 and 2000 both give 74.
    const Case cases[] = { { 700.0f, 360, 58 }, { 1200.0f, 360, 74 }, { 2000.0f, 360, 74 } };
    const juce::Rectangle<int> parent (0, 0, 3000, 2000);

    for (const auto& c : cases)
    {
        const auto bounds = look().getTooltipBounds (textOfWidth (c.textWidth), { 10, 10 }, parent);
        EXPECT_EQ (bounds.getWidth(), c.width) << c.textWidth;
        EXPECT_EQ (bounds.getHeight(), c.height) << c.textWidth;
    }

    const auto shortText = textOfWidth (100.0f);
    // A text that fits on one line gets its width rounded up plus 18. With a text just under 100
    // wide, that lands between 110 and 118.
    const auto width = (int) std::ceil (makeFont (12.5f, false).getStringWidthFloat (shortText)) + 18;
    const auto bounds = look().getTooltipBounds (shortText, { 10, 10 }, parent);
    EXPECT_EQ (bounds.getWidth(), width);
    EXPECT_GE (width, 110);
    EXPECT_LE (width, 118);
    EXPECT_EQ (bounds.getHeight(), 26);
}

TEST_F (Look, TooltipSitsOnTheSideOfTheMouseFacingTheCentre)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const auto text = textOfWidth (100.0f);

    // In the top-left area the tooltip goes right of and below the mouse, 24 across and 6 down.
    const auto topLeft = look().getTooltipBounds (text, { 100, 100 }, parent);
    EXPECT_EQ (topLeft.getPosition(), juce::Point<int> (124, 106));

    // In the bottom-right area it goes left and above, with its right edge 12 and its bottom 6
    // from the mouse.
    const auto bottomRight = look().getTooltipBounds (text, { 900, 700 }, parent);
    EXPECT_EQ (bottomRight.getRight(), 900 - 12);
    EXPECT_EQ (bottomRight.getBottom(), 700 - 6);

    // Near the top-right corner, clamping keeps it inside parent.
    const auto clamped = look().getTooltipBounds (text, { 990, 5 }, parent);
    EXPECT_TRUE (parent.contains (clamped));
}

TEST_F (Look, ButtonTextShrinksInHalfPointStepsButNotBelowEightPoints)
{
    const auto base = getFont (12.0f, 600, 0.0f);
    const juce::String text = "SOMEWHAT LONG LABEL";
    const float width = base.getStringWidthFloat (text);

    // The last argument is room taken for a lamp; 0 here. One pixel to spare leaves the size
    // unchanged.
    const auto fits = shrinkFontToFit (base, text, width + 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (fits.getHeightInPoints(), base.getHeightInPoints());

    // At 90% of the width the size drops by whole half-point steps and stays above 8.
    const auto shrunk = shrinkFontToFit (base, text, width * 0.9f, 0.0f);
    EXPECT_LT (shrunk.getHeightInPoints(), base.getHeightInPoints());
    EXPECT_GT (shrunk.getHeightInPoints(), 8.0f);
    EXPECT_LE (shrunk.getStringWidthFloat (text), width * 0.9f);
    const float steps = (base.getHeightInPoints() - shrunk.getHeightInPoints()) / 0.5f;
    EXPECT_NEAR (steps, std::round (steps), 1e-3);

    // A width of 10 cannot be met, so shrinking stops at the floor, a size in (7.5, 8].
    const auto floor = shrinkFontToFit (base, text, 10.0f, 0.0f);
    EXPECT_LE (floor.getHeightInPoints(), 8.0f);
    EXPECT_GT (floor.getHeightInPoints(), 7.5f);

    // A font already below 8 points is returned at its own size.
    const auto small = base.withPointHeight (7.5f);
    EXPECT_FLOAT_EQ (shrinkFontToFit (small, text, 10.0f, 0.0f).getHeightInPoints(), 7.5f);

    // The lamp's room counts against the width.
    const auto withLamp = shrinkFontToFit (base, text, width + 1.0f, 14.0f);
    EXPECT_LT (withLamp.getHeightInPoints(), base.getHeightInPoints());
}

TEST_F (Look, AccentIsFoundOnTheComponentOrItsNearestAncestor)
{
    juce::Component outer, middle, inner;
    outer.addChildComponent (middle);
    middle.addChildComponent (inner);

    // With no accent set, or with a null component, the fallback colour comes back.
    EXPECT_EQ (findAccent (&inner, Palette::green), Palette::green);
    EXPECT_EQ (findAccent (nullptr, Palette::green), Palette::green);

    setAccent (outer, Palette::amber);
    EXPECT_EQ (findAccent (&inner, Palette::green), Palette::amber);
    // The nearest ancestor wins: middle's accent hides outer's for inner. Asking outer ignores its
    // children.
    setAccent (middle, juce::Colour (0x80123456u));
    EXPECT_EQ (findAccent (&inner, Palette::green).getARGB(), 0x80123456u);
    EXPECT_EQ (findAccent (&outer, Palette::green), Palette::amber);
}

//==============================================================================
juce::Image paintButton (juce::Button& button, juce::Colour base)
{
    // Snapshot of the button alone over base.
    return test::snapshotOn (button, base);
}

TEST_F (Look, AnIdleOffSegmentDrawsNoBackground)
{
    juce::TextButton segment;
    segment.getProperties().set ("segment", true);
    segment.setBounds (0, 0, 80, 24);

    const auto base = juce::Colours::black;
    const auto image = paintButton (segment, base);
    // Tolerance 0: no pixel may differ from black at all.
    EXPECT_TRUE (test::inkBounds (image, base, 0).isEmpty());

    segment.setToggleState (true, juce::dontSendNotification);
    const auto on = paintButton (segment, base);
    // Inside the pill, half-way down: the accent gradient over black.
    EXPECT_FALSE (test::inkBounds (on, base, 2).isEmpty());
}

TEST_F (Look, LampButtonCentresItsDotAndTextAsOneGroup)
{
    juce::TextButton button ("LAMP");
    button.getProperties().set ("lamp", (int) 0xffff3b4eu);
    button.getProperties().set ("flat", true);
    button.setBounds (0, 0, 100, 24);

    const auto font = look().getTextButtonFont (button, 24);
    const float textWidth = font.getStringWidthFloat ("LAMP");
    // The dot and its room take 14 units before the text, and the group is centred in 100. A text
    // 30 wide gives groupLeft 28, dot centre 31.5 and text from 42.
    const float groupLeft = 50.0f - (textWidth + 14.0f) / 2.0f;

    const auto image = paintButton (button, juce::Colours::black);

    // The dot: the reddest pixels, centred on the group's left edge + 3.5.
    double sumX = 0.0, sumY = 0.0, weight = 0.0;
    // Only the columns left of groupLeft + 10 are scanned, so the strongly red pixels counted
    // belong to the dot and not to the text.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < (int) groupLeft + 10; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 200 && c.getGreen() < 120)
            {
                // Adding 0.5 measures pixel centres, so the centroid can be compared with
                // fractional positions.
                sumX += x + 0.5;
                sumY += y + 0.5;
                weight += 1.0;
            }
        }
    // More than 10 red pixels, so the centroid is not taken from a stray pixel.
    ASSERT_GT (weight, 10.0);
    EXPECT_NEAR (sumX / weight, groupLeft + 3.5f, 0.5);
    EXPECT_NEAR (sumY / weight, 12.5, 0.5);

    // The text: white ink starting at the group's left edge + 14 or just after it.
    int firstTextColumn = 100;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 24; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            // Green and blue above 120 pick white text and skip the red dot.
            if (c.getGreen() > 120 && c.getBlue() > 120)
                firstTextColumn = std::min (firstTextColumn, x);
        }
    EXPECT_GE (firstTextColumn, (int) (groupLeft + 14.0f));
    // Antialiasing and side bearing may start the ink up to 3 columns after the group's text edge.
    EXPECT_LE (firstTextColumn, (int) (groupLeft + 14.0f) + 3);
}

TEST_F (Look, ADisabledRotarySliderIsDrawnInTheFaintColour)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5);
    slider.setBounds (0, 0, 80, 80);
    slider.setEnabled (false);

    const auto image = test::snapshotOn (slider, juce::Colours::black);
    // Some pixel lies within 2 of the faint colour, and no pixel comes within 40 of accent or
    // amber.
    EXPECT_LE (test::nearestColourDistance (image, image.getBounds(), Palette::textFaint), 2);
    EXPECT_GT (test::nearestColourDistance (image, image.getBounds(), Palette::accent), 40);
    EXPECT_GT (test::nearestColourDistance (image, image.getBounds(), Palette::amber), 40);
}
} // namespace
