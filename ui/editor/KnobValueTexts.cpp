/*
 * Turns knob values into display texts: the decibel forms go through formatNumber, the range and
 * ratio through juce::String with one fixed decimal.
 */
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
    // Values up to 0.04 get no sign, so 0.03 does not read as a plus before a zero.
    return juce::String (value > 0.04 ? "+" : "") + formatNumber ((float) value, 1) + " dB";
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
    // Examples: 12.0 gives 1200 and "12 ms", 2.5 gives 250 and "2.5 ms", 0.75 gives 75 and "0.75
    // ms".
    const auto hundredths = (juce::int64) std::round (value * 100.0);  // halves away from zero
    if (hundredths % 100 == 0)
        return juce::String (hundredths / 100) + " ms";
    if (hundredths % 10 == 0)
        return juce::String (value, 1) + " ms";
    return juce::String (value, 2) + " ms";
}
} // namespace temolan
