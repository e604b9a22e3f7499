#include "processor/FactoryPresets.h"

#include "engine/ParameterTable.h"

namespace
{
std::vector<FactoryCategory> buildFactoryCategories()
{
    // name, threshold, frequency, bandTop, range, mode, ratio, attack, release, hold, stereo, phase, listen
    return {
        { "Female Vocal", {
            { "Female Pop Lead", -20.0f, 6000.0f, 13000.0f,  9.0f, 0,  5.0f, 0.5f,  50.0f,  0.0f, 0, 0, 0 },
            { "Breathy R&B",     -22.0f, 6500.0f, 14000.0f,  8.0f, 0,  3.0f, 1.0f,  90.0f,  8.0f, 0, 0, 0 },
            { "Bright Belter",   -28.0f, 5000.0f, 14000.0f, 12.0f, 0, 10.0f, 0.3f,  40.0f,  0.0f, 0, 0, 0 },
            { "Soft Ballad",     -18.0f, 6000.0f, 13000.0f,  6.0f, 0,  2.5f, 1.5f, 120.0f, 10.0f, 0, 0, 0 },
            { "Close Mic Airy",  -24.0f, 7000.0f, 16000.0f, 12.0f, 0,  6.0f, 0.3f,  45.0f,  2.0f, 0, 0, 0 } } },
        { "Male Vocal", {
            { "Male Pop Lead",   -18.0f, 4500.0f, 11000.0f,  8.0f, 0,  4.0f, 0.5f,  55.0f,  0.0f, 0, 0, 0 },
            { "Rock Vocal",      -24.0f, 4000.0f, 12000.0f, 12.0f, 0,  8.0f, 0.2f,  35.0f,  0.0f, 0, 0, 0 },
            { "Warm Baritone",   -16.0f, 4000.0f, 10000.0f,  7.0f, 0,  3.0f, 0.8f,  80.0f,  5.0f, 0, 0, 0 },
            { "Gritty Singer",   -18.0f, 5000.0f, 12000.0f, 10.0f, 1,  8.0f, 0.3f,  35.0f,  0.0f, 0, 0, 0 },
            { "Crooner",         -16.0f, 4000.0f, 10000.0f,  6.0f, 0,  2.5f, 1.5f, 120.0f, 10.0f, 0, 0, 0 } } },
        { "Rap & Spoken", {
            { "Rap Lead",        -22.0f, 5000.0f, 12000.0f, 10.0f, 0,  6.0f, 0.2f,  35.0f,  0.0f, 0, 0, 0 },
            { "Fast Flow",       -28.0f, 4500.0f, 12000.0f, 12.0f, 0, 10.0f, 0.1f,  20.0f,  0.0f, 0, 0, 0 },
            { "Ad Libs",         -20.0f, 5000.0f, 12000.0f, 10.0f, 1,  8.0f, 0.2f,  30.0f,  0.0f, 0, 0, 0 },
            { "Spoken Word",     -18.0f, 4500.0f, 11000.0f,  7.0f, 0,  3.0f, 0.8f,  80.0f,  5.0f, 0, 0, 0 } } },
        { "Podcast & Speech", {
            { "Podcast Host",    -18.0f, 5000.0f, 11000.0f,  7.0f, 0,  4.0f, 0.5f,  70.0f,  5.0f, 0, 0, 0 },
            { "Interview Guest", -16.0f, 4000.0f, 10000.0f,  6.0f, 1,  3.0f, 0.8f,  80.0f,  5.0f, 0, 0, 0 },
            { "Audiobook",       -16.0f, 5500.0f, 12000.0f,  6.0f, 0,  2.5f, 1.5f, 120.0f, 10.0f, 0, 0, 0 },
            { "Voice Over",      -22.0f, 5000.0f, 12000.0f,  9.0f, 0,  5.0f, 0.3f,  50.0f,  3.0f, 0, 0, 0 } } },
        { "Choir & Backing", {
            { "Backing Stack",   -24.0f, 5500.0f, 13000.0f, 10.0f, 0,  5.0f, 0.3f,  50.0f,  0.0f, 0, 0, 0 },
            { "Choir Wide",      -20.0f, 5500.0f, 13000.0f,  7.0f, 0,  3.0f, 1.0f, 100.0f,  5.0f, 1, 0, 0 },
            { "Tight Doubles",   -28.0f, 4500.0f, 12000.0f, 12.0f, 0,  8.0f, 0.2f,  35.0f,  0.0f, 0, 0, 0 } } },
        { "Bright & Airy", {
            { "Air Shine",       -20.0f, 8000.0f, 18000.0f,  8.0f, 0,  3.0f, 0.5f,  60.0f,  0.0f, 0, 2, 0 },
            { "Sparkle Keeper",  -24.0f, 8500.0f, 18000.0f, 10.0f, 0,  3.0f, 0.4f,  40.0f,  0.0f, 0, 0, 0 },
            { "Crisp Top",       -24.0f, 7000.0f, 15000.0f, 10.0f, 0,  5.0f, 0.4f,  50.0f,  0.0f, 0, 0, 0 } } },
        { "Gentle Touch", {
            { "Barely There",     -9.0f, 5500.0f, 12000.0f,  3.0f, 0,  2.0f, 1.0f, 100.0f,  0.0f, 0, 0, 0 },
            { "Smooth Edge",     -14.0f, 5000.0f, 11000.0f,  4.0f, 0,  2.5f, 1.0f,  80.0f,  5.0f, 0, 0, 0 },
            { "Transparent",     -12.0f, 5500.0f, 13000.0f,  3.0f, 0,  2.0f, 0.8f, 100.0f,  0.0f, 0, 0, 0 } } },
        { "Mix Bus & Master", {
            { "Mix Bus Tamer",   -14.0f, 6000.0f, 14000.0f,  3.0f, 0,  2.0f, 1.0f,  80.0f,  0.0f, 1, 2, 0 },
            { "Master Ess Guard",-12.0f, 6000.0f, 16000.0f,  2.5f, 0,  2.0f, 0.5f,  60.0f,  0.0f, 0, 2, 0 } } },
        { "Tools & Listen", {
            { "Find the Ess",    -12.0f, 4500.0f, 11000.0f,  6.0f, 0,  4.0f, 0.5f,  50.0f,  0.0f, 0, 0, 1 },
            { "Hear What Goes",  -20.0f, 4500.0f, 11000.0f, 12.0f, 0,  6.0f, 0.5f,  50.0f,  0.0f, 0, 0, 2 } } },
    };
}

juce::StringArray buildPresetCategoryNames()
{
    juce::StringArray names { "Init" };
    for (const auto& category : getFactoryCategories())
        names.add (juce::String::fromUTF8 (category.name));
    names.add ("User");
    return names;
}
} // namespace

