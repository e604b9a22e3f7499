/*
 * Tests the processor's state block. The block is a four-byte tag, a little-endian 32-bit length,
 * the XML text, and one trailing zero byte. The tests cover the exact layout a fresh processor
 * writes and a full round trip. They also cover the restore rules for preset name, index, dirty
 * flag, compare side and slots, and bypass. Broken, truncated and randomly mutated blocks must
 * leave the state unchanged or keep every value in range. The standalone shell is expected to
 * ignore the first restored state and start at Init. stateText builds the XML for a case, and
 * frame turns it into a block for restore.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "support/CaseNames.h"
#include "support/ProcessorTestAccess.h"
#include "support/Signals.h"

#include <cstring>

namespace
{
using namespace temolan;
using namespace temolan::test;

// Host order of the fourteen parameters; layoutDefaults holds their default real values by the
// same index.
const char* const layoutOrder[] = { "threshold", "frequency", "bandTop", "range", "mode", "listen", "ratio",
                                    "attack", "release", "hold", "stereo", "phase", "output", "bypass" };
const float layoutDefaults[] = { -12.0f, 3000.0f, 11000.0f, 6.0f, 0.0f, 0.0f, 4.0f,
                                 0.5f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };

// Returns the bytes the processor would save right now; comparing two such blocks checks the whole
// state at once.
juce::MemoryBlock stateOf (TemolanAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (TemolanAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** A state text with every parameter stored, to which a case adds or replaces parts. */
juce::String stateText (const juce::String& rootAttributes, const juce::String& extraChildren = {},
                        const juce::String& skipId = {}, const juce::String& rootTag = "TEMOLAN")
{
    // Stored values differ from the defaults, for example threshold -18.5 against -12 and ratio 8
    // against 4, so a restore that took effect can be told apart from one that fell back.
    const std::pair<const char*, const char*> stored[] = {
        { "threshold", "-18.5" }, { "frequency", "5200" }, { "bandTop", "15000" }, { "range", "9.5" },
        { "mode", "1" }, { "listen", "0" }, { "ratio", "8" }, { "attack", "1.25" }, { "release", "120" },
        { "hold", "4.5" }, { "stereo", "2" }, { "phase", "1" }, { "output", "-3.5" }, { "bypass", "0" } };

    // Root attributes follow the version attribute. Extra children go after the stored PARAM
    // elements, so a duplicated id comes second, and skipId lets a case drop an entry or replace
    // it.
    juce::String text ("<" + rootTag + " version=\"1\" " + rootAttributes + ">");
    for (const auto& [id, value] : stored)
        if (skipId != id)
            text << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    return text + extraChildren + "</" + rootTag + ">";
}

//==============================================================================
TEST (PluginState, FreshProcessorWritesTheExactFramedLayout)
{
    ProcessorInTempHome fixture;
    const auto block = stateOf (*fixture.processor);
    const auto* bytes = static_cast<const char*> (block.getData());

    // At least the eight header bytes plus the trailing zero byte.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length counts only the text: the block size minus the eight-byte header and the final
    // zero. A 1009-byte block, for example, carries 1000.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9);
    // A fresh processor writes preset Init, index 0, clean, side 0, on a single line after the XML
    // declaration.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TEMOLAN version=\"1\" preset=\"Init\""
                                  " index=\"0\" dirty=\"0\" compareSide=\"0\"><PARAM id=\"threshold\" value=\"-12"))
        << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.endsWith ("<COMPARE side=\"0\"/><COMPARE side=\"1\"/></TEMOLAN>")) << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Fourteen PARAM elements followed by the two COMPARE slots.
    ASSERT_EQ (xml->getNumChildElements(), 16);
    for (int i = 0; i < 14; ++i)
    {
        const auto* param = xml->getChildElement (i);
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_EQ (param->getStringAttribute ("id"), layoutOrder[i]);
        EXPECT_FLOAT_EQ ((float) param->getDoubleAttribute ("value"), layoutDefaults[i]) << layoutOrder[i];
    }
    for (int side = 0; side < 2; ++side)
    {
        const auto* compare = xml->getChildElement (14 + side);
        EXPECT_EQ (compare->getTagName(), "COMPARE");
        EXPECT_EQ (compare->getIntAttribute ("side"), side);
        EXPECT_EQ (compare->getNumChildElements(), 0);
    }
}

