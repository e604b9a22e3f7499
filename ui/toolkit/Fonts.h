#pragma once

#include <juce_graphics/juce_graphics.h>

namespace temolan
{
/** The interface font families. On a system that lacks them, getInterfaceTypeface
    supplies the embedded typeface in the matching weight. */
namespace FontFamily
{
inline constexpr const char* regular  = "Segoe UI";
inline constexpr const char* semibold = "Segoe UI Semibold";
inline constexpr const char* light    = "Segoe UI Light";
}

/** Cache key of getFont: height x 100, weight, tracking x 1000, each rounded to nearest.
    Keys order by height, then weight, then tracking. */
struct FontKey
{
    int height = 0;
    int weight = 0;
    int tracking = 0;

    static FontKey make (float height, int weight, float tracking);

    bool operator< (const FontKey& other) const noexcept;
    bool operator== (const FontKey& other) const noexcept;
};

/** An uncached plain ("Segoe UI") or semibold ("Segoe UI Semibold") interface font,
    style "Regular", height clamped to 0.1 .. 10000. */
juce::Font makeFont (float height, bool semibold);

/** The shared interface font for a height, a weight (>= 600 semibold, <= 300 light, else
    regular) and a tracking (letter spacing in units of the font height). Requests whose
    keys match share the font made for the first of them. Message thread only. */
juce::Font getFont (float height, int weight, float tracking);

/** Display text of a number with `decimals` decimals (an integer when decimals <= 0,
    halves to even) and the true minus sign U+2212 for negative values. A number whose
    text shows as zero never carries a sign, and no number carries a plus. */
juce::String formatNumber (float value, int decimals);

/** The embedded interface typeface (Open Sans) for a font: Semibold for the semibold
    family or a bold or semibold style, Light for the light family or a light style,
    Regular otherwise. Every family maps onto it, so no text is left without glyphs on a
    system that has none of the interface families. Meant for the look's
    getTypefaceForFont; the look must also be JUCE's default look, since JUCE's typeface
    cache asks the default look. Never null. */
juce::Typeface::Ptr getInterfaceTypeface (const juce::Font& font);
} // namespace temolan
