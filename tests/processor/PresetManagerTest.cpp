/*
 * Tests the preset manager through a processor built inside a temporary home folder, so only
 * preset files the tests write are found. The tests cover the built-in list, index bounds and
 * wrap-around, the dirty flag, applying value lists, the two compare slots, undo steps, the host's
 * program calls and reads from another thread. Each test makes its own fixture. Where user presets
 * are needed, the fixture is created empty, the files are written, and recreate() builds the
 * processor so that its scan finds them.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
using namespace temolan;
using namespace temolan::test;

// A fresh processor lists exactly the 32 built-in entries, since the total equals the factory
// count. It stands clean at index 0, named "Init", on compare side 0 with both slots empty.
TEST (PresetManager, StartsAtInitWithTheBuiltInEntries)
{
    ProcessorInTempHome fixture;
    auto& presets = fixture.presets();

    EXPECT_EQ (presets.getNumPresets(), 32);
    EXPECT_EQ (presets.getNumFactoryPresets(), 32);
    EXPECT_EQ (presets.getCurrentIndex(), 0);
    EXPECT_EQ (presets.getCurrentPresetName(), "Init");
    EXPECT_FALSE (presets.isDirty());
    EXPECT_EQ (presets.getCompareSide(), 0);
    EXPECT_TRUE (presets.getCompareSlot (0).empty());
    EXPECT_TRUE (presets.getCompareSlot (1).empty());
}

TEST (PresetManager, IndexOutsideTheListLoadsNothing)
{
    ProcessorInTempHome fixture;
    auto& presets = fixture.presets();
    // Loading 7 and then editing leaves a dirty state, so each rejected index below must keep the
    // index, the flag and the edited value exactly as they were.
    ASSERT_TRUE (presets.loadPreset (7));
    setParameter (*fixture.processor, "threshold", -3.0f);

    // Just below the list, exactly one past its end (the count), far past it, and the most
    // negative int.
    for (int index : { -1, 32, 1000, std::numeric_limits<int>::min() })
    {
        EXPECT_FALSE (presets.loadPreset (index));
        EXPECT_EQ (presets.getCurrentIndex(), 7);
        EXPECT_TRUE (presets.isDirty());
        EXPECT_FLOAT_EQ (realValue (*fixture.processor, "threshold"), -3.0f);
    }

    PresetEntry entry;
    // Lookups by index fail the same way: 32 yields no entry and -1 yields an empty name.
    EXPECT_FALSE (presets.getPreset (32, entry));
    EXPECT_TRUE (presets.getPresetName (-1).isEmpty());
}

TEST (PresetManager, PreviousAndNextWrapAroundFortyEntries)
{
    // Passing false defers construction, so the eight files below exist before the processor
    // scans: 32 factory plus 8 user makes 40.
    ProcessorInTempHome fixture (false);
    for (int i = 0; i < 8; ++i)
        writePresetFile ("User " + juce::String (i) + ".tmpreset", presetFileText ("User " + juce::String (i), {}));
    fixture.recreate();
    auto& presets = fixture.presets();
    ASSERT_EQ (presets.getNumPresets(), 40);

    // from is the starting index, with -1 meaning a current preset outside the list. The expected
    // values make 0 previous wrap to 39 and 39 next wrap to 0. A detached current steps as if it
    // stood at 0, so next gives 1 and previous gives 39. Going from 31 to 32 crosses from the last
    // built-in entry to the first user one.
    struct Step { int from; bool next; int expected; };
    for (const auto& step : { Step { 0, false, 39 }, Step { 39, true, 0 }, Step { -1, true, 1 }, Step { -1, false, 39 },
                              Step { 0, true, 1 }, Step { 5, true, 6 }, Step { 5, false, 4 }, Step { 1, false, 0 },
                              Step { 31, true, 32 } })
    {
        if (step.from >= 0)
            ASSERT_TRUE (presets.loadPreset (step.from));
        else
            presets.setCurrentPreset (-1, "Something else");
        ASSERT_EQ (presets.getCurrentIndex(), step.from);

        if (step.next)
            presets.loadNextPreset();
        else
            presets.loadPreviousPreset();

        EXPECT_EQ (presets.getCurrentIndex(), step.expected) << "from " << step.from << (step.next ? " next" : " previous");
        // The name must follow the new index, not the one the step started from.
        EXPECT_EQ (presets.getCurrentPresetName(), presets.getPresetName (step.expected));
    }
}

TEST (PresetManager, DirtyFollowsEveryParameterButOutputAndBypass)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    auto& presets = fixture.presets();

    // dirties states whether the change should mark the preset edited. Only output and bypass are
    // expected to leave it clean.
    struct Change { const char* id; float value; bool dirties; };
    for (const auto& change : { Change { "threshold", -20.0f, true }, Change { "output", 6.0f, false },
                                Change { "bypass", 1.0f, false }, Change { "mode", 1.0f, true },
                                Change { "frequency", 5100.0f, true }, Change { "hold", 10.0f, true } })
    {
        // Reloading preset 3 on every round clears the previous round's change, so each id is
        // judged on its own.
        ASSERT_TRUE (presets.loadPreset (3));
        ASSERT_FALSE (presets.isDirty());
        setParameter (processor, change.id, change.value);
        EXPECT_EQ (presets.isDirty(), change.dirties) << change.id;
    }

    ASSERT_TRUE (presets.loadPreset (4));
    // Loading another preset clears the flag again.
    EXPECT_FALSE (presets.isDirty());
}

TEST (PresetManager, ApplyValuesClampsSnapsAndDefaultsMissingValues)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    // Ratio, output and bypass are first moved off their defaults, so the result shows which of
    // them applyValues resets and which it keeps.
    setParameter (processor, "ratio", 9.0f);
    setParameter (processor, "output", 2.0f);
    setParameter (processor, "bypass", 1.0f);
    fixture.presets().setCurrentPreset (-1, "Edited");
    // Detaching the current preset with a new name does not by itself count as an edit.
    ASSERT_FALSE (fixture.presets().isDirty());

    // The list holds an out-of-range value, fractional choices, off-grid values, a repeated id, an
    // unknown id, and output and bypass. The second argument is false.
    fixture.presets().applyValues ({ { "bandTop", 25000.0f }, { "mode", 1.4f }, { "threshold", -40.0f },
                                     { "attack", 0.123f }, { "hold", 7.3f }, { "stereo", 2.6f },
                                     { "threshold", -5.0f }, { "unknown", 3.0f }, { "output", -6.0f },
                                     { "bypass", 0.0f } },
                                   false);

    // 25000 is clamped to the top of the range, 20000.
    EXPECT_EQ (realValue (processor, "bandTop"), 20000.0f);
    // A choice of 1.4 snaps to 1, and 0.123 lands on 0.12 within 1e-5.
    EXPECT_EQ (realValue (processor, "mode"), 1.0f);
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -30.0f); // the first entry of an id wins
    EXPECT_NEAR (realValue (processor, "attack"), 0.12f, 1.0e-5f);
    // 7.3 snaps to 7.5, and 2.6 on the stereo choice lands on 2.
    EXPECT_FLOAT_EQ (realValue (processor, "hold"), 7.5f);
    EXPECT_EQ (realValue (processor, "stereo"), 2.0f);
    EXPECT_EQ (realValue (processor, "ratio"), 4.0f); // missing: its default
    // With false, output and bypass keep their earlier 2 and 1 despite the -6 and 0 in the list.
    EXPECT_FLOAT_EQ (realValue (processor, "output"), 2.0f);
    EXPECT_EQ (realValue (processor, "bypass"), 1.0f);
    // Applying values never marks the preset edited.
    EXPECT_FALSE (fixture.presets().isDirty());

    // With true, output is taken from the list. Bypass, absent here, stays at 1 instead of falling
    // back to its default the way a missing ratio did.
    fixture.presets().applyValues ({ { "output", -6.0f } }, true);
    EXPECT_FLOAT_EQ (realValue (processor, "output"), -6.0f);
    EXPECT_EQ (realValue (processor, "bypass"), 1.0f);
}

TEST (PresetManager, CompareKeepsTwoSettingsAndSwapsBetweenThem)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    auto& presets = fixture.presets();

    ASSERT_TRUE (presets.loadPreset (6));
    setParameter (processor, "threshold", -21.0f);
    setParameter (processor, "output", 4.0f);
    // Output is set before capturing, yet the later checks show that switching sides never
    // restores it.
    const auto settingsA = presets.captureValues();
    ASSERT_EQ ((int) settingsA.size(), 12);

    // First switch: A keeps what is heard, B starts as a copy, nothing moves.
    presets.toggleCompare();
    EXPECT_EQ (presets.getCompareSide(), 1);
    EXPECT_EQ (presets.getCompareSlot (0), settingsA);
    EXPECT_EQ (presets.getCompareSlot (1), settingsA);
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -21.0f);

    setParameter (processor, "threshold", -9.0f);
    setParameter (processor, "mode", 1.0f);
    setParameter (processor, "output", -2.0f);
    const auto settingsB = presets.captureValues();

    // Going back stores the live settings in slot 1 and applies slot 0: threshold -21 and mode 0
    // return.
    presets.toggleCompare();
    EXPECT_EQ (presets.getCompareSide(), 0);
    EXPECT_EQ (presets.getCompareSlot (1), settingsB);
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -21.0f);
    EXPECT_EQ (realValue (processor, "mode"), 0.0f);
    EXPECT_FLOAT_EQ (realValue (processor, "output"), -2.0f); // never part of A or B

    // A third switch reapplies slot 1, so B's -9 and mode 1 come back.
    presets.toggleCompare();
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -9.0f);
    EXPECT_EQ (realValue (processor, "mode"), 1.0f);

    // Switching sides leaves the current preset and its flag alone.
    EXPECT_EQ (presets.getCurrentIndex(), 6);
    EXPECT_EQ (presets.getCurrentPresetName(), presets.getPresetName (6));
    EXPECT_TRUE (presets.isDirty());
}

TEST (PresetManager, CopyToOtherSlotFillsTheInactiveSideOnly)
{
    ProcessorInTempHome fixture;
    auto& presets = fixture.presets();
    ASSERT_TRUE (presets.loadPreset (2));
    setParameter (*fixture.processor, "range", 11.0f);

    // On side 0 the copy fills slot 1 with the live values. It leaves slot 0 empty and the side,
    // index and flag unchanged.
    presets.copyToOtherSlot();
    EXPECT_EQ (presets.getCompareSide(), 0);
    EXPECT_TRUE (presets.getCompareSlot (0).empty());
    EXPECT_EQ (presets.getCompareSlot (1), presets.captureValues());
    EXPECT_EQ (presets.getCurrentIndex(), 2);
    EXPECT_TRUE (presets.isDirty());

    // Switching to the copy changes nothing audible.
    presets.toggleCompare();
    EXPECT_FLOAT_EQ (realValue (*fixture.processor, "range"), 11.0f);
}

TEST (PresetManager, LoadAndCompareAreOneUndoStepEach)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    auto& presets = fixture.presets();
    auto& undo = processor.getUndoManager();

    // Pumping first lets the start-up copies reach the history before it is cleared, so only the
    // load below is counted.
    pumpMessages();
    undo.clearUndoHistory();

    ASSERT_TRUE (presets.loadPreset (7));
    pumpMessages();
    // The whole load is a single step, even though it changes many parameters.
    EXPECT_EQ (undo.getUndoDescription(), "Load Preset");
    EXPECT_EQ (undo.getUndoDescriptions().size(), 1);

    ASSERT_TRUE (undo.undo());
    pumpMessages();
    // Undoing restores the values from before the load, with ratio back at 4.
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -12.0f);
    EXPECT_FLOAT_EQ (realValue (processor, "ratio"), 4.0f);

    ASSERT_TRUE (presets.loadPreset (1));
    pumpMessages();
    presets.toggleCompare(); // A = preset 1, B a copy: nothing to undo
    undo.beginNewTransaction ("Edit");
    setParameter (processor, "threshold", -3.0f);
    pumpMessages();

    presets.toggleCompare(); // back to A
    pumpMessages();
    // The switch back is its own "Compare" step and applies A, preset 1's threshold of -20.
    EXPECT_EQ (undo.getUndoDescription(), "Compare");
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -20.0f);

    // Undoing that step returns the B value, -3, that was live before the switch.
    ASSERT_TRUE (undo.undo());
    pumpMessages();
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -3.0f);

    // Neither a copy to the other slot nor applying values opens a step of their own.
    undo.clearUndoHistory();
    undo.beginNewTransaction ("Edit");
    presets.copyToOtherSlot();
    presets.applyValues ({ { "threshold", -15.0f } }, false);
    pumpMessages();
    // Both calls join the open "Edit" transaction, so it remains the newest description.
    EXPECT_EQ (undo.getUndoDescription(), "Edit");
}

TEST (PresetManager, HostProgramFunctionsStayInsideTheList)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;

    // The host's program count is the preset count, 32 with no user files.
    EXPECT_EQ (processor.getNumPrograms(), 32);
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        EXPECT_TRUE (processor.getProgramName (i).isNotEmpty()) << i;
    EXPECT_EQ (processor.getProgramName (0), "Init");
    // Out-of-range program names fall back to "Init" rather than an empty string.
    EXPECT_EQ (processor.getProgramName (1000), "Init");
    EXPECT_EQ (processor.getProgramName (-1), "Init");

    // Selecting a program loads that preset.
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -24.0f); // "Close Mic Airy"

    // Out-of-range selections are ignored and the current program stays 5.
    for (int index : { -1, 32, 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 5);
    }

    fixture.presets().setCurrentPreset (-1, "Edited");
    // A detached current preset reports program 0 to the host.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

// The host may save state or list programs on its own thread while the interface compares
// and rescans on the message thread: every reader must get a whole copy.
TEST (PresetManager, HostThreadReadsWhileTheInterfaceChangesTheList)
{
    // The 20 user files all set threshold to -7, so loading any of them changes at least one
    // parameter.
    ProcessorInTempHome fixture (false);
    for (int i = 0; i < 20; ++i)
        writePresetFile ("Preset " + juce::String (i) + ".tmpreset",
                         presetFileText ("Preset " + juce::String (i), { { "threshold", "-7" } }));
    fixture.recreate();
    auto& processor = *fixture.processor;
    auto& presets = fixture.presets();

    std::atomic<bool> stop { false };
    std::atomic<int> badReads { 0 };

    // Every pass of the host thread takes the state, reads names up to two past the count, checks
    // the current program's range and walks a copy of the list. Any broken result is counted
    // instead of failing inside the thread.
    std::thread host ([&]
    {
        while (! stop.load())
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            // A state smaller than nine bytes is counted as a broken read.
            if (block.getSize() < 9)
                ++badReads;

            const int count = processor.getNumPrograms();
            // The two indexes past the end must also yield names, relying on the "Init" fallback.
            for (int i = 0; i < count + 2; ++i)
                if (processor.getProgramName (i).isEmpty())
                    ++badReads;

            // The list never holds more than 32 + 20 + one extra entry.
            const int current = processor.getCurrentProgram();
            if (current < 0 || current >= 53)
                ++badReads;

            for (const auto& entry : presets.getPresets())
                if (entry.name.isEmpty())
                    ++badReads;
        }
    });

    const auto folder = userPresetFolder();
    // Each round switches sides, copies, and then changes the folder. Even rounds write one Extra
    // file and odd rounds delete the one written the round before, so the list grows and shrinks
    // by one between rescans. Each round then loads one of the 20 user presets, at indexes 32 to
    // 51.
    for (int round = 0; round < 60; ++round)
    {
        presets.toggleCompare();
        presets.copyToOtherSlot();
        // Files come and go, so the list grows and shrinks under the reader.
        const auto extra = folder.getChildFile ("Extra " + juce::String (round % 7) + ".tmpreset");
        if (round % 2 == 0)
            extra.replaceWithText (presetFileText ("Extra", {}));
        else
            folder.getChildFile ("Extra " + juce::String ((round - 1) % 7) + ".tmpreset").deleteFile();
        presets.rescanUserPresets();
        presets.loadPreset (32 + round % 20);
    }

    // The reader is stopped and joined before its count is checked, so no read can run after the
    // assertion.
    stop = true;
    host.join();
    EXPECT_EQ (badReads.load(), 0);
}
} // namespace
