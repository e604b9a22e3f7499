/*
 * Builds the built-in preset table once, from rows that each give twelve values in a fixed column
 * order, and turns it into the category and preset structures and the flat list entries used for
 * presets. makePreset starts every preset from the parameter defaults and then writes in the row's
 * columns. getFactoryCategories builds the table on first call into a function-local static, and
 * the list, entry and category-name functions all read from that single copy. Entries carry only
 * the column parameters, keyed by parameter id, so "output" and "bypass" never appear in them.
 */
#include "processor/FactoryPresets.h"

#include "engine/ParameterChoices.h"
#include "engine/ParameterTable.h"

#include <algorithm>
#include <iterator>

namespace temolan
{
namespace
{
// The parameters a preset holds, in the order of the columns below and of the values in a
// preset's entry: every parameter but "output" and "bypass".
constexpr ParameterIndex columns[] = { pThreshold, pFrequency, pBandTop, pRange, pMode, pRatio,
                                       pAttack, pRelease, pHold, pStereo, pPhase, pListen };
// Twelve. The Row constructor checks every row of the table against this count when it compiles.
constexpr size_t numColumns = std::size (columns);

// One line of the table: a preset name and its values in the order of columns. The array is taken
// by reference so that its length n is a template argument the static_assert can check.
struct Row
{
    // A row that left out a value would otherwise fill it with 0 without a word.
    template <size_t n>
    Row (const char* rowName, const float (&rowValues)[n]) : name (rowName)
    {
        static_assert (n == numColumns, "a row holds one value for every column");
        // n equals numColumns here, so every slot of values is written.
        std::copy (rowValues, rowValues + n, values);
    }

