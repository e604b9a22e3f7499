/*
 * Checks the factory preset list against fixed expectations: its order, names and categories, a
 * hash of every stored value, the category names, each value against its parameter's range and
 * step, and what loading a preset does to a live processor. Each test rebuilds the list with
 * createFactoryPresetList, where entry 0 is the empty Init entry and entries 1 to 31 are the
 * built-in presets. The loading test drives a processor through the preset manager of a fixture
 * set up in a temporary home, and reads parameters back through helpers from PresetTestSupport.
 */
#include <gtest/gtest.h>

#include "processor/FactoryPresets.h"
#include "PresetTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
using namespace temolan;
using namespace temolan::test;

// The twelve parameter ids in the exact order every built-in preset must list them; the list test
// compares index by index, so reordering this array or a preset's values fails it. Output and
// bypass are not among them, and the loading test checks that they survive each load.
const char* const twelveIds[] = { "threshold", "frequency", "bandTop", "range", "mode", "ratio",
                                  "attack", "release", "hold", "stereo", "phase", "listen" };

TEST (FactoryPresets, ListHoldsInitAndThirtyOnePresetsInTableOrder)
{
    const auto list = createFactoryPresetList();
    // ASSERT rather than EXPECT, because the indexing below assumes 32 entries and would read past
    // the end of a shorter list.
    ASSERT_EQ ((int) list.size(), 32);

    EXPECT_EQ (list[0].name, "Init");
    EXPECT_EQ (list[0].category, "Init");
    EXPECT_TRUE (list[0].isFactory);
    EXPECT_TRUE (list[0].values.empty());
    EXPECT_TRUE (list[0].file.isEmpty());

    // Expected name and category for entries 1 to 31, in list order; table index i matches list
    // entry i + 1 because Init sits at 0.
    const std::pair<const char*, const char*> table[] = {
        { "Female Pop Lead", "Female Vocal" }, { "Breathy R&B", "Female Vocal" }, { "Bright Belter", "Female Vocal" },
        { "Soft Ballad", "Female Vocal" }, { "Close Mic Airy", "Female Vocal" },
        { "Male Pop Lead", "Male Vocal" }, { "Rock Vocal", "Male Vocal" }, { "Warm Baritone", "Male Vocal" },
        { "Gritty Singer", "Male Vocal" }, { "Crooner", "Male Vocal" },
        { "Rap Lead", "Rap & Spoken" }, { "Fast Flow", "Rap & Spoken" }, { "Ad Libs", "Rap & Spoken" },
        { "Spoken Word", "Rap & Spoken" },
        { "Podcast Host", "Podcast & Speech" }, { "Interview Guest", "Podcast & Speech" },
        { "Audiobook", "Podcast & Speech" }, { "Voice Over", "Podcast & Speech" },
        { "Backing Stack", "Choir & Backing" }, { "Choir Wide", "Choir & Backing" }, { "Tight Doubles", "Choir & Backing" },
        { "Air Shine", "Bright & Airy" }, { "Sparkle Keeper", "Bright & Airy" }, { "Crisp Top", "Bright & Airy" },
        { "Barely There", "Gentle Touch" }, { "Smooth Edge", "Gentle Touch" }, { "Transparent", "Gentle Touch" },
        { "Mix Bus Tamer", "Mix Bus & Master" }, { "Master Ess Guard", "Mix Bus & Master" },
        { "Find the Ess", "Tools & Listen" }, { "Hear What Goes", "Tools & Listen" },
    };
    for (size_t i = 0; i < 31; ++i)
    {
        EXPECT_EQ (list[i + 1].name, table[i].first);
        EXPECT_EQ (list[i + 1].category, table[i].second);
    }

    for (size_t i = 1; i < list.size(); ++i)
    {
        const auto& entry = list[i];
        EXPECT_TRUE (entry.isFactory);
        EXPECT_TRUE (entry.file.isEmpty());
        // Asserted per entry so that the loop over k never indexes past a shorter values vector;
        // the streamed name shows which preset failed.
        ASSERT_EQ ((int) entry.values.size(), 12) << entry.name;
        for (size_t k = 0; k < 12; ++k)
            EXPECT_EQ (entry.values[k].first, twelveIds[k]) << entry.name;
    }
}

// The built-in values are part of every saved session that loaded one: a rewrite of the table
// must leave each value, its id, its preset and its category as they were, to the bit. The
// number is FNV-1a (64 bits) over, per entry, the name, the category and each id with its
// float's bytes (little-endian), texts ending in a zero byte.
TEST (FactoryPresets, ListKeepsEveryValueToTheBit)
{
    // The FNV-1a 64-bit offset basis; each byte is XORed in and then multiplied by the FNV prime
    // below.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto feed = [&hash] (const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            hash ^= static_cast<const unsigned char*> (data)[i];
            hash *= 0x100000001b3ull;
        }
    };
    // The + 1 also feeds the terminating zero byte, so neighbouring texts cannot run together:
    // "ab" followed by "c" hashes differently from "a" followed by "bc".
    const auto feedText = [&feed] (const juce::String& text) { feed (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1); };

    for (const auto& entry : createFactoryPresetList())
    {
        feedText (entry.name);
        feedText (entry.category);
        for (const auto& [id, value] : entry.values)
        {
            feedText (id);
            // memcpy copies out the float's bit pattern, so 0.0 and -0.0 hash differently;
            // shifting the bytes out lowest first gives little-endian order whatever the host's
            // byte order.
            std::uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            const unsigned char bytes[4] { (unsigned char) bits, (unsigned char) (bits >> 8),
                                           (unsigned char) (bits >> 16), (unsigned char) (bits >> 24) };
            feed (bytes, sizeof (bytes));
        }
    }
    // Any change to a name, a category, an id, a value's bits or the order of entries changes this
    // number.
    EXPECT_EQ (hash, 0xece998b0ff219864ull);
}

