#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <vector>

namespace temolan
{
/** Plays a file's reader through a read-ahead that a background thread fills, without a lock
    between the two.

    JUCE's BufferingAudioSource decodes while it holds the lock its audio callback takes, so
    a slow or stuck decode stalls the audio thread, and removing it waits for the decode. Here
    the reader thread hands finished chunks over through a lock-free queue: what it has not
    delivered plays as silence, and the position stands still until it arrives (except past
    the end of a file that does not loop, where silence moves on so that playback ends).

    Threads: the message thread seeks, sets looping and retires the source; the audio thread
    calls getNextAudioBlock; the reader thread fills the queue in its time slices. */
class ReadAheadSource : public juce::PositionableAudioSource, private juce::TimeSliceClient
{
public:
    static constexpr int chunkSamples = 2048;

    /** Starts reading the first readAheadSamples (rounded up to whole chunks) of up to two
        channels of the reader on the thread. */
    ReadAheadSource (std::unique_ptr<juce::AudioFormatReader> reader, int numChannels, int readAheadSamples,
                     juce::TimeSliceThread& thread);

    /** Only once the reader thread has let go (retire, then hasLetGo), or once it stopped. */
    ~ReadAheadSource() override;

    /** Message thread: asks the reader thread to drop this source after the slice in progress.
        The call returns at once, also while a decode is stuck. */
    void retire();
    bool hasLetGo() const noexcept { return letGo.load(); }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    /** The file's length, or where its sound ran out once the reader found it shorter than
        its header said (a cut or damaged file): playback ends or loops there. */
    juce::int64 getTotalLength() const override { return length.load(); }
    bool isLooping() const override { return looping.load(); }
    void setLooping (bool shouldLoop) override;

    int getNumChannels() const noexcept { return numChannels; }

private:
    struct Chunk
    {
        juce::int64 filePosition = 0;
        juce::uint32 seekGeneration = 0;
        int numSamples = 0;
    };

    // A seek is one atomic word: its generation above the position, so that both threads
    // see the two together.
    static constexpr int positionBits = 48;
    static constexpr juce::uint64 positionMask = (juce::uint64 (1) << positionBits) - 1;
    static juce::uint64 pack (juce::uint32 generation, juce::int64 position) noexcept;
    static juce::uint32 generationOf (juce::uint64 word) noexcept { return (juce::uint32) (word >> positionBits); }
    static juce::int64 positionOf (juce::uint64 word) noexcept { return (juce::int64) (word & positionMask); }

    int useTimeSlice() override;
    void popChunk() noexcept;

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::TimeSliceThread& thread;
    const int numChannels;
    std::atomic<juce::int64> length;

    juce::AbstractFifo queue;
    std::vector<Chunk> chunks;
    // Plain sample memory, numChannels runs of the whole queue: the reader thread writes a
    // chunk while the audio thread reads another, and a juce::AudioBuffer would share its
    // "is clear" flag between the two.
    std::vector<float> chunkAudio;
    const int nothingToReadWaitMs;

    float* chunkChannel (int channel, int slot) noexcept;

    std::atomic<juce::uint64> seekRequest { 0 };
    std::atomic<juce::uint64> playedPosition { 0 }; // generation and position the audio thread reached
    std::atomic<bool> looping { false }, retireRequested { false }, letGo { false };

    // Reader thread only.
    juce::uint32 readerGeneration = 0;
    juce::int64 readPosition = 0;

    // Audio thread only.
    juce::uint32 audioGeneration = 0;
    juce::int64 audioPosition = 0;
    int offsetInChunk = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadAheadSource)
};
} // namespace temolan
