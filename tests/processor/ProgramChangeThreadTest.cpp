#include <gtest/gtest.h>

#include "PresetTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
using namespace temolan::test;

/** Notes the thread of every change to one parameter. */
struct ThreadWatch : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread = true;
        ++changes;
    }
    void parameterGestureChanged (int, bool) override {}

    std::atomic<bool> offMessageThread { false };
    std::atomic<int> changes { 0 };
};

TEST (ProgramChangeThreads, ChangeFromAHostThreadIsLoadedOnTheMessageThread)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    auto& threshold = parameterOf (processor, "threshold");
    ThreadWatch watch;
    threshold.addListener (&watch);

    // The interface works the undo manager while the host changes the program.
    std::atomic<bool> hostDone { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 50; ++i)
            processor.setCurrentProgram (1 + i % 5);
        processor.setCurrentProgram (7);
        EXPECT_EQ (processor.getCurrentProgram(), 7); // the host hears its own change at once
        hostDone = true;
    });

    while (! hostDone)
    {
        processor.undoManager.beginNewTransaction ("Edit");
        setParameter (processor, "range", 3.0f + (float) juce::Random::getSystemRandom().nextInt (5));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    host.join();

    pumpMessages (100);
    EXPECT_EQ (fixture.presets().getCurrentIndex(), 7);
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (fixture.presets().getCurrentPresetName(), fixture.presets().getPresetName (7));
    EXPECT_GT (watch.changes.load(), 0);
    EXPECT_FALSE (watch.offMessageThread.load());

    threshold.removeListener (&watch);
}

TEST (ProgramChangeThreads, ChangeOnTheMessageThreadIsLoadedAtOnce)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    processor.setCurrentProgram (5);
    EXPECT_EQ (fixture.presets().getCurrentIndex(), 5);

    // A request still waiting is overtaken by a later change on the message thread.
    std::thread ([&] { processor.setCurrentProgram (3); }).join();
    processor.setCurrentProgram (6);
    pumpMessages (50);
    EXPECT_EQ (fixture.presets().getCurrentIndex(), 6);

    // So is one by a state the host restores.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    std::thread ([&] { processor.setCurrentProgram (3); }).join();
    processor.setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (50);
    EXPECT_EQ (fixture.presets().getCurrentIndex(), 6);
}
} // namespace