TEST (PluginState, RoundTripCarriesParametersPresetAndCompareSlots)
{
    ProcessorInTempHome fixture;
    auto& source = *fixture.processor;
    auto& presets = fixture.presets();

    // Loads preset 9, switches to compare side 1, then edits three values, so the preset is dirty
    // and both slots may hold something.
    ASSERT_TRUE (presets.loadPreset (9));
    presets.toggleCompare();
    setParameter (source, "threshold", -7.5f);
    setParameter (source, "output", 5.0f);
    setParameter (source, "bypass", 1.0f);
    const auto block = stateOf (source);

    TemolanAudioProcessor target (false);
    restore (target, block);

    for (const char* id : layoutOrder)
        EXPECT_FLOAT_EQ (realValue (target, id), realValue (source, id)) << id;
    EXPECT_EQ (target.getPresetManager().getCurrentIndex(), 9);
    EXPECT_EQ (target.getPresetManager().getCurrentPresetName(), presets.getPresetName (9));
    EXPECT_TRUE (target.getPresetManager().isDirty());
    EXPECT_EQ (target.getPresetManager().getCompareSide(), 1);
    EXPECT_EQ (target.getPresetManager().getCompareSlot (0), presets.getCompareSlot (0));
    EXPECT_EQ (target.getPresetManager().getCompareSlot (1), presets.getCompareSlot (1));

    // The state bytes of the restored copy are the same bytes.
    EXPECT_EQ (stateOf (target), block);
}

//==============================================================================
struct RestoreCase
{
    // Used as the test's printed name through PrintTo.
    const char* description;
    juce::String xml;
    int expectedIndex;
    juce::String expectedName;
    int expectedSide;
    bool expectedDirty;
    float expectedThreshold;
    float expectedRatio;
};

void PrintTo (const RestoreCase& c, std::ostream* os) { *os << c.description; }

class PluginStateRestore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P (PluginStateRestore, AppliesTheRestoreRules)
{
    const auto& c = GetParam();
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    // Ratio is moved to 12 first, so the "missing ratio" case shows that an absent entry goes to
    // its default of 4 rather than keeping the old value.
    setParameter (processor, "ratio", 12.0f);

    restore (processor, frame (c.xml));

    EXPECT_EQ (fixture.presets().getCurrentIndex(), c.expectedIndex);
    EXPECT_EQ (fixture.presets().getCurrentPresetName(), c.expectedName);
    EXPECT_EQ (fixture.presets().getCompareSide(), c.expectedSide);
    EXPECT_EQ (fixture.presets().isDirty(), c.expectedDirty);
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), c.expectedThreshold);
    EXPECT_FLOAT_EQ (realValue (processor, "ratio"), c.expectedRatio);
    // Output and stereo are stored in every case, so they must always come back.
    EXPECT_FLOAT_EQ (realValue (processor, "output"), -3.5f);
    EXPECT_EQ (realValue (processor, "stereo"), 2.0f);
}

// The seventy-character name is expected to come back cut to its first sixty-four characters.
const juce::String seventy = juce::String::repeatedString ("n", 70);
const juce::String sixtyFour = juce::String::repeatedString ("n", 64);

