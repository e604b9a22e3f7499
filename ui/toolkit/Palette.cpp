/*
 * Holds the skin table and the mutable Palette colours that painting reads. The skin colours start
 * from row 0 at static initialisation and the fixed colours from their literals; applySkin later
 * overwrites the skin colours, derives selection again and bumps the version. skins is defined
 * before the Palette colours in this file, so it is initialised before skinColour reads it.
 */
#include "ui/toolkit/Palette.h"

namespace temolan
{
const std::array<SkinColours, 1> skins { {
    { {
        0xff050a18, // background
        0xff0b1630, // navy
        0x8f091228, // glassTint
        0xff101c36, // panel
        0x9e040814, // well
        0xff1f3354, // border
        0xff3f6fa8, // popupBorder
        0x24a0beff, // hairline
        0x0cffffff, // whiteVeil
        0x66000000, // blackVeil
        0xffeef2f8, // text
        0xff8497b8, // textDim
        0xff56688a, // textFaint
        0xff2bb8e6, // accent
        0xff3f6fa8, // accentDeep
        0xff4cc9f0, // accentLight
        0xffeea24a, // amber
        0xff27385c, // knobTop
        0xff050a18, // knobBottom
        0xffeef2f8, // snow
        0xffc9d3e6, // mist
        0xff1c2a46, // slate
        0xff050a18, // ink
    } },
} };

namespace
{
// Reads row 0 only, for the start values; applySkin picks other rows.
juce::Colour skinColour (int slot) { return juce::Colour (skins[0].argb[(size_t) slot]); }
}

namespace Palette
{
juce::Colour background  = skinColour (0);
juce::Colour navy        = skinColour (1);
juce::Colour glassTint   = skinColour (2);
juce::Colour panel       = skinColour (3);
juce::Colour well        = skinColour (4);
juce::Colour border      = skinColour (5);
juce::Colour popupBorder = skinColour (6);
juce::Colour hairline    = skinColour (7);
juce::Colour whiteVeil   = skinColour (8);
juce::Colour blackVeil   = skinColour (9);
juce::Colour text        = skinColour (10);
juce::Colour textDim     = skinColour (11);
juce::Colour textFaint   = skinColour (12);
juce::Colour accent      = skinColour (13);
juce::Colour accentDeep  = skinColour (14);
juce::Colour accentLight = skinColour (15);
juce::Colour amber       = skinColour (16);
juce::Colour knobTop     = skinColour (17);
juce::Colour knobBottom  = skinColour (18);
juce::Colour snow        = skinColour (19);
juce::Colour mist        = skinColour (20);
juce::Colour slate       = skinColour (21);
juce::Colour ink         = skinColour (22);

// Until the first applySkin the selection is the plain deep accent.
juce::Colour selection { 0xff3f6fa8 };

juce::Colour grid           { 0xff3f6fa8 };
juce::Colour notice         { 0xffffd59a };
juce::Colour plotShade      { 0xff0a1530 };
juce::Colour plate          { 0x8c162442 };
juce::Colour focusRing      { 0xff8fe6ff };
juce::Colour green          { 0xff5ee0b0 };
juce::Colour wellBorder     { 0x14a0beff };
juce::Colour plotBackground { 0xf20a1328 };
juce::Colour amberLight     { 0xffffd59a };
juce::Colour red            { 0xffff3b4e };
} // namespace Palette

// Starts at 0, and the first applySkin makes it 1.
int paletteVersion = 0;

namespace
{
// The skin colours in row order, so a row copies over them slot by slot.
juce::Colour* const skinSlots[SkinColours::numColours] = {
    &Palette::background, &Palette::navy,       &Palette::glassTint,  &Palette::panel,
    &Palette::well,       &Palette::border,     &Palette::popupBorder, &Palette::hairline,
    &Palette::whiteVeil,  &Palette::blackVeil,  &Palette::text,       &Palette::textDim,
    &Palette::textFaint,  &Palette::accent,     &Palette::accentDeep, &Palette::accentLight,
    &Palette::amber,      &Palette::knobTop,    &Palette::knobBottom, &Palette::snow,
    &Palette::mist,       &Palette::slate,      &Palette::ink,
};
} // namespace

void applySkin (int index)
{
    // Incremented first and on every call, so applying the same index again still outdates keys
    // that hold the old version.
    ++paletteVersion;

    // The index is clamped to the table: with one row, both 5 and -3 pick row 0.
    const auto& row = skins[(size_t) juce::jlimit (0, (int) skins.size() - 1, index)];

    // skinSlots lists the colours in row order, so slot i receives word i. Adding a skin colour
    // means extending SkinColours, each row and skinSlots, all in the same order.
    for (size_t i = 0; i < row.argb.size(); ++i)
        *skinSlots[i] = juce::Colour (row.argb[i]);

    // Derived after the copy, so it blends the new row's accentDeep and accent.
    Palette::selection = Palette::accentDeep.interpolatedWith (Palette::accent, 0.35f);
}

int getPaletteVersion()
{
    return paletteVersion;
}

juce::Colour withAlphaRaised (juce::Colour colour, float factor)
{
    // Alpha 100 with factor 1.8 gives 180, and alpha 200 gives 360, capped to 255; a negative
    // factor gives 0.
    const auto raised = juce::roundToInt ((float) colour.getAlpha() * factor);
    return colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, raised));
}
} // namespace temolan
