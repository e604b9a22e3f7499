/*
 * Checks the global Palette against a table of expected ARGB values: its starting colours, the
 * single skin row, the selection colour applySkin derives, the version counter, the fallback for
 * out-of-range indices, and withAlphaRaised's rounding and cap. The table's first
 * SkinColours::numColours entries are skin row 0 in row order and the rest are fixed colours, so
 * one table serves both the start-up check and the row check.
 */
#include "ui/toolkit/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace temolan;

// One expected colour: a name for failure messages, the Palette member to read, and its expected
// ARGB.
struct ColourCase
{
    const char* name;
    // A pointer rather than a copy, so each check reads the member's value at that moment, after
    // any applySkin call.
    juce::Colour* colour;
    juce::uint32 argb;
};

// Skin row 0 in row order, then the fixed colours.
const ColourCase paletteTable[] = {
    { "background", &Palette::background, 0xff050a18 },
    { "navy", &Palette::navy, 0xff0b1630 },
    { "glassTint", &Palette::glassTint, 0x8f091228 },
    { "panel", &Palette::panel, 0xff101c36 },
    { "well", &Palette::well, 0x9e040814 },
    { "border", &Palette::border, 0xff1f3354 },
    { "popupBorder", &Palette::popupBorder, 0xff3f6fa8 },
    { "hairline", &Palette::hairline, 0x24a0beff },
    { "whiteVeil", &Palette::whiteVeil, 0x0cffffff },
    { "blackVeil", &Palette::blackVeil, 0x66000000 },
    { "text", &Palette::text, 0xffeef2f8 },
    { "textDim", &Palette::textDim, 0xff8497b8 },
    { "textFaint", &Palette::textFaint, 0xff56688a },
    { "accent", &Palette::accent, 0xff2bb8e6 },
    { "accentDeep", &Palette::accentDeep, 0xff3f6fa8 },
    { "accentLight", &Palette::accentLight, 0xff4cc9f0 },
    { "amber", &Palette::amber, 0xffeea24a },
    { "knobTop", &Palette::knobTop, 0xff27385c },
    { "knobBottom", &Palette::knobBottom, 0xff050a18 },
    { "snow", &Palette::snow, 0xffeef2f8 },
    { "mist", &Palette::mist, 0xffc9d3e6 },
    { "slate", &Palette::slate, 0xff1c2a46 },
    { "ink", &Palette::ink, 0xff050a18 },
    { "grid", &Palette::grid, 0xff3f6fa8 },
    { "notice", &Palette::notice, 0xffffd59a },
    { "plotShade", &Palette::plotShade, 0xff0a1530 },
    { "plate", &Palette::plate, 0x8c162442 },
    { "focusRing", &Palette::focusRing, 0xff8fe6ff },
    { "green", &Palette::green, 0xff5ee0b0 },
    { "wellBorder", &Palette::wellBorder, 0x14a0beff },
    { "plotBackground", &Palette::plotBackground, 0xf20a1328 },
    { "amberLight", &Palette::amberLight, 0xffffd59a },
    { "red", &Palette::red, 0xffff3b4e },
};

void expectPaletteMatchesTable()
{
    for (const auto& c : paletteTable)
        EXPECT_EQ (c.colour->getARGB(), c.argb) << c.name;
}

TEST (Palette, StartsOutAsSkinRowZeroAndTheFixedColours)
{
    expectPaletteMatchesTable();
}

TEST (Palette, SkinRowZeroHoldsTheSkinColoursInRowOrder)
{
    // The skin table holds exactly one row.
    ASSERT_EQ (skins.size(), 1u);

    // This relies on the table's order: entry i is colour i of the row.
    for (int i = 0; i < SkinColours::numColours; ++i)
        EXPECT_EQ (skins[0].argb[(size_t) i], paletteTable[i].argb) << paletteTable[i].name;
}

TEST (Palette, ApplySkinDerivesTheSelectionColour)
{
    applySkin (0);
    EXPECT_EQ (Palette::selection.getARGB(), 0xff3888bdu);
    EXPECT_EQ (Palette::selection.withAlpha ((juce::uint8) 0x73).getARGB(), 0x733888bdu);
    EXPECT_EQ (Palette::selection.withAlpha ((juce::uint8) 0x80).getARGB(), 0x803888bdu);
}

// The version advances on every applySkin call, even when no colour changes, so two calls add 2.
// The variable and its getter must agree.
TEST (Palette, ApplyingTheSameRowAgainChangesNoColourButAdvancesTheVersion)
{
    applySkin (0);
    const auto before = getPaletteVersion();

    applySkin (0);
    applySkin (0);

    EXPECT_EQ (getPaletteVersion(), before + 2);
    EXPECT_EQ (paletteVersion, getPaletteVersion());
    expectPaletteMatchesTable();
    EXPECT_EQ (Palette::selection.getARGB(), 0xff3888bdu);
}

TEST (Palette, AnIndexOutsideTheTableAppliesRowZero)
{
    // With one row, every one of these indices is outside the table. Accent is set to hotpink
    // first, so a fallback that applied nothing would show as a mismatch.
    for (int index : { 5, -3, 1, std::numeric_limits<int>::max() })
    {
        Palette::accent = juce::Colours::hotpink;
        const auto before = getPaletteVersion();

        applySkin (index);

        EXPECT_EQ (getPaletteVersion(), before + 1) << index;
        expectPaletteMatchesTable();
    }
}

TEST (Palette, RaisedAlphaIsRoundedAndCappedAt255)
{
    struct Case { juce::uint32 argb; float factor; juce::uint8 alpha; };
    // 0x24 is 36, and 36 x 1.8 = 64.8 rounds to 65, while 36 x 2.2 = 79.2 rounds to 79. 0xc0 is
    // 192, and 192 x 1.8 = 345.6 is capped at 255. Alpha 0 stays 0 at any factor.
    const Case cases[] = {
        { 0x24a0beff, 1.8f, 65 },  // 64.8
        { 0x24a0beff, 2.2f, 79 },  // 79.2
        { 0x24a0beff, 1.0f, 0x24 },
        { 0xc0a0beff, 1.8f, 255 }, // 345.6, capped
        { 0x00a0beff, 2.2f, 0 },
    };

    for (const auto& c : cases)
    {
        const auto raised = withAlphaRaised (juce::Colour (c.argb), c.factor);
        EXPECT_EQ (raised.getAlpha(), c.alpha) << std::hex << c.argb << " x " << c.factor;
        // Only the alpha byte may change; the RGB bits must come through untouched.
        EXPECT_EQ (raised.getARGB() & 0xffffffu, c.argb & 0xffffffu);
    }
}
} // namespace