// An index is kept only when that entry carries the stored name: 7 is "Rock Vocal" but 8 is not,
// and 500 is past the list. The side is clamped to 0 or 1. A lower-case root and lower-case PARAM
// tags are accepted. A missing or unreadable threshold returns to -12. For a duplicated id, the
// first entry wins, so ratio stays 8.
INSTANTIATE_TEST_SUITE_P (Cases, PluginStateRestore, ::testing::Values (
    RestoreCase { "plain", stateText ("preset=\"Rock Vocal\" index=\"7\" dirty=\"1\" compareSide=\"1\""),
                  7, "Rock Vocal", 1, true, -18.5f, 8.0f },
    RestoreCase { "index names another entry", stateText ("preset=\"Rock Vocal\" index=\"8\" dirty=\"0\""),
                  -1, "Rock Vocal", 0, false, -18.5f, 8.0f },
    RestoreCase { "index past the list", stateText ("preset=\"Rock Vocal\" index=\"500\""),
                  -1, "Rock Vocal", 0, false, -18.5f, 8.0f },
    RestoreCase { "side above 1", stateText ("preset=\"Init\" index=\"0\" compareSide=\"5\""),
                  0, "Init", 1, false, -18.5f, 8.0f },
    RestoreCase { "negative side", stateText ("preset=\"Init\" index=\"0\" compareSide=\"-3\""),
                  0, "Init", 0, false, -18.5f, 8.0f },
    RestoreCase { "seventy-character name", stateText ("preset=\"" + seventy + "\" index=\"0\""),
                  -1, sixtyFour, 0, false, -18.5f, 8.0f },
    RestoreCase { "no name, no index", stateText (""),
                  -1, "Init", 0, false, -18.5f, 8.0f },
    RestoreCase { "missing ratio", stateText ("preset=\"X\"", {}, "ratio"),
                  -1, "X", 0, false, -18.5f, 4.0f },
    RestoreCase { "lower-case root", stateText ("preset=\"Init\" index=\"0\"", {}, {}, "temolan"),
                  0, "Init", 0, false, -18.5f, 8.0f },
    RestoreCase { "missing threshold", stateText ("preset=\"X\"", {}, "threshold"),
                  -1, "X", 0, false, -12.0f, 8.0f },
    RestoreCase { "threshold not a number",
                  stateText ("preset=\"X\"", "<PARAM id=\"threshold\" value=\"loud\"/>",
                             "threshold"),
                  -1, "X", 0, false, -12.0f, 8.0f },
    RestoreCase { "threshold infinite", stateText ("preset=\"X\"", "<PARAM id=\"threshold\" value=\"inf\"/>", "threshold"),
                  -1, "X", 0, false, -12.0f, 8.0f },
    RestoreCase { "threshold without id or value",
                  stateText ("preset=\"X\"", "<PARAM value=\"-4\"/><PARAM id=\"\" value=\"-4\"/><PARAM id=\"threshold\"/>",
                             "threshold"),
                  -1, "X", 0, false, -12.0f, 8.0f },
    RestoreCase { "exponent and lower-case tags",
                  stateText ("preset=\"X\"", "<param id=\"threshold\" value=\" -2.5e1 \"/>", "threshold"),
                  -1, "X", 0, false, -25.0f, 8.0f },
    RestoreCase { "duplicated id, first wins",
                  stateText ("preset=\"X\"", "<PARAM id=\"ratio\" value=\"2\"/>"), -1, "X", 0, false, -18.5f, 8.0f }),
    NamedAfterPrintTo());

// A missing side reads as slot 0, and side 9 lands in slot 1. Entries with a bad value or no id
// are skipped, and elements with the same side merge into one slot.
TEST (PluginState, CompareSlotsRestoreBySideAndSkipBadValues)
{
    ProcessorInTempHome fixture;
    restore (*fixture.processor,
             frame (stateText ("preset=\"Init\" compareSide=\"1\"",
                               "<COMPARE side=\"0\"><PARAM id=\"threshold\" value=\"-3\"/><PARAM id=\"ratio\" value=\"x\"/></COMPARE>"
                               "<COMPARE side=\"9\"><PARAM id=\"range\" value=\"2\"/></COMPARE>"
                               "<compare><PARAM id=\"hold\" value=\"5\"/><PARAM value=\"1\"/></compare>"
                               "<COMPARE side=\"1\"><PARAM id=\"attack\" value=\"nan\"/><PARAM id=\"mode\" value=\"1\"/></COMPARE>")));

    EXPECT_EQ (fixture.presets().getCompareSide(), 1);
    EXPECT_EQ (fixture.presets().getCompareSlot (0), (ParameterValues { { "threshold", -3.0f }, { "hold", 5.0f } }));
    EXPECT_EQ (fixture.presets().getCompareSlot (1), (ParameterValues { { "range", 2.0f }, { "mode", 1.0f } }));
}

