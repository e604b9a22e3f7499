#pragma once

#include <juce_core/juce_core.h>

namespace temolan
{
/** Value texts of the knobs: the number followed by its unit. */

/** One decimal with the true minus sign, " dB" (threshold). */
juce::String formatDecibels (double value);

/** As formatDecibels, with a "+" above 0.04 dB (output). */
juce::String formatSignedDecibels (double value);

/** One decimal with a plain hyphen-minus, " dB" (range and the "De-ess" card summary). */
juce::String formatRange (double value);

/** One decimal, " : 1" (ratio and the "Advanced" card summary). */
juce::String formatRatio (double value);

/** As few decimals (0, 1 or 2) as the value rounded to hundredths needs, " ms". */
juce::String formatMilliseconds (double value);
} // namespace temolan
