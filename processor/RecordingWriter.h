#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

namespace temolan
{
/** Hands audio blocks from the audio thread to an AudioFormatWriter that runs on a
    background thread, through a fixed FIFO.

    Unlike JUCE's ThreadedWriter it never wakes the background thread from the audio thread
    (that takes a mutex): the writer thread comes back every few milliseconds and drains what
    has arrived. It also keeps the result of every write, so a file that could not be
    written completely is reported as such. */
class RecordingWriter : private juce::TimeSliceClient
{
public:
    /** Brings the file on disk up to date; called on the writer thread with the format writer
        and the samples per channel handed to it so far. Returns false when that failed. */
    using Checkpoint = std::function<bool (juce::AudioFormatWriter&, juce::int64)>;

    /** How often the checkpoint runs while new audio arrives: a take cut off at any moment
        keeps all but at most about this much of its end. */
    static constexpr int checkpointIntervalMs = 500;

    /** Takes over the writer. fifoSamples is the number of samples per channel that the FIFO
        holds in full. */
    RecordingWriter (std::unique_ptr<juce::AudioFormatWriter> writer, juce::TimeSliceThread& thread,
                     int fifoSamples, Checkpoint checkpoint = {});

    /** Stops taking time slices, writes out what is still queued and completes the file. */
    ~RecordingWriter() override;

    /** Audio thread: copies the block into the FIFO, or takes nothing and returns false when
        the FIFO lacks room for all of it. Expects as many channel pointers as the writer has
        channels. */
    bool write (const float* const* channels, int numSamples) noexcept;

    /** True once the format writer refused a block. */
    bool hasFailed() const noexcept { return failed.load(); }

private:
    int useTimeSlice() override;
    void drain();
    void checkpointWhenDue();

    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> buffer;
    juce::TimeSliceThread& thread;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    Checkpoint checkpoint;
    juce::int64 samplesToWriter = 0, samplesAtCheckpoint = 0;
    juce::uint32 lastCheckpointMs = 0;
    std::atomic<bool> failed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingWriter)
};
} // namespace temolan
