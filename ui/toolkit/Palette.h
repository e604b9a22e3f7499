#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace temolan
{
/** The interface colours. Painting code reads these at paint time; only the JUCE colour
    ids of the look hold copies. They start out as skin row 0 and the fixed colours, so
    they are usable before the first applySkin. Message thread only. */
namespace Palette
{
// Skin colours, in the order of a skin row.
extern juce::Colour background;
extern juce::Colour navy;
extern juce::Colour glassTint;
extern juce::Colour panel;
extern juce::Colour well;
extern juce::Colour border;
extern juce::Colour popupBorder;
extern juce::Colour hairline;
extern juce::Colour whiteVeil;
extern juce::Colour blackVeil;
extern juce::Colour text;
extern juce::Colour textDim;
extern juce::Colour textFaint;
extern juce::Colour accent;
extern juce::Colour accentDeep;
extern juce::Colour accentLight;
extern juce::Colour amber;
extern juce::Colour knobTop;
extern juce::Colour knobBottom;
extern juce::Colour snow;
extern juce::Colour mist;
extern juce::Colour slate;
extern juce::Colour ink;

// Derived from the skin by applySkin: accentDeep blended 0.35 towards accent.
extern juce::Colour selection;

// Fixed colours; no skin replaces them.
extern juce::Colour grid;
extern juce::Colour notice;
extern juce::Colour plotShade;
extern juce::Colour plate;
extern juce::Colour focusRing;
extern juce::Colour green;
extern juce::Colour wellBorder;
extern juce::Colour plotBackground;
extern juce::Colour amberLight;
extern juce::Colour red;
} // namespace Palette

/** One row of the skin table: 23 ARGB words in the order of the skin colours above. */
struct SkinColours
{
    static constexpr int numColours = 23;
    std::array<juce::uint32, numColours> argb;
};

/** The skin table. Its row count bounds the "skin" setting. */
extern const std::array<SkinColours, 1> skins;

/** Incremented by every applySkin, even when the same row is applied again, so the
    editor knows to rebuild its interface. */
extern int paletteVersion;

/** Copies skin row `index` into the skin colours and derives Palette::selection.
    An index outside the table is clamped to it. */
void applySkin (int index);

int getPaletteVersion();

/** The colour with its alpha byte multiplied by `factor`, rounded to nearest and capped
    at 255: how outlines are raised on hover, on an active plate or a highlighted card. */
juce::Colour withAlphaRaised (juce::Colour colour, float factor);
} // namespace temolan
