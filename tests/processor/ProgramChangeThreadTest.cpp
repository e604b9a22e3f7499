#include <gtest/gtest.h>

#include "PresetTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace temolan;
using namespace temolan::test;

/** Whether the processor shows the entry as its program: the state's name, index and flag
    and every value of the entry, read as a host would right after its change. */
::testing::AssertionResult showsProgram (TemolanAudioProcessor& processor, int index)
{
    PresetEntry entry;
    if (! processor.getPresetManager().getPreset (index, entry))
        return ::testing::AssertionFailure() << "no entry " << index;
    if (processor.getCurrentProgram() != index)
        return ::testing::AssertionFailure() << "current program " << processor.getCurrentProgram() << " for " << index;

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (state == nullptr)
        return ::testing::AssertionFailure() << "no state";
    if (state->getIntAttribute ("index") != index || state->getStringAttribute ("preset") != entry.name
        || state->getIntAttribute ("dirty") != 0)
        return ::testing::AssertionFailure() << "state names " << state->getStringAttribute ("preset") << " ("
                                             << state->getIntAttribute ("index") << ", dirty "
                                             << state->getIntAttribute ("dirty") << ") for " << entry.name;

    for (const auto& [id, value] : entry.values)
    {
        const auto expected = parameterOf (processor, id).convertFrom0to1 (parameterOf (processor, id).convertTo0to1 (value));
        if (std::abs (realValue (processor, id) - expected) > 1.0e-3f)
            return ::testing::AssertionFailure() << entry.name << ": " << id << " is " << realValue (processor, id)
                                                 << ", not " << expected;
        for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id && std::abs ((float) param->getDoubleAttribute ("value") - expected) > 1.0e-3f)
                return ::testing::AssertionFailure() << entry.name << ": the state's " << id << " is "
                                                     << param->getDoubleAttribute ("value") << ", not " << expected;
    }
    return ::testing::AssertionSuccess();
}

// A host's program change takes effect before the call returns, on the host's thread, while the
// interface works the parameter tree and the undo manager on the message thread.
TEST (ProgramChangeThreads, ChangeFromAHostThreadTakesEffectBeforeItReturns)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    const int count = processor.getNumPrograms();
    ASSERT_EQ (count, 32);

    std::atomic<bool> hostDone { false };
    std::atomic<int> wrong { 0 };
    std::thread host ([&]
    {
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < count; ++i)
            {
                const int index = (i * 7 + round) % count;
                processor.setCurrentProgram (index);
                const auto shown = showsProgram (processor, index);
                if (! shown)
                {
                    ++wrong;
                    ADD_FAILURE() << shown.message();
                }
            }
        hostDone = true;
    });

    // "output" is no part of a program: the interface moves it meanwhile, one undo step each.
    while (! hostDone)
    {
        processor.getUndoManager().beginNewTransaction ("Edit");
        setParameter (processor, "output", (float) juce::Random::getSystemRandom().nextInt (7) - 3.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    host.join();
    EXPECT_EQ (wrong.load(), 0);

    pumpMessages (100);
    EXPECT_TRUE (showsProgram (processor, (31 * 7 + 2) % count));
}

// The undo step of a host's program change is opened on the message thread; undoing it goes
// back to the program before.
TEST (ProgramChangeThreads, HostProgramChangeIsUndoneOnTheMessageThread)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    processor.setCurrentProgram (5);
    processor.getParameterTree().copyState(); // the tree records program 5's values now, in their own step
    processor.getUndoManager().beginNewTransaction();
    const auto valuesOfFive = fixture.presets().captureValues();

    std::thread ([&] { processor.setCurrentProgram (7); }).join();
    EXPECT_TRUE (showsProgram (processor, 7));
    ASSERT_NE (fixture.presets().captureValues(), valuesOfFive);
    pumpMessages (300);

    ASSERT_TRUE (processor.getUndoManager().canUndo());
    processor.getUndoManager().undo();
    EXPECT_EQ (fixture.presets().captureValues(), valuesOfFive);
}

TEST (ProgramChangeThreads, ChangeOnTheMessageThreadIsLoadedAtOnce)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    processor.setCurrentProgram (5);
    EXPECT_EQ (fixture.presets().getCurrentIndex(), 5);

    // The last change counts, whichever thread made it.
    std::thread ([&] { processor.setCurrentProgram (3); }).join();
    processor.setCurrentProgram (6);
    pumpMessages (50);
    EXPECT_EQ (fixture.presets().getCurrentIndex(), 6);

    // And a state the host restores after a change overrides it.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    std::thread ([&] { processor.setCurrentProgram (3); }).join();
    processor.setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (50);
    EXPECT_EQ (fixture.presets().getCurrentIndex(), 6);
}
} // namespace
