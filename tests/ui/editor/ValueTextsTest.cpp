/*
 * Checks the knob value formatters against one table. Each row gives a formatter, an input and the
 * exact text expected, and a single loop runs every row. The rows fix rounding that happens before
 * the sign is chosen, a true minus sign for decibels but a hyphen for ranges, and millisecond
 * texts whose digits depend on the value, including NaN.
 */
#include "ui/editor/KnobValueTexts.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace temolan;

// U+2212 is the sign that both decibel formatters put before a negative value; the -1.0 range row
// shows that formatRange uses a hyphen instead.
const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

struct FormatCase
{
    const char* name;
    // A std::function lets formatters with different names sit in one array.
    std::function<juce::String (double)> format;
    double value;
    juce::String expected;
};

TEST (ValueTexts, Table)
{
    // For example, -0.04 rounds to 0.0 before a sign is chosen, so it has no minus, and 39.999
    // rounds to 40.00 at hundredths and then shows as 40 ms.
    const FormatCase cases[] = {
        { "decibels", formatDecibels, -12.0, minus + "12.0 dB" },
        { "decibels", formatDecibels, 0.0, "0.0 dB" },
        { "decibels", formatDecibels, -0.04, "0.0 dB" },          // shows as zero, so no sign
        { "decibels", formatDecibels, -29.96, minus + "30.0 dB" },
        { "signed", formatSignedDecibels, 0.04, "0.0 dB" },       // not above 0.04: no plus
        { "signed", formatSignedDecibels, 0.05, "+0.1 dB" },
        { "signed", formatSignedDecibels, 3.0, "+3.0 dB" },
        { "signed", formatSignedDecibels, -6.5, minus + "6.5 dB" },
        { "signed", formatSignedDecibels, 0.0, "0.0 dB" },
        { "range", formatRange, 12.0, "12.0 dB" },
        { "range", formatRange, 6.26, "6.3 dB" },
        { "range", formatRange, -1.0, "-1.0 dB" },                // plain hyphen-minus
        { "ratio", formatRatio, 4.0, "4.0 : 1" },
        { "ratio", formatRatio, 1.5, "1.5 : 1" },
        { "ratio", formatRatio, 20.0, "20.0 : 1" },
        { "ms", formatMilliseconds, 1.5, "1.5 ms" },
        { "ms", formatMilliseconds, 0.25, "0.25 ms" },
        { "ms", formatMilliseconds, 40.0, "40 ms" },
        { "ms", formatMilliseconds, 0.05, "0.05 ms" },
        { "ms", formatMilliseconds, 0.5, "0.5 ms" },
        { "ms", formatMilliseconds, 200.0, "200 ms" },
        { "ms", formatMilliseconds, 0.0, "0 ms" },
        { "ms", formatMilliseconds, 39.999, "40 ms" },            // hundredths round first
        { "ms", formatMilliseconds, 0.125, "0.13 ms" },           // halves away from zero
        { "ms", formatMilliseconds, 12.30, "12.3 ms" },
        { "ms", formatMilliseconds, std::numeric_limits<double>::quiet_NaN(), "0 ms" },
    };

    // The name and value go into the failure message, so a failing row can be found among rows
    // that share a formatter.
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), c.expected) << c.name << " " << c.value;
}
} // namespace