TEST (PluginState, BypassTakesTheLastStoredEntryAndIsOffWhenMissing)
{
    struct Case { juce::String children; juce::String skip; float expected; };
    for (const auto& c : { Case { "<PARAM id=\"bypass\" value=\"1\"/>", "bypass", 1.0f },
                           Case { "<PARAM id=\"bypass\" value=\"0.6\"/>", "bypass", 1.0f },
                           Case { "<PARAM id=\"bypass\" value=\"0.5\"/>", "bypass", 0.0f },
                           Case { "<PARAM id=\"bypass\" value=\"1\"/><PARAM id=\"bypass\" value=\"0\"/>", "bypass", 0.0f },
                           Case { "<PARAM id=\"bypass\" value=\"1\"/>", {}, 1.0f },
                           Case { {}, "bypass", 0.0f } })
    {
        ProcessorInTempHome fixture;
        // Bypass starts opposite to the expected result, so the restore has to move it.
        setParameter (*fixture.processor, "bypass", 1.0f - c.expected);
        restore (*fixture.processor, frame (stateText ("preset=\"X\"", c.children, c.skip)));
        EXPECT_EQ (realValue (*fixture.processor, "bypass"), c.expected) << c.children;
        // Restoring a bypass value must not mark the preset as dirty.
        EXPECT_FALSE (fixture.presets().isDirty());
    }
}

//==============================================================================
TEST (PluginState, BadBlocksRestoreNothing)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    ASSERT_TRUE (fixture.presets().loadPreset (12));
    setParameter (processor, "threshold", -1.0f);
    const auto before = stateOf (processor);

    const auto good = frame (stateText ("preset=\"Init\" index=\"0\""));
    std::vector<juce::MemoryBlock> bad;

    // A header with no text.
    bad.emplace_back (good.getData(), 8);
    for (int byte = 0; byte < 4; ++byte)
    {
        auto wrongMagic = good;
        // Flips the 0x20 bit of each tag byte in turn, one block per byte.
        static_cast<char*> (wrongMagic.getData())[byte] ^= 0x20;
        bad.push_back (wrongMagic);
    }
    // Length fields of zero, with the top bit set, and with every bit set.
    for (juce::uint32 length : { 0u, 0x80000000u, 0xffffffffu })
    {
        auto wrongLength = good;
        auto* field = static_cast<char*> (wrongLength.getData()) + 4;
        for (int i = 0; i < 4; ++i)
            field[i] = (char) ((length >> (8 * i)) & 0xff);
        bad.push_back (wrongLength);
    }
    bad.push_back (frame ("this is not XML at all"));
    bad.push_back (frame ("<OTHERPRODUCT version=\"1\"><PARAM id=\"threshold\" value=\"-29\"/></OTHERPRODUCT>"));
    // 100000 nested opening tags, besides text that is not XML, a foreign root and a cut-off
    // state.
    bad.push_back (frame (juce::String::repeatedString ("<a>", 100000)));
    bad.push_back (frame (stateText ("preset=\"Init\"").dropLastCharacters (40))); // cut off

    for (const auto& block : bad)
    {
        restore (processor, block);
        // The saved bytes must be exactly those from before, so nothing at all was applied.
        EXPECT_EQ (stateOf (processor), before) << block.toString().substring (0, 60);
    }

    // A null pointer, a zero size and a negative size must each be ignored.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (good.getData(), 0);
    processor.setStateInformation (good.getData(), -5);
    EXPECT_EQ (stateOf (processor), before);
}

