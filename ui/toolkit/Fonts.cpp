#include "ui/toolkit/Fonts.h"

#include "ui/toolkit/EmbeddedTypeface.h"

#include "BinaryData.h"

#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace temolan
{
FontKey FontKey::make (float height, int weight, float tracking)
{
    return { juce::roundToInt (height * 100.0f), weight, juce::roundToInt (tracking * 1000.0f) };
}

bool FontKey::operator< (const FontKey& other) const noexcept
{
    return std::tie (height, weight, tracking) < std::tie (other.height, other.weight, other.tracking);
}

bool FontKey::operator== (const FontKey& other) const noexcept
{
    return std::tie (height, weight, tracking) == std::tie (other.height, other.weight, other.tracking);
}

namespace
{
float clampFontHeight (float height)
{
    // A NaN height would poison every measurement made with the font.
    return std::isnan (height) ? 0.1f : juce::jlimit (0.1f, 10000.0f, height);
}
} // namespace

juce::Font makeFont (float height, bool semibold)
{
    return juce::Font (semibold ? FontFamily::semibold : FontFamily::regular, "Regular", clampFontHeight (height));
}

juce::Font getFont (float height, int weight, float tracking)
{
    static std::map<FontKey, juce::Font> cache;

    if (! std::isfinite (height))
        height = 0.1f;

    if (! std::isfinite (tracking))
        tracking = 0.0f;

    const auto key = FontKey::make (height, weight, tracking);

    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    const char* family = weight >= 600 ? FontFamily::semibold
                       : weight <= 300 ? FontFamily::light
                                       : FontFamily::regular;

    juce::Font font (family, "Regular", clampFontHeight (height));

    if (tracking != 0.0f)
        font.setExtraKerningFactor (height * tracking / juce::jmax (font.getHeight(), 1.0f));

    cache.emplace (key, font);
    return font;
}

juce::String formatNumber (float value, int decimals)
{
    // Interface values are small; the clamp keeps a stray huge value from overflowing
    // the integer and text conversions below.
    const auto magnitude = std::isnan (value) ? 0.0 : juce::jmin (1.0e15, std::abs ((double) value));
    const auto places = juce::jmin (decimals, 15);

    juce::String text;

    if (places <= 0)
        text = juce::String ((juce::int64) std::nearbyint (magnitude)); // halves to even, as roundToInt
    else
        text = juce::String (magnitude, places, false);

    // The sign follows the text, not the unrounded value: -0.5 rounds to 0 and shows as 0.
    const bool showsNonZero = text.containsAnyOf ("123456789");

    if (value < 0.0f && showsNonZero)
        return juce::String::charToString ((juce::juce_wchar) 0x2212) + text;

    return text;
}

namespace
{
enum class Weight { light, regular, semibold };

juce::Typeface::Ptr embeddedTypeface (Weight weight)
{
    // Not JUCE's typeface from memory: on Linux the first one makes JUCE open every font file
    // of the system, in every host process, though no font of the system ever draws here.
    static const std::array<juce::Typeface::Ptr, 3> faces {
        makeEmbeddedTypeface (BinaryData::OpenSansLight_ttf, (size_t) BinaryData::OpenSansLight_ttfSize),
        makeEmbeddedTypeface (BinaryData::OpenSansRegular_ttf, (size_t) BinaryData::OpenSansRegular_ttfSize),
        makeEmbeddedTypeface (BinaryData::OpenSansSemibold_ttf, (size_t) BinaryData::OpenSansSemibold_ttfSize),
    };

    return faces[(size_t) weight];
}
} // namespace

juce::Typeface::Ptr getInterfaceTypeface (const juce::Font& font)
{
    const auto family = font.getTypefaceName();
    const auto style = font.getTypefaceStyle();

    if (family == FontFamily::semibold || font.isBold()
        || style.containsIgnoreCase ("bold") || style.containsIgnoreCase ("semibold"))
        return embeddedTypeface (Weight::semibold);

    if (family == FontFamily::light || style.containsIgnoreCase ("light"))
        return embeddedTypeface (Weight::light);

    return embeddedTypeface (Weight::regular);
}
} // namespace temolan
