#include "processor/ParameterLayout.h"

#include <cmath>

namespace temolan
{
namespace
{
using ValueToText = std::function<juce::String (float, int)>;
using TextToValue = std::function<float (const juce::String&)>;

ValueToText decimals (int n)
{
    if (n <= 0)
        return [] (float value, int) { return juce::String ((juce::int64) roundHalfEven (value)); };

    return [n] (float value, int) { return juce::String (value, n); };
}

void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                        const juce::String& id, const juce::String& name,
                        juce::NormalisableRange<float> range, float defaultValue,
                        const juce::String& unit, ValueToText valueToText, TextToValue textToValue)
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel (unit)
                          .withStringFromValueFunction (std::move (valueToText));
    if (textToValue)
        attributes = attributes.withValueFromStringFunction (std::move (textToValue));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                             range, defaultValue, attributes));
}

void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         const juce::String& id, const juce::String& name, const juce::StringArray& choices)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, 0));
}

juce::NormalisableRange<float> rangeWithCentre (float start, float end, float interval, float centre)
{
    juce::NormalisableRange<float> range (start, end, interval);
    range.setSkewForCentre (centre);
    return range;
}
} // namespace

double roundHalfEven (double value)
{
    if (! std::isfinite (value))
        return 0.0;
    return std::nearbyint (value); // the default rounding mode rounds halves to even
}

float parseKiloText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    auto value = t.getDoubleValue();
    if (t.containsChar ('k'))
        value *= 1000.0;
    return (float) value;
}

juce::String formatFrequency (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 1) + " kHz";
    return juce::String ((juce::int64) roundHalfEven (hz)) + " Hz";
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const TextToValue none;
    const TextToValue kilo = [] (const juce::String& text) { return parseKiloText (text); };

    addFloatParameter (layout, "threshold", "Threshold", { -30.0f, 0.0f, 0.1f }, -12.0f, "dB", decimals (1), none);
    addFloatParameter (layout, "frequency", "Frequency", rangeWithCentre (2000.0f, 12000.0f, 1.0f, std::sqrt (2000.0f * 12000.0f)),
                       3000.0f, "Hz", decimals (0), kilo);
    addFloatParameter (layout, "bandTop", "Band Top", rangeWithCentre (6000.0f, 20000.0f, 1.0f, std::sqrt (6000.0f * 20000.0f)),
                       11000.0f, "Hz", decimals (0), kilo);
    addFloatParameter (layout, "range", "Range", { 0.0f, 12.0f, 0.1f }, 6.0f, "dB", decimals (1), none);
    addChoiceParameter (layout, "mode", "Mode", { "Split", "Wide" });
    addChoiceParameter (layout, "listen", "Listen", { "Off", "Band", "Removed" });
    addFloatParameter (layout, "ratio", "Ratio", rangeWithCentre (1.5f, 20.0f, 0.1f, 4.0f), 4.0f, ":1", decimals (1), none);
    addFloatParameter (layout, "attack", "Attack", rangeWithCentre (0.05f, 5.0f, 0.01f, 0.5f), 0.5f, "ms", decimals (2), none);
    addFloatParameter (layout, "release", "Release", rangeWithCentre (20.0f, 200.0f, 1.0f, 60.0f), 50.0f, "ms", decimals (0), none);
    addFloatParameter (layout, "hold", "Hold", rangeWithCentre (0.0f, 50.0f, 0.5f, 10.0f), 0.0f, "ms", decimals (1), none);
    addChoiceParameter (layout, "stereo", "Stereo", { "Linked", "Mid", "Side" });
    addChoiceParameter (layout, "phase", "Phase", { "Auto", "Fast", "Linear" });
    addFloatParameter (layout, "output", "Output", { -12.0f, 12.0f, 0.1f }, 0.0f, "dB", decimals (1), none);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));

    return layout;
}
} // namespace temolan
