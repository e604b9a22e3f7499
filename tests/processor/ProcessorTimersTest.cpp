// What wakes the message thread of a plug-in whose editor is closed: nothing, once the start-up
// timer has fired and the last change is in the undo history; JUCE's parameter tree copies the
// values on its own timer only while an editor is open.

#include "processor/TemolanAudioProcessor.h"
#include "support/ProcessorTestAccess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace
{
using temolan::ProcessorTestAccess;
using temolan::TemolanAudioProcessor;

/** Runs the message loop until the condition holds, five seconds at most. */
bool loopUntil (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 5000 && ! condition(); waited += 5)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}

::testing::AssertionResult nothingTicks (TemolanAudioProcessor& processor)
{
    if (ProcessorTestAccess::startupTimerRunning (processor))
        return ::testing::AssertionFailure() << "the start-up timer still runs";
    if (ProcessorTestAccess::treeTimerRunning (processor))
        return ::testing::AssertionFailure() << "the parameter tree's timer runs";
    if (ProcessorTestAccess::treeCopyRunning (processor))
        return ::testing::AssertionFailure() << "the tree's copy is still waiting";
    return ::testing::AssertionSuccess();
}

juce::RangedAudioParameter& threshold (TemolanAudioProcessor& processor)
{
    return *processor.getParameterTree().getParameter ("threshold");
}

class ProcessorTimers : public ::testing::Test
{
protected:
    temolan::test::TempFolder home;
    TemolanAudioProcessor processor { false };

    void SetUp() override
    {
        ASSERT_TRUE (loopUntil ([&] { return ProcessorTestAccess::startupWindowOver (processor).load(); }));
    }
};

TEST_F (ProcessorTimers, NothingTicksAfterTheStartWithoutAnEditor)
{
    EXPECT_TRUE (nothingTicks (processor));
}

// How a value set with no editor open reaches the undo history, by the thread that set it; in
// each case nothing ticks once it is there, and undoing it brings the old value back.
struct ChangeCase
{
    const char* name;
    bool fromAnotherThread;
    bool openEditorAfterwards;
};

class ProcessorTimerChanges : public ProcessorTimers, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P (ProcessorTimerChanges, ChangeReachesTheHistoryThenNothingTicks)
{
    const auto change = GetParam();
    auto& parameter = threshold (processor);
    const float before = parameter.getValue();
    processor.getUndoManager().beginNewTransaction ("Edit");

    if (change.fromAnotherThread)
        std::thread ([&] { parameter.setValueNotifyingHost (0.25f); }).join();
    else
        parameter.setValueNotifyingHost (0.25f);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (change.openEditorAfterwards)
        editor.reset (processor.createEditorIfNeeded());

    ASSERT_TRUE (loopUntil ([&] { return processor.getUndoManager().canUndo(); })) << change.name;
    if (editor != nullptr)
    {
        EXPECT_TRUE (ProcessorTestAccess::treeTimerRunning (processor)) << "an open editor's undo follows the tree";
        editor.reset();
    }
    EXPECT_TRUE (loopUntil ([&] { return (bool) nothingTicks (processor); })) << change.name << ": " << nothingTicks (processor).message();

    processor.getUndoManager().undo();
    EXPECT_FLOAT_EQ (parameter.getValue(), before) << change.name;
}

TEST_F (ProcessorTimers, AnEditorOffScreenRestsTheTreesTimerAndItsChangesStillReachTheHistory)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (ProcessorTestAccess::treeTimerRunning (processor));

    processor.setEditorOnScreen (false);
    EXPECT_FALSE (ProcessorTestAccess::treeTimerRunning (processor)) << "off screen, the tree's timer runs on";

    // A change meanwhile is copied once, and then nothing ticks.
    auto& parameter = threshold (processor);
    const float before = parameter.getValue();
    processor.getUndoManager().beginNewTransaction ("Edit");
    parameter.setValueNotifyingHost (0.25f);
    ASSERT_TRUE (loopUntil ([&] { return processor.getUndoManager().canUndo(); }));
    EXPECT_TRUE (loopUntil ([&] { return (bool) nothingTicks (processor); })) << nothingTicks (processor).message();

    processor.setEditorOnScreen (true);
    EXPECT_TRUE (ProcessorTestAccess::treeTimerRunning (processor)) << "back on screen, the tree's timer rests on";
    processor.getUndoManager().undo();
    EXPECT_FLOAT_EQ (parameter.getValue(), before);
}

INSTANTIATE_TEST_SUITE_P (Threads, ProcessorTimerChanges,
                          ::testing::Values (ChangeCase { "MessageThread", false, false },
                                             ChangeCase { "MessageThreadThenEditor", false, true },
                                             ChangeCase { "HostThreadThenEditor", true, true }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
