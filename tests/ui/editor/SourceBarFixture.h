#pragma once

#include "AudioFileTestSupport.h"
#include "SourceBarTestAccess.h"
#include "support/Signals.h"
#include "../toolkit/WidgetTestSupport.h"

#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"
#include "ui/editor/ScopeHistory.h"
#include "ui/editor/SourceBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace temolan::test
{
/** A source bar of the standalone program on a processor that runs at 48 kHz, with its
    dialogs answered by the test: file requests and boxes are recorded, and the test
    answers them through the kept callbacks. */
struct SourceBarFixture : ::testing::Test
{
    // 1217 px leave an overview of 393 px when the microphone button is hidden (no shell).
    static constexpr int barWidth = 1217;
    static constexpr int barHeight = 46;
    static constexpr double rate = 48000.0;

    struct Box
    {
        juce::MessageBoxOptions options;
        SourceBar::BoxAnswer answer;
    };

    struct Request
    {
        SourceBar::FileRequest request;
        SourceBar::FileAnswer answer;
    };

    LookScope look;
    TemolanAudioProcessor processor { false };
    ScopeHistory scope;
    OfflineRenderer renderer;
    std::unique_ptr<SourceBar> bar;
    SourceBarTestAccess parts() { return SourceBarTestAccess (*bar); }
    std::vector<Box> boxes;
    std::vector<Request> requests;

    void SetUp() override
    {
        processor.createStandaloneSources();
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);
        makeBar();
    }

    void TearDown() override
    {
        if (renderer.isThreadRunning())
            renderer.stopThread (10000);
        bar.reset();
        pumpMessagesUntil ([] { return false; }, 20);
    }

    void makeBar()
    {
        bar = std::make_unique<SourceBar> (processor, scope, renderer);
        bar->chooseFile = [this] (const SourceBar::FileRequest& r, SourceBar::FileAnswer a) { requests.push_back ({ r, a }); };
        bar->showBox = [this] (const juce::MessageBoxOptions& o, SourceBar::BoxAnswer a) { boxes.push_back ({ o, a }); };
        bar->setBounds (0, 0, barWidth, barHeight);
    }

    juce::File folder() const { return look.home.getFolder(); }

    /** A mono WAV file of a sine at the given rate. */
    juce::File makeAudioFile (const juce::String& name, double seconds, double fileRate = rate)
    {
        const auto file = folder().getChildFile (name);
        writeAudioFile (file, fileRate, { makeSine (440.0, fileRate, (int) (seconds * fileRate), 0.5f) }, 16);
        return file;
    }

    void tickTimes (int n)
    {
        for (int i = 0; i < n; ++i)
            bar->tick();
    }

    bool waitForExport() { return pumpMessagesUntil ([this] { return ! renderer.isThreadRunning() && parts().message != "Exporting..."; }, 30000); }
};
} // namespace temolan::test
