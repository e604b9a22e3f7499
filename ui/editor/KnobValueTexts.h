#pragma once

#include <juce_core/juce_core.h>

namespace temolan
{
/** Value texts of the editor's knobs: the number followed by its unit. */
juce::String formatDecibels (double value);        // true minus sign, 1 decimal
juce::String formatSignedDecibels (double value);  // "+" above 0.04
juce::String formatRange (double value);           // plain hyphen-minus, 1 decimal
juce::String formatRatio (double value);           // "4.0 : 1"
juce::String formatMilliseconds (double value);    // as few decimals (up to 2) as the value needs
} // namespace temolan