TEST (FactoryPresets, CategoryNamesRunFromInitToUser)
{
    // Init first and User last, with the nine factory categories in between, in the same order as
    // the list.
    const auto& names = getPresetCategoryNames();
    const juce::StringArray expected { "Init", "Female Vocal", "Male Vocal", "Rap & Spoken", "Podcast & Speech",
                                       "Choir & Backing", "Bright & Airy", "Gentle Touch", "Mix Bus & Master",
                                       "Tools & Listen", "User" };
    EXPECT_EQ (names, expected);

    int presetCount = 0;
    for (const auto& category : getFactoryCategories())
        presetCount += (int) category.presets.size();
    // The presets grouped by category must add up to the same 31 as the flat list, so none is lost
    // or doubled between the two views.
    EXPECT_EQ (presetCount, 31);
}

TEST (FactoryPresets, EveryValueLiesOnItsParametersRangeAndStep)
{
    TempFolder home;
    TemolanAudioProcessor processor (false);

    for (const auto& entry : createFactoryPresetList())
        for (const auto& [id, value] : entry.values)
        {
            // The range's start and end bound the real value, and snapToLegalValue moves it onto
            // the step grid; a value between two steps, for example 1.25 on a step of 0.5, would
            // move and fail the near check.
            auto& range = parameterOf (processor, id).getNormalisableRange();
            EXPECT_GE (value, range.start) << entry.name << " " << id;
            EXPECT_LE (value, range.end) << entry.name << " " << id;
            EXPECT_NEAR (range.snapToLegalValue (value), value, 1.0e-4f) << entry.name << " " << id;
        }
}

TEST (FactoryPresets, LoadingEachSetsItsTwelveValuesAndLeavesOutputAndBypass)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    const auto list = createFactoryPresetList();

    // Set before any preset loads, so that every load in the loop can be checked for leaving these
    // two alone.
    setParameter (processor, "output", 3.5f);
    setParameter (processor, "bypass", 1.0f);

    for (int i = 1; i < (int) list.size(); ++i)
    {
        // loadPreset takes the same index as the list, so entry i's values are the ones expected
        // after the load.
        ASSERT_TRUE (fixture.presets().loadPreset (i));
        for (const auto& [id, value] : list[(size_t) i].values)
            EXPECT_NEAR (realValue (processor, id), value, 1.0e-3f) << list[(size_t) i].name << " " << id;

        EXPECT_NEAR (realValue (processor, "output"), 3.5f, 1.0e-4f);
        EXPECT_EQ (realValue (processor, "bypass"), 1.0f);
        EXPECT_EQ (fixture.presets().getCurrentIndex(), i);
        EXPECT_EQ (fixture.presets().getCurrentPresetName(), list[(size_t) i].name);
    }

    // Presets whose switch-like values are compared exactly. They are loaded one after another, so
    // each case also shows that the previous preset's settings were overwritten, including the
    // return to zero by Female Pop Lead.
    struct Listen { const char* name; float listen, stereo, phase; };
    for (const auto& c : { Listen { "Find the Ess", 1, 0, 0 }, Listen { "Hear What Goes", 2, 0, 0 },
                           Listen { "Mix Bus Tamer", 0, 1, 2 }, Listen { "Female Pop Lead", 0, 0, 0 } })
    {
        // Looked up by name rather than by index, so a reordering of the table does not break this
        // part.
        for (int i = 0; i < (int) list.size(); ++i)
            if (list[(size_t) i].name == c.name)
                fixture.presets().loadPreset (i);
        EXPECT_EQ (realValue (processor, "listen"), c.listen) << c.name;
        EXPECT_EQ (realValue (processor, "stereo"), c.stereo) << c.name;
        EXPECT_EQ (realValue (processor, "phase"), c.phase) << c.name;
    }

    // "Init" puts the twelve back to their defaults, still leaving output and bypass.
    ASSERT_TRUE (fixture.presets().loadInitPreset());
    // Compared with each parameter's own default as read from the processor, not with fixed
    // numbers.
    for (const char* id : twelveIds)
        EXPECT_EQ (realValue (processor, id), defaultRealValue (processor, id)) << id;
    EXPECT_NEAR (realValue (processor, "output"), 3.5f, 1.0e-4f);
    EXPECT_EQ (realValue (processor, "bypass"), 1.0f);
}
} // namespace
