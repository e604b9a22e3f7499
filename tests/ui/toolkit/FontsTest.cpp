/*
 * Tests the toolkit's font helpers. formatNumber rounds half to even, writes U+2212 only for
 * values that still show as non-zero, and always returns some text. FontKey turns a height, weight
 * and tracking into rounded integers that getFont uses as its cache key, so near-equal requests
 * share one font. Further tests check the family each weight picks, tracking as a kerning factor,
 * makeFont's height clamp, the Open Sans face that each family name resolves to, and the ink that
 * drawing through test::InterfaceFontLook lays down.
 */
#include "InterfaceFontLook.h"

#include "ui/toolkit/Fonts.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace
{
using namespace temolan;

// U+2212, the true minus; each expected negative text begins with it, and the test rejects a
// hyphen-minus.
const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

//==============================================================================
struct NumberCase
{
    float value;
    int decimals;
    juce::String expected;
};

// gtest prints each case with this, so failures and case names show the value and the decimals.
void PrintTo (const NumberCase& c, std::ostream* os)
{
    *os << c.value << " to " << c.decimals << " decimals";
}

class FormatNumber : public ::testing::TestWithParam<NumberCase> {};

// The sign follows the rounded text and not the raw value: -0.04 at one decimal becomes "0.0" with
// no sign, while -0.05 becomes minus "0.1".
TEST_P (FormatNumber, WritesTheTrueMinusOnlyForNumbersThatShowAsNonZero)
{
    const auto& c = GetParam();
    const auto text = formatNumber (c.value, c.decimals);

    EXPECT_EQ (text, c.expected) << c.value << " with " << c.decimals << " decimals";
    EXPECT_FALSE (text.containsChar ('+'));
    EXPECT_FALSE (text.containsChar ('-')) << "a hyphen-minus instead of U+2212";
}

// Ties round to even in both directions: 2.5 gives "2", 3.5 gives "4", -2.5 gives minus "2" and
// -1.5 gives minus "2". Negative decimals give no fraction, and NaN gives "0.0".
INSTANTIATE_TEST_SUITE_P (Cases, FormatNumber, ::testing::Values (
    NumberCase { -0.04f, 1, "0.0" },
    NumberCase { -0.05f, 1, minus + "0.1" },
    NumberCase { -3.0f, 0, minus + "3" },
    NumberCase { 2.5f, 0, "2" },          // halves to even
    NumberCase { 3.5f, 0, "4" },
    NumberCase { -2.5f, 0, minus + "2" },
    NumberCase { -0.5f, 0, "0" },          // rounds to zero: no sign
    NumberCase { -0.49f, 0, "0" },
    NumberCase { -0.51f, 0, minus + "1" },
    NumberCase { -1.5f, 0, minus + "2" },
    NumberCase { 0.5f, 0, "0" },
    NumberCase { -0.004f, 2, "0.00" },
    NumberCase { -0.0f, 1, "0.0" },
    NumberCase { 0.0f, 0, "0" },
    NumberCase { 12.34f, 1, "12.3" },
    NumberCase { 5.0f, 1, "5.0" },
    NumberCase { 6.0f, 2, "6.00" },
    NumberCase { -12.0f, 1, minus + "12.0" },
    NumberCase { 120.0f, -1, "120" },
    NumberCase { std::numeric_limits<float>::quiet_NaN(), 1, "0.0" }),
    test::NamedAfterPrintTo());

// Infinity, the most negative float and 1000 decimals must still give text without a crash.
TEST (FormatNumberBadInput, HugeValuesAndDecimalsGiveATextWithoutCrashing)
{
    EXPECT_TRUE (formatNumber (std::numeric_limits<float>::infinity(), 0).isNotEmpty());
    EXPECT_TRUE (formatNumber (-std::numeric_limits<float>::max(), 3).startsWith (minus));
    EXPECT_TRUE (formatNumber (1.0f, 1000).startsWith ("1.0"));
}

//==============================================================================
TEST (FontKey, RoundsHeightWeightAndTrackingAndOrdersByHeightFirst)
{
    // The height is kept in hundredths (12.004 gives 1200), the tracking in thousandths (0.1404
    // gives 140) and the weight as given.
    const auto key = FontKey::make (12.004f, 600, 0.1404f);
    EXPECT_EQ (key.height, 1200);
    EXPECT_EQ (key.weight, 600);
    EXPECT_EQ (key.tracking, 140);

    // The order compares height first, then weight, then tracking, and the later fields decide
    // only when the earlier ones are equal.
    EXPECT_TRUE (FontKey::make (11.0f, 900, 1.0f) < FontKey::make (12.0f, 100, 0.0f));
    EXPECT_TRUE (FontKey::make (12.0f, 400, 1.0f) < FontKey::make (12.0f, 600, 0.0f));
    EXPECT_TRUE (FontKey::make (12.0f, 600, 0.0f) < FontKey::make (12.0f, 600, 0.01f));
    EXPECT_TRUE (FontKey::make (12.0f, 600, 0.0f) == FontKey::make (12.004f, 600, 0.0004f));
}

// 17.314 and 17.3144 both round to 1731 hundredths, and a tracking of 0.0004 rounds to 0, so the
// second call gets the first call's font with height 17.314 and no kerning. 17.326 rounds to 1733,
// a key of its own.
TEST (GetFont, RequestsWithTheSameKeyShareTheFontOfTheFirst)
{
    // Heights no other test asks for, so this test makes the cache entry itself.
    const auto first = getFont (17.314f, 600, 0.0f);
    const auto second = getFont (17.3144f, 600, 0.0004f);

    EXPECT_FLOAT_EQ (first.getHeight(), 17.314f);
    EXPECT_FLOAT_EQ (second.getHeight(), 17.314f);
    EXPECT_FLOAT_EQ (second.getExtraKerningFactor(), 0.0f);

    const auto other = getFont (17.326f, 600, 0.0f);
    EXPECT_FLOAT_EQ (other.getHeight(), 17.326f);
}

// getFont hands out a copy, so changing its height must not reach the cached font.
TEST (GetFont, ACallerChangingItsCopyLeavesTheCachedFontAlone)
{
    auto copy = getFont (13.77f, 400, 0.0f);
    copy.setHeight (40.0f);

    EXPECT_FLOAT_EQ (getFont (13.77f, 400, 0.0f).getHeight(), 13.77f);
}

TEST (GetFont, FamilyFollowsTheWeight)
{
    struct Case { int weight; const char* family; };
    // Weights up to 300 pick light, 301 to 599 pick regular, and 600 and above pick semibold. The
    // style stays "Regular" because the family name alone carries the weight.
    const Case cases[] = {
        { 100, FontFamily::light }, { 300, FontFamily::light }, { 301, FontFamily::regular },
        { 400, FontFamily::regular }, { 599, FontFamily::regular }, { 600, FontFamily::semibold },
        { 900, FontFamily::semibold },
    };

    for (const auto& c : cases)
    {
        const auto font = getFont (12.0f, c.weight, 0.0f);
        EXPECT_EQ (font.getTypefaceName(), c.family) << c.weight;
        EXPECT_EQ (font.getTypefaceStyle(), "Regular") << c.weight;
    }
}

TEST (GetFont, TrackingIsTheKerningFactorInUnitsOfTheHeight)
{
    struct Case { float height; float tracking; float kerning; };
    // From 1 px up the kerning factor equals the tracking. At 0.5 px a tracking of 0.2 gives 0.1,
    // which is 0.2 × 0.5.
    const Case cases[] = {
        { 9.0f, 0.14f, 0.14f },
        { 11.0f, 0.22f, 0.22f },
        { 9.5f, 0.04f, 0.04f },
        { 0.5f, 0.2f, 0.1f }, // below 1 px the factor shrinks with the height
        { 12.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (getFont (c.height, 400, c.tracking).getExtraKerningFactor(), c.kerning, 1.0e-6)
            << c.height << " / " << c.tracking;
}

TEST (MakeFont, PlainOrSemiboldWithTheHeightClamped)
{
    EXPECT_EQ (makeFont (13.0f, false).getTypefaceName(), FontFamily::regular);
    EXPECT_EQ (makeFont (13.0f, true).getTypefaceName(), FontFamily::semibold);
    EXPECT_EQ (makeFont (13.0f, true).getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (makeFont (13.0f, false).getHeight(), 13.0f);
    // Heights are held between 0.1 and 10000: zero, negative and NaN heights give 0.1, and 20000
    // gives 10000.
    EXPECT_FLOAT_EQ (makeFont (0.0f, false).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (makeFont (-5.0f, false).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (makeFont (20000.0f, true).getHeight(), 10000.0f);
    EXPECT_FLOAT_EQ (makeFont (std::numeric_limits<float>::quiet_NaN(), true).getHeight(), 0.1f);
}

//==============================================================================
TEST (InterfaceTypeface, EveryFamilyMapsOntoTheEmbeddedWeights)
{
    struct Case { juce::Font font; const char* style; };
    // A bold flag on the regular family resolves to Semibold, while JUCE's default font and an
    // unknown family fall back to Regular.
    const Case cases[] = {
        { juce::Font (FontFamily::regular, "Regular", 12.0f), "Regular" },
        { juce::Font (FontFamily::semibold, "Regular", 12.0f), "Semibold" },
        { juce::Font (FontFamily::light, "Regular", 12.0f), "Light" },
        { juce::Font (FontFamily::regular, 12.0f, juce::Font::bold), "Semibold" },
        { juce::Font (12.0f), "Regular" },                          // JUCE's default sans-serif
        { juce::Font ("Some Missing Family", "Regular", 12.0f), "Regular" },
    };

    for (const auto& c : cases)
    {
        const auto face = getInterfaceTypeface (c.font);
        ASSERT_NE (face, nullptr) << c.font.getTypefaceName();
        EXPECT_EQ (face->getName(), "Open Sans") << c.font.getTypefaceName();
        EXPECT_EQ (face->getStyle(), c.style) << c.font.getTypefaceName();
    }
}

class TextRendering : public ::testing::Test
{
protected:
    temolan::test::InterfaceFontLook look;

    // Draws the text in white on a black 320 × 40 image and returns the ink that countInkPixels
    // counts against black.
    static int inkOf (const juce::Font& font, const juce::String& text)
    {
        juce::Image image (juce::Image::RGB, 320, 40, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
        }

        return temolan::test::countInkPixels (image, juce::Colours::black);
    }
};

TEST_F (TextRendering, EveryInterfaceFontInksLatinAndCyrillicText)
{
    const juce::Font fonts[] = {
        getFont (16.0f, 300, 0.0f), getFont (16.0f, 400, 0.0f), getFont (16.0f, 600, 0.0f),
        getFont (16.0f, 600, 0.22f), makeFont (16.0f, false), makeFont (16.0f, true),
    };

    const auto latin = juce::String (juce::CharPointer_UTF8 ("Sibilance Espa\xc3\xb1ol"));
    const auto cyrillic = juce::String (juce::CharPointer_UTF8 ("\xd0\xa1\xd0\xb8\xd0\xb1\xd0\xb8\xd0\xbb\xd1\x8f\xd0\xbd\xd1\x82\xd1\x8b"));

    for (const auto& font : fonts)
    {
        SCOPED_TRACE ((font.getTypefaceName() + " " + juce::String (font.getExtraKerningFactor())).toStdString());
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Open Sans");
        // 150 pixels of ink means the glyphs were really drawn and not left blank.
        EXPECT_GT (inkOf (font, latin), 150);
        EXPECT_GT (inkOf (font, cyrillic), 150);
    }
}

TEST_F (TextRendering, HeavierWeightsLayMoreInk)
{
    const juce::String text ("THRESHOLD sibilance");
    const auto light = inkOf (getFont (18.0f, 300, 0.0f), text);
    const auto regular = inkOf (getFont (18.0f, 400, 0.0f), text);
    const auto semibold = inkOf (getFont (18.0f, 600, 0.0f), text);

    // The same text at the same height must lay down strictly more ink as the weight goes from
    // light to regular to semibold.
    EXPECT_LT (light, regular);
    EXPECT_LT (regular, semibold);
}

TEST_F (TextRendering, TrackingWidensTheText)
{
    const juce::String text ("SIBILANCE RIBBON");
    // The bound asks for at least 22 px more width, which is 11 × 0.2 for each of ten characters,
    // fewer than the 16 in the text.
    EXPECT_GT (getFont (11.0f, 600, 0.22f).getStringWidthFloat (text),
               getFont (11.0f, 600, 0.0f).getStringWidthFloat (text) + 11.0f * 0.2f * 10.0f);
}
} // namespace
