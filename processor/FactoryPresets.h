#pragma once

#include "processor/PresetEntry.h"

#include <cstdint>
#include <vector>

/** One preset of the built-in table. Choices are indices: mode 0 Split, 1 Wide; stereo
    0 Linked, 1 Mid, 2 Side; phase 0 Auto, 1 Fast, 2 Linear; listen 0 Off, 1 Band, 2 Removed. */
struct FactoryPreset
{
    const char* name;
    float threshold;
    float frequency;
    float bandTop;
    float range;
    std::int32_t mode;
    float ratio;
    float attack;
    float release;
    float hold;
    std::int32_t stereo;
    std::int32_t phase;
    std::int32_t listen;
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
