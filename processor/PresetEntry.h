#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace temolan
{
/** Parameter ids with their real (unnormalised) values; choices and the bool as 0, 1, 2. */
using ParameterValues = std::vector<std::pair<juce::String, float>>;

/** One preset of the list: "Init", a factory preset or a user preset file. */
struct PresetEntry
{
    juce::String name;
    juce::String category { "User" };
    bool isFactory = true;
    juce::String file;          // full path of a user preset file; empty for built-in entries
    ParameterValues values;
};
} // namespace temolan
