/*
 * Checks each knob value formatter against fixed inputs, covering sign, rounding and how many
 * decimals each unit shows.
 */
#include "ui/editor/KnobValueTexts.h"

#include <gtest/gtest.h>

namespace temolan
{
TEST (KnobValueTexts, EachUnitWithItsDecimals)
{
    // Negative expected texts begin with this character, not an ASCII hyphen.
    const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");
    struct Case { juce::String (*format) (double); double value; juce::String text; };
    // Millisecond texts drop trailing zeros: 0.999 becomes "1 ms", 12.34 keeps two decimals.
    const Case cases[] = {
        { formatDecibels, -20.0, minus + "20.0 dB" },
        { formatDecibels, 0.0, "0.0 dB" },
        { formatDecibels, -0.04, "0.0 dB" },           // shows as zero: no sign
        { formatSignedDecibels, 3.0, "+3.0 dB" },
        { formatSignedDecibels, 0.04, "0.0 dB" },
        { formatSignedDecibels, 0.05, "+0.1 dB" },
        { formatSignedDecibels, -6.0, minus + "6.0 dB" },
        { formatRange, 12.0, "12.0 dB" },
        { formatRange, 6.26, "6.3 dB" },
        { formatRatio, 4.0, "4.0 : 1" },
        { formatRatio, 1.55, "1.6 : 1" },
        { formatMilliseconds, 1.5, "1.5 ms" },
        { formatMilliseconds, 0.25, "0.25 ms" },
        { formatMilliseconds, 40.0, "40 ms" },
        { formatMilliseconds, 0.999, "1 ms" },
        { formatMilliseconds, 12.34, "12.34 ms" },
        { formatMilliseconds, 150.0, "150 ms" },
    };
    // Streaming the value names the failing case, since 0.0 and -0.04 both expect "0.0 dB".
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), c.text) << c.value;
}
} // namespace temolan