TEST (PluginState, LengthFieldLargerThanTheBlockIsCutToTheBlock)
{
    ProcessorInTempHome fixture;
    auto block = frame (stateText ("preset=\"Rock Vocal\" index=\"7\""));
    auto* field = static_cast<char*> (block.getData()) + 4;
    // The bytes ff ff ff 10 read little-endian as 0x10ffffff, far beyond the block; the whole
    // block is still expected to be read as the text.
    field[0] = field[1] = field[2] = (char) 0xff;
    field[3] = 0x10;

    restore (*fixture.processor, block);
    EXPECT_EQ (fixture.presets().getCurrentIndex(), 7);
    EXPECT_FLOAT_EQ (realValue (*fixture.processor, "threshold"), -18.5f);
}

TEST (PluginState, RandomAndMutatedBlocksLeaveAWorkingProcessor)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    const auto valid = frame (stateText ("preset=\"Rock Vocal\" index=\"7\" compareSide=\"1\"",
                                         "<COMPARE side=\"0\"><PARAM id=\"threshold\" value=\"-3\"/></COMPARE>"));
    // A fixed seed makes every round repeat the same way from run to run.
    juce::Random random (20261214);

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block;

        // One round in three is random bytes of up to 599; half of those, where the round is a
        // multiple of six, begin with the real tag.
        if (round % 3 == 0)
        {
            block.setSize ((size_t) random.nextInt (600));
            random.fillBitsRandomly (block.getData(), block.getSize());
            if (round % 2 == 0 && block.getSize() >= 4)
                std::memcpy (block.getData(), "VC2!", 4);
        }
        else
        {
            block = valid;
            // The other rounds apply 1 to 8 mutations to a valid block: replace a byte, flip one
            // bit, or cut the block at that position.
            const int mutations = 1 + random.nextInt (8);
            for (int m = 0; m < mutations; ++m)
            {
                auto* bytes = static_cast<juce::uint8*> (block.getData()); // a cut may move the block
                const int at = random.nextInt ((int) block.getSize());
                switch (random.nextInt (3))
                {
                    case 0:  bytes[at] = (juce::uint8) random.nextInt (256); break;
                    case 1:  bytes[at] ^= (juce::uint8) (1 << random.nextInt (8)); break;
                    default: block.setSize ((size_t) at); break; // truncate
                }
                // Stops once the block is empty, since no position is left to choose.
                if (block.getSize() == 0)
                    break;
            }
        }

        // Called directly, because the size here can be zero.
        processor.setStateInformation (block.getData(), (int) block.getSize());

        for (const char* id : layoutOrder)
        {
            const float value = realValue (processor, id);
            auto& range = parameterOf (processor, id).getNormalisableRange();
            // Whatever was restored, every parameter must stay inside its range, the program index
            // must be valid, and the preset name must be at most 64 characters.
            ASSERT_TRUE (value >= range.start && value <= range.end) << id << " after round " << round;
        }
        const int index = processor.getCurrentProgram();
        ASSERT_TRUE (index >= 0 && index < processor.getNumPrograms());
        ASSERT_LE (processor.getPresetManager().getCurrentPresetName().length(), 64);
    }

    // Still a working plug-in: state written and read back, audio processed.
    restore (processor, valid);
    EXPECT_EQ (processor.getCurrentProgram(), 7);

    // A 6 kHz sine on both channels must come out finite and not silent.
    processor.prepareToPlay (48000.0, 512);
    auto buffer = makeStereoBuffer (makeSine (6000.0, 48000.0, 512, 0.5f), makeSine (6000.0, 48000.0, 512, 0.5f));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (allFinite (buffer));
    EXPECT_GT (peakOf (buffer.getReadPointer (0), 512), 0.0f);
}

//==============================================================================
/** Builds processors as the standalone shell does, with its wrapper type. */
struct StandaloneWrapper
{
    // Sets the wrapper type for the next processor built; the destructor puts it back to undefined
    // so later tests build plain plug-ins. The wrapper must exist before the processor is built.
    StandaloneWrapper() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone); }
    ~StandaloneWrapper() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

