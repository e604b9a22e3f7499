/*
 * Builds the AudioProcessorValueTreeState parameter layout from parameterTable, turning each entry
 * into a float, choice or bool parameter, all with ID version 1. Float parameters get a display
 * function from their decimals, optional "k" parsing, and a range skewed to a given or geometric
 * centre. The rounding and frequency helpers are public for use elsewhere.
 */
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
    // With no decimals the value is rounded half to even: 2.5 shows as "2" and 3.5 as "4".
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
    // With an empty function, JUCE's default parsing is kept.
    if (textToValue)
        attributes = attributes.withValueFromStringFunction (std::move (textToValue));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                             range, defaultValue, attributes));
}

void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         const juce::String& id, const juce::String& name, const juce::StringArray& choices)
{
    // Choice parameters always default to index 0, the first choice.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, 0));
}

juce::NormalisableRange<float> rangeWithCentre (float start, float end, float interval, float centre)
{
    juce::NormalisableRange<float> range (start, end, interval);
    // The centre value maps to the normalised midpoint, 0.5.
    range.setSkewForCentre (centre);
    return range;
}
} // namespace

double roundHalfEven (double value)
{
    // NaN and infinity give 0, so callers can cast the result to an integer.
    if (! std::isfinite (value))
        return 0.0;
    return std::nearbyint (value); // the default rounding mode rounds halves to even
}

float parseKiloText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    auto value = t.getDoubleValue();
    // getDoubleValue stops at the letter, so "2.5k" reads 2.5 and becomes 2500; "2 kHz" gives
    // 2000.
    if (t.containsChar ('k'))
        value *= 1000.0;
    return (float) value;
}

juce::String formatFrequency (float hz)
{
    // 1500 Hz shows as "1.5 kHz"; 999.6 shows as "1000 Hz", because the threshold is checked
    // before rounding.
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 1) + " kHz";
    return juce::String ((juce::int64) roundHalfEven (hz)) + " Hz";
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const TextToValue none;
    const TextToValue kilo = [] (const juce::String& text) { return parseKiloText (text); };

    for (const auto& spec : parameterTable)
    {
        switch (spec.kind)
        {
            case ParameterKind::real:
            {
                juce::NormalisableRange<float> range { spec.minimum, spec.maximum, spec.step };
                // The range is linear unless the entry asks for a skew.
                if (spec.skew == Skew::centre)
                    range = rangeWithCentre (spec.minimum, spec.maximum, spec.step, spec.centre);
                else if (spec.skew == Skew::geometricCentre)
                    range = rangeWithCentre (spec.minimum, spec.maximum, spec.step, std::sqrt (spec.minimum * spec.maximum));
                addFloatParameter (layout, spec.id, spec.name, range, spec.defaultValue, spec.unit,
                                   decimals (spec.decimals), spec.kiloText ? kilo : none);
                break;
            }
            case ParameterKind::choice:
            {
                juce::StringArray choices;
                for (int i = 0; i < spec.numChoices; ++i)
                    choices.add (spec.choices[i]);
                addChoiceParameter (layout, spec.id, spec.name, choices);
                break;
            }
            case ParameterKind::toggle:
                // A toggle defaults to on when the entry's defaultValue is at least 0.5.
                layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { spec.id, 1 }, spec.name,
                                                                        spec.defaultValue >= 0.5f));
                break;
        }
    }

    return layout;
}
} // namespace temolan
