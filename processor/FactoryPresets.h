#pragma once

#include "engine/ParameterTable.h"
#include "processor/PresetEntry.h"

#include <array>
#include <vector>

namespace temolan
{
/** One preset of the built-in table: a value for every parameter, indexed by
    temolan::ParameterIndex, with choices as their temolan choice values. A parameter the preset
    does not hold ("output", "bypass") keeps its default. */
struct FactoryPreset
{
    const char* name;
    std::array<float, temolan::numParameters> values;
};

struct FactoryCategory
{
    const char* name;
    std::vector<FactoryPreset> presets;
};

/** The built-in presets by category, in menu order. */
const std::vector<FactoryCategory>& getFactoryCategories();

/** A list entry for one built-in preset: twelve values, never "output" or "bypass". */
PresetEntry makeFactoryEntry (const FactoryPreset& preset, const FactoryCategory& category);

/** "Init" followed by every built-in preset in table order. */
std::vector<PresetEntry> createFactoryPresetList();

/** "Init", the built-in category names in table order, then "User". */
const juce::StringArray& getPresetCategoryNames();
} // namespace temolan