    const char* name;
    float values[numColumns];
};

// A category's name and its rows in menu order. It is used only while the table is being built.
struct CategoryRows
{
    const char* name;
    std::vector<Row> rows;
};

// Every parameter gets its default from parameterTable first, so a parameter outside columns keeps
// its default. Each row value then goes to the index its column names: for example, row.values[4]
// lands in preset.values[pMode]. Choice columns such as modeSplit are stored as their float value.
FactoryPreset makePreset (const Row& row)
{
    FactoryPreset preset { row.name, {} };
    for (size_t i = 0; i < (size_t) numParameters; ++i)
        preset.values[i] = parameterTable[i].defaultValue;
    for (size_t k = 0; k < numColumns; ++k)
        preset.values[(size_t) columns[k]] = row.values[k];
    return preset;
}

std::vector<FactoryCategory> buildFactoryCategories()
{
    // The values of each row follow columns: threshold, frequency, band top, range, mode, ratio,
    // attack, release, hold, stereo, phase, listen. A row with fewer or more values fails to
    // compile.
    const CategoryRows table[] = {
        { "Female Vocal", {
            { "Female Pop Lead", { -20.0f,  6000.0f, 13000.0f,  9.0f, modeSplit,  5.0f, 0.5f,  50.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Breathy R&B",     { -22.0f,  6500.0f, 14000.0f,  8.0f, modeSplit,  3.0f, 1.0f,  90.0f,  8.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Bright Belter",   { -28.0f,  5000.0f, 14000.0f, 12.0f, modeSplit, 10.0f, 0.3f,  40.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Soft Ballad",     { -18.0f,  6000.0f, 13000.0f,  6.0f, modeSplit,  2.5f, 1.5f, 120.0f, 10.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Close Mic Airy",  { -24.0f,  7000.0f, 16000.0f, 12.0f, modeSplit,  6.0f, 0.3f,  45.0f,  2.0f, stereoLinked, phaseAuto,   listenOff } } } },
        { "Male Vocal", {
            { "Male Pop Lead",   { -18.0f,  4500.0f, 11000.0f,  8.0f, modeSplit,  4.0f, 0.5f,  55.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Rock Vocal",      { -24.0f,  4000.0f, 12000.0f, 12.0f, modeSplit,  8.0f, 0.2f,  35.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Warm Baritone",   { -16.0f,  4000.0f, 10000.0f,  7.0f, modeSplit,  3.0f, 0.8f,  80.0f,  5.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Gritty Singer",   { -18.0f,  5000.0f, 12000.0f, 10.0f, modeWide,   8.0f, 0.3f,  35.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Crooner",         { -16.0f,  4000.0f, 10000.0f,  6.0f, modeSplit,  2.5f, 1.5f, 120.0f, 10.0f, stereoLinked, phaseAuto,   listenOff } } } },
        { "Rap & Spoken", {
            { "Rap Lead",        { -22.0f,  5000.0f, 12000.0f, 10.0f, modeSplit,  6.0f, 0.2f,  35.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Fast Flow",       { -28.0f,  4500.0f, 12000.0f, 12.0f, modeSplit, 10.0f, 0.1f,  20.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Ad Libs",         { -20.0f,  5000.0f, 12000.0f, 10.0f, modeWide,   8.0f, 0.2f,  30.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Spoken Word",     { -18.0f,  4500.0f, 11000.0f,  7.0f, modeSplit,  3.0f, 0.8f,  80.0f,  5.0f, stereoLinked, phaseAuto,   listenOff } } } },
        { "Podcast & Speech", {
            { "Podcast Host",    { -18.0f,  5000.0f, 11000.0f,  7.0f, modeSplit,  4.0f, 0.5f,  70.0f,  5.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Interview Guest", { -16.0f,  4000.0f, 10000.0f,  6.0f, modeWide,   3.0f, 0.8f,  80.0f,  5.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Audiobook",       { -16.0f,  5500.0f, 12000.0f,  6.0f, modeSplit,  2.5f, 1.5f, 120.0f, 10.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Voice Over",      { -22.0f,  5000.0f, 12000.0f,  9.0f, modeSplit,  5.0f, 0.3f,  50.0f,  3.0f, stereoLinked, phaseAuto,   listenOff } } } },
        { "Choir & Backing", {
            { "Backing Stack",   { -24.0f,  5500.0f, 13000.0f, 10.0f, modeSplit,  5.0f, 0.3f,  50.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Choir Wide",      { -20.0f,  5500.0f, 13000.0f,  7.0f, modeSplit,  3.0f, 1.0f, 100.0f,  5.0f, stereoMid,    phaseAuto,   listenOff } },
            { "Tight Doubles",   { -28.0f,  4500.0f, 12000.0f, 12.0f, modeSplit,  8.0f, 0.2f,  35.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } } } },
        { "Bright & Airy", {
            { "Air Shine",       { -20.0f,  8000.0f, 18000.0f,  8.0f, modeSplit,  3.0f, 0.5f,  60.0f,  0.0f, stereoLinked, phaseLinear, listenOff } },
            { "Sparkle Keeper",  { -24.0f,  8500.0f, 18000.0f, 10.0f, modeSplit,  3.0f, 0.4f,  40.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Crisp Top",       { -24.0f,  7000.0f, 15000.0f, 10.0f, modeSplit,  5.0f, 0.4f,  50.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } } } },
        { "Gentle Touch", {
            { "Barely There",     { -9.0f,  5500.0f, 12000.0f,  3.0f, modeSplit,  2.0f, 1.0f, 100.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Smooth Edge",     { -14.0f,  5000.0f, 11000.0f,  4.0f, modeSplit,  2.5f, 1.0f,  80.0f,  5.0f, stereoLinked, phaseAuto,   listenOff } },
            { "Transparent",     { -12.0f,  5500.0f, 13000.0f,  3.0f, modeSplit,  2.0f, 0.8f, 100.0f,  0.0f, stereoLinked, phaseAuto,   listenOff } } } },
        { "Mix Bus & Master", {
            { "Mix Bus Tamer",   { -14.0f,  6000.0f, 14000.0f,  3.0f, modeSplit,  2.0f, 1.0f,  80.0f,  0.0f, stereoMid,    phaseLinear, listenOff } },
            { "Master Ess Guard",{ -12.0f,  6000.0f, 16000.0f,  2.5f, modeSplit,  2.0f, 0.5f,  60.0f,  0.0f, stereoLinked, phaseLinear, listenOff } } } },
        { "Tools & Listen", {
            { "Find the Ess",    { -12.0f,  4500.0f, 11000.0f,  6.0f, modeSplit,  4.0f, 0.5f,  50.0f,  0.0f, stereoLinked, phaseAuto,   listenBand } },
            { "Hear What Goes",  { -20.0f,  4500.0f, 11000.0f, 12.0f, modeSplit,  6.0f, 0.5f,  50.0f,  0.0f, stereoLinked, phaseAuto,   listenRemoved } } } },
    };

    std::vector<FactoryCategory> categories;
    for (const auto& category : table)
    {
        // The category is appended first and then filled through back(), so categories keep table
        // order and presets keep row order.
        categories.push_back ({ category.name, {} });
        for (const auto& row : category.rows)
            categories.back().presets.push_back (makePreset (row));
    }
    return categories;
}

juce::StringArray buildPresetCategoryNames()
{
    // "Init" comes first and "User" last, around the categories in table order. This calls
    // getFactoryCategories, which builds the table if nothing has built it yet.
    juce::StringArray names { "Init" };
    for (const auto& category : getFactoryCategories())
        names.add (juce::String::fromUTF8 (category.name));
    names.add ("User");
    return names;
}
} // namespace

const std::vector<FactoryCategory>& getFactoryCategories()
{
    // Built on the first call only. C++ makes this initialisation happen once even when threads
    // call at the same time, and the reference stays valid for the rest of the program.
    static const std::vector<FactoryCategory> categories = buildFactoryCategories();
    return categories;
}

// The entry's name and category are converted from the table's UTF-8 strings. Values go in column
// order as pairs of parameter id and value, taken from the preset's full array by parameter index.
PresetEntry makeFactoryEntry (const FactoryPreset& preset, const FactoryCategory& category)
{
    PresetEntry entry;
    entry.name = juce::String::fromUTF8 (preset.name);
    entry.category = juce::String::fromUTF8 (category.name);
    entry.isFactory = true;
    for (const auto parameter : columns)
        entry.values.push_back ({ juce::String (parameterTable[parameter].id), preset.values[(size_t) parameter] });
    return entry;
}

std::vector<PresetEntry> createFactoryPresetList()
{
    std::vector<PresetEntry> list;

    // "Init" carries no values: its values list stays empty, unlike every built-in entry, which
    // holds twelve.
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
    // Built once on first use, like the category table.
    static const juce::StringArray names = buildPresetCategoryNames();
    return names;
}
} // namespace temolan
