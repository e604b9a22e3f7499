/*
 * Compares the host-visible parameters of TemolanAudioProcessor with a hand-written table: their
 * order, ids, names, labels, ranges, steps, defaults and default texts. Further tests check the
 * skews of the skewed ranges, how typed frequency text is parsed, and how integer values and
 * frequencies are turned into text. The last test checks that DeEsserEngine::sanitise clamps to
 * the same limits and falls back to the same defaults as the host ranges. The fixture builds one
 * processor for each test and finds parameters by id through its parameter tree.
 */
#include "processor/ParameterLayout.h"
#include "processor/TemolanAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace temolan;

namespace
{
// One expected parameter. defaultText is the text the parameter shows at its default; for the
// index-valued rows it is a word rather than a number.
struct ParameterCase
{
    const char* id;
    const char* name;
    const char* label;
    float minimum, maximum, interval, defaultValue;
    const char* defaultText;
};

// Rows are in host order: row i must describe getParameters()[i].
const ParameterCase parameterTable[] = {
    { "threshold", "Threshold", "dB", -30.0f, 0.0f, 0.1f, -12.0f, "-12.0" },
    { "frequency", "Frequency", "Hz", 2000.0f, 12000.0f, 1.0f, 3000.0f, "3000" },
    { "bandTop", "Band Top", "Hz", 6000.0f, 20000.0f, 1.0f, 11000.0f, "11000" },
    { "range", "Range", "dB", 0.0f, 12.0f, 0.1f, 6.0f, "6.0" },
    { "mode", "Mode", "", 0.0f, 1.0f, 1.0f, 0.0f, "Split" },
    { "listen", "Listen", "", 0.0f, 2.0f, 1.0f, 0.0f, "Off" },
    { "ratio", "Ratio", ":1", 1.5f, 20.0f, 0.1f, 4.0f, "4.0" },
    { "attack", "Attack", "ms", 0.05f, 5.0f, 0.01f, 0.5f, "0.50" },
    { "release", "Release", "ms", 20.0f, 200.0f, 1.0f, 50.0f, "50" },
    { "hold", "Hold", "ms", 0.0f, 50.0f, 0.5f, 0.0f, "0.0" },
    { "stereo", "Stereo", "", 0.0f, 2.0f, 1.0f, 0.0f, "Linked" },
    { "phase", "Phase", "", 0.0f, 2.0f, 1.0f, 0.0f, "Auto" },
    { "output", "Output", "dB", -12.0f, 12.0f, 0.1f, 0.0f, "0.0" },
    { "bypass", "Bypass", "", 0.0f, 1.0f, 1.0f, 0.0f, "Off" },
};

class ParameterLayoutTest : public ::testing::Test
{
protected:
    TemolanAudioProcessor processor { false };

    // Finds a parameter by id, recording the id in the failure when it is missing.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};

TEST_F (ParameterLayoutTest, FourteenParametersInHostOrderWithTheirRangesAndDefaults)
{
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 14);

    for (int i = 0; i < 14; ++i)
    {
        const auto& c = parameterTable[i];
        // Every entry must be a ranged parameter, so its range and default can be read.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (c.id);
        EXPECT_EQ (p->getParameterID(), c.id);
        // A limit of 100 characters asks for the whole name, not a shortened one.
        EXPECT_EQ (p->getName (100), c.name);
        EXPECT_EQ (p->getLabel(), c.label);
        EXPECT_EQ (p->getVersionHint(), 1);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.minimum);
        EXPECT_FLOAT_EQ (range.end, c.maximum);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        // The default is stored normalised, so it is mapped back to a real value before comparing.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), c.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), c.defaultText);
    }
}

TEST_F (ParameterLayoutTest, SkewsPutTheCentreInTheMiddle)
{
    // Each row gives an id, the real value at normalised 0.5, and the skew that puts it there. The
    // frequency centre is the geometric mean sqrt(2000 * 12000) = 4898.98, which gives skew log
    // 0.5 / log(2898.98 / 10000) ≈ 0.5598. bandTop works the same way with sqrt(6000 * 20000).
    const std::tuple<const char*, float, float> table[] = {
        { "frequency", 4898.98f, 0.5598f }, { "bandTop", 10954.45f, 0.6673f }, { "ratio", 4.0f, 0.3463f },
        { "attack", 0.5f, 0.2891f }, { "release", 60.0f, 0.4608f }, { "hold", 10.0f, 0.4307f },
    };
    for (const auto& [id, centre, skew] : table)
    {
        auto range = param (id).getNormalisableRange();
        EXPECT_NEAR (range.skew, skew, 0.00005f) << id;
        // The step is cleared on a copy so the midpoint is not snapped. The next check then shows
        // the stepped parameter snapping 4898.98 to 4899.
        range.interval = 0.0f;
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), centre, centre * 1.0e-4f) << id;
    }
    EXPECT_FLOAT_EQ (param ("frequency").convertFrom0to1 (0.5f), 4899.0f);
}

