#pragma once

#include "engine/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace temolan
{
// The fourteen host parameters of the parameter table, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Label text of the interface's frequency knobs ("3.0 kHz", "999 Hz").
juce::String formatFrequency (float hz);

// Rounds to the nearest integer with halves to even, as the value texts show numbers.
double roundHalfEven (double value);

// The kilo parser of the frequency parameters: "3.5k", " 3.5 kHz " and "3500" all give 3500.
float parseKiloText (const juce::String& text);
}
