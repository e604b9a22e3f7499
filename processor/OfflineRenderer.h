#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "processor/ExportJob.h"

#include <atomic>
#include <functional>
#include <memory>

namespace temolan
{
class TemolanAudioProcessor;

/** Renders an audio file through a private processor, set to a given plug-in state, into a
    24-bit stereo WAV file at the source's rate, on its own thread and faster than real time.

    The file is written to a temporary file beside the target, created new under a name with
    a random part, and renamed over the target only when it is complete, so a failed or
    cancelled export never damages an existing file and removes no file but its own. A
    target that is a symbolic link stays one: the file it points to is replaced. A target
    that is the source itself is refused. Cancelling is the thread's exit request
    (signalThreadShouldExit). */
class OfflineRenderer : public juce::Thread
{
public:
    using Callback = std::function<void (bool ok, const juce::String& message)>;
    using CancelTest = std::function<bool()>;

    static constexpr int blockSize = 512;

    OfflineRenderer();
    ~OfflineRenderer() override;

    /** Starts an export; false (and the callback is never called) while one runs. The
        callback is posted to the message thread when the export ends. */
    bool start (const ExportJob& job, Callback onFinished);

    void run() override;

    /** The export itself, on the calling thread. progress and cancel may be null/empty. */
    static bool render (const ExportJob& job, TemolanAudioProcessor& processor,
                        juce::AudioFormatManager& formatManager, std::atomic<float>* progress,
                        const CancelTest& shouldCancel, juce::String& message);

    /** Whether the target's name is longer than its folder's file system takes. */
    static bool isNameTooLong (const juce::File& target);

    /** How far the export is, 0 to 1; any thread. */
    float getProgress() const noexcept { return progress.load(); }

private:
    ExportJob job;
    Callback onFinished;
    std::atomic<float> progress { 0.0f };
    juce::AudioFormatManager formatManager;
    std::unique_ptr<TemolanAudioProcessor> processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineRenderer)
};
} // namespace temolan