TEST (PluginState, StandaloneIgnoresTheFirstStateAndStartsAtInit)
{
    TempFolder home;
    juce::MemoryBlock saved;
    {
        // A state saved by an ordinary plug-in, with preset 20, output 6 and bypass on.
        TemolanAudioProcessor plugin (false);
        ASSERT_TRUE (plugin.getPresetManager().loadPreset (20));
        setParameter (plugin, "output", 6.0f);
        setParameter (plugin, "bypass", 1.0f);
        plugin.getStateInformation (saved);
    }

    StandaloneWrapper wrapper;
    TemolanAudioProcessor processor (true);
    ASSERT_NE (processor.getFilePlayer(), nullptr);
    // The standalone processor starts waiting to reset on its first state.
    ASSERT_TRUE (ProcessorTestAccess::resetOnFirstState (processor).load());

    setParameter (processor, "threshold", -2.0f); // as if something moved before the restore
    // This first state is expected to be dropped: every parameter returns to its default, even
    // threshold which was just moved, the preset is a clean Init, and the startup window ends.
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_TRUE (ProcessorTestAccess::startupWindowOver (processor).load());
    for (int i = 0; i < 14; ++i)
        EXPECT_FLOAT_EQ (realValue (processor, layoutOrder[i]), layoutDefaults[i]) << layoutOrder[i];
    EXPECT_EQ (processor.getPresetManager().getCurrentIndex(), 0);
    EXPECT_EQ (processor.getPresetManager().getCurrentPresetName(), "Init");
    EXPECT_FALSE (processor.getPresetManager().isDirty());

    pumpMessages();
    // The reset to Init must leave nothing to undo once pending messages have run.
    EXPECT_FALSE (processor.getUndoManager().canUndo());

    // A later state is applied, and the standalone program still comes back unbypassed.
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (processor.getPresetManager().getCurrentIndex(), 20);
    EXPECT_FLOAT_EQ (realValue (processor, "output"), 6.0f);
    // The stored bypass is not kept here: the standalone program comes back unbypassed.
    EXPECT_EQ (realValue (processor, "bypass"), 0.0f);

    // Even a block with nothing to apply switches bypass off there.
    setParameter (processor, "bypass", 1.0f);
    const char junk[8] = {};
    // Eight zero bytes carry no valid state, yet bypass is still switched off.
    processor.setStateInformation (junk, 8);
    EXPECT_EQ (realValue (processor, "bypass"), 0.0f);
}

TEST (PluginState, StandaloneStartupWindowClosesAfterItsTimer)
{
    TempFolder home;
    juce::MemoryBlock saved;
    {
        TemolanAudioProcessor plugin (false);
        ASSERT_TRUE (plugin.getPresetManager().loadPreset (3));
        plugin.getStateInformation (saved);
    }

    StandaloneWrapper wrapper;
    TemolanAudioProcessor processor (true);
    // Messages are pumped until the startup window has closed on its own timer, so the first state
    // that then arrives is applied normally.
    pumpMessages (250);
    EXPECT_TRUE (ProcessorTestAccess::startupWindowOver (processor).load());

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (processor.getPresetManager().getCurrentIndex(), 3);
}

TEST (PluginState, PluginKeepsTheStoredBypassAndAppliesTheFirstState)
{
    ProcessorInTempHome fixture;
    // A plug-in build does not wait for a first state to reset, so the state is applied and its
    // stored bypass is kept.
    EXPECT_FALSE (ProcessorTestAccess::resetOnFirstState (*fixture.processor).load());
    restore (*fixture.processor, frame (stateText ("preset=\"Rock Vocal\" index=\"7\"", "<PARAM id=\"bypass\" value=\"1\"/>",
                                                   "bypass")));
    EXPECT_EQ (fixture.presets().getCurrentIndex(), 7);
    EXPECT_EQ (realValue (*fixture.processor, "bypass"), 1.0f);
}
} // namespace