const std::vector<FactoryCategory>& getFactoryCategories()
{
    static const std::vector<FactoryCategory> categories = buildFactoryCategories();
    return categories;
}

PresetEntry makeFactoryEntry (const FactoryPreset& preset, const FactoryCategory& category)
{
    PresetEntry entry;
    entry.name = juce::String::fromUTF8 (preset.name);
    entry.category = juce::String::fromUTF8 (category.name);
    entry.isFactory = true;
    const auto id = [] (temolan::ParameterIndex index) { return juce::String (temolan::parameterTable[index].id); };
    entry.values = {
        { id (temolan::pThreshold), preset.threshold },
        { id (temolan::pFrequency), preset.frequency },
        { id (temolan::pBandTop),   preset.bandTop },
        { id (temolan::pRange),     preset.range },
        { id (temolan::pMode),      (float) preset.mode },
        { id (temolan::pRatio),     preset.ratio },
        { id (temolan::pAttack),    preset.attack },
        { id (temolan::pRelease),   preset.release },
        { id (temolan::pHold),      preset.hold },
        { id (temolan::pStereo),    (float) preset.stereo },
        { id (temolan::pPhase),     (float) preset.phase },
        { id (temolan::pListen),    (float) preset.listen },
    };
    return entry;
}

std::vector<PresetEntry> createFactoryPresetList()
{
    std::vector<PresetEntry> list;

    PresetEntry init;
    init.name = "Init";
    init.category = "Init";
    init.isFactory = true;
    list.push_back (std::move (init));

    for (const auto& category : getFactoryCategories())
        for (const auto& preset : category.presets)
            list.push_back (makeFactoryEntry (preset, category));

    return list;
}

const juce::StringArray& getPresetCategoryNames()
{
    static const juce::StringArray names = buildPresetCategoryNames();
    return names;
}