TEST_F (ParameterLayoutTest, TextToValueOfTheFrequencies)
{
    // Values are expected to be clamped into the range: "1k" becomes 2000 and "25k" becomes 20000.
    // "k", "K" and "kHz" suffixes and surrounding spaces are accepted, and unreadable text lands
    // on the minimum.
    const std::tuple<const char*, const char*, float> table[] = {
        { "bandTop", "7k", 7000.0f },       { "bandTop", "25k", 20000.0f },
        { "frequency", "1k", 2000.0f },     { "frequency", " 3.5 kHz ", 3500.0f },
        { "frequency", "3.5K", 3500.0f },   { "frequency", "4500 Hz", 4500.0f },
        { "frequency", "abc", 2000.0f },    { "threshold", "-6.5 dB", -6.5f },
    };
    for (const auto& [id, text, expected] : table)
    {
        auto& p = param (id);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText (text)), expected) << id << " " << text;
    }
}

TEST (ParameterTexts, IntegerTextsRoundHalvesToEvenAndFrequencyLabels)
{
    TemolanAudioProcessor processor { false };
    auto* release = processor.getParameterTree().getParameter ("release");
    EXPECT_EQ (release->getText (release->convertTo0to1 (50.0f), 10), "50");
    // Halves go to the even neighbour: both 49.5 and 50.5 become 50.
    EXPECT_EQ (temolan::roundHalfEven (49.5), 50.0);
    EXPECT_EQ (temolan::roundHalfEven (50.5), 50.0);

    // Below 1000 the text is whole hertz, rounded: 999.6 still reads "1000 Hz", and 440.5 reads
    // "440 Hz" by rounding half to even. From 1000 up it is kilohertz with one decimal, so 4899
    // gives "4.9 kHz".
    const std::pair<float, const char*> labels[] = {
        { 999.6f, "1000 Hz" }, { 1000.0f, "1.0 kHz" }, { 3000.0f, "3.0 kHz" },
        { 4899.0f, "4.9 kHz" }, { 11000.0f, "11.0 kHz" }, { 440.5f, "440 Hz" },
    };
    for (const auto& [hz, text] : labels)
        EXPECT_EQ (temolan::formatFrequency (hz), text) << hz;
}

// The engine repairs its settings to the same limits and falls back to the same defaults as the
// host's parameters: a value a host can set is never moved again by the engine.
TEST_F (ParameterLayoutTest, TheEnginesLimitsAndDefaultsAreTheHostRanges)
{
    using Settings = DeEsserEngine::Parameters;
    // Pointers to members let one loop check each real-valued field against the parameter with the
    // same id.
    const std::pair<const char*, float Settings::*> reals[] = {
        { "threshold", &Settings::threshold }, { "frequency", &Settings::frequency }, { "bandTop", &Settings::bandTop },
        { "range", &Settings::range },         { "ratio", &Settings::ratio },         { "attack", &Settings::attack },
        { "release", &Settings::release },     { "hold", &Settings::hold },
    };
    for (const auto& [id, field] : reals)
    {
        SCOPED_TRACE (id);
        const auto& range = param (id).getNormalisableRange();
        // Each copy starts from the defaults and has only the field under test changed.
        Settings low, high, nonFinite;
        low.*field = -1.0e9f;
        high.*field = 1.0e9f;
        nonFinite.*field = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ (DeEsserEngine::sanitise (low).*field, range.start);
        EXPECT_EQ (DeEsserEngine::sanitise (high).*field, range.end);
        EXPECT_FLOAT_EQ (Settings().*field, range.convertFrom0to1 (param (id).getDefaultValue()));
        // NaN is expected to fall back to the field's default, not to be clamped to either end.
        EXPECT_EQ (DeEsserEngine::sanitise (nonFinite).*field, Settings().*field);
    }

    const std::pair<const char*, int32_t Settings::*> choices[] = {
        { "mode", &Settings::mode }, { "listen", &Settings::listen }, { "stereo", &Settings::stereo }, { "phase", &Settings::phase },
    };
    for (const auto& [id, field] : choices)
    {
        SCOPED_TRACE (id);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (id));
        ASSERT_NE (choice, nullptr);
        Settings highest, beyond;
        // The highest valid choice index must be kept, while one past the end is expected to reset
        // to 0 rather than clamp to the highest.
        highest.*field = choice->choices.size() - 1;
        beyond.*field = choice->choices.size();
        EXPECT_EQ (DeEsserEngine::sanitise (highest).*field, choice->choices.size() - 1);
        EXPECT_EQ (DeEsserEngine::sanitise (beyond).*field, 0);
        EXPECT_EQ (Settings().*field, choice->getIndex());
    }
}
} // namespace
