#include "ui/editor/KnobValueTexts.h"

#include "ui/toolkit/Fonts.h"

#include <cmath>

namespace temolan
{
juce::String formatDecibels (double value)
{
    return formatNumber ((float) value, 1) + " dB";
}

juce::String formatSignedDecibels (double value)
{
    return (value > 0.04 ? "+" : "") + formatNumber ((float) value, 1) + " dB";
}

juce::String formatRange (double value)
{
    return juce::String (value, 1) + " dB";
}

juce::String formatRatio (double value)
{
    return juce::String (value, 1) + " : 1";
}

juce::String formatMilliseconds (double value)
{
    // A non-finite value would make the hundredths below undefined.
    if (! std::isfinite (value))
        value = 0.0;

    const auto hundredths = (juce::int64) std::round (value * 100.0);
    const auto rounded = (double) hundredths / 100.0;

    if (hundredths % 100 == 0)
        return juce::String (hundredths / 100) + " ms";
    if (hundredths % 10 == 0)
        return juce::String (rounded, 1) + " ms";
    return juce::String (rounded, 2) + " ms";
}
} // namespace temolan
