#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "processor/ReadAheadSource.h"

#include <atomic>
#include <memory>
#include <vector>

namespace temolan
{
/** Plays an audio file into the standalone program in place of the live input.

    The message thread loads, starts, pauses and moves the file; the audio thread pulls the
    samples in renderNextBlock. A reader thread keeps a lock-free read-ahead filled, and the
    transport resamples the file to the device rate. The audio thread never waits for the
    reader, and loading a file never waits for a decode of the previous one. */
class FilePlayer
{
public:
    static constexpr int readAheadSamples = 32768;

    /** readAhead: how many samples the reader thread keeps decoded ahead of playback (tests
        that open many files use less). */
    explicit FilePlayer (int readAhead = readAheadSamples);
    ~FilePlayer();

    /** Loads a file, stopped at its start. On failure nothing changes (a playing file keeps
        playing) and error, when given, receives the message for the user. */
    bool loadFile (const juce::File& file, juce::String* error);

    void play();
    void pause();
    void stop();
    void setPosition (double seconds);
    void setLooping (bool shouldLoop);

    double getLengthInSeconds() const;
    double getPositionInSeconds() const;
    bool isPlaying() const;
    bool hasFile() const noexcept { return readerSource != nullptr; }
    juce::File getFile() const { return currentFile; }
    bool isLooping() const noexcept { return looping.load(); }
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate);
    void releaseResources();

    /** Audio thread: replaces the first numChannels channels of the block by the file. */
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

private:
    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread readerThread { "TEMOLAN file reader" };
    juce::AudioTransportSource transport;
    std::unique_ptr<ReadAheadSource> readerSource;
    juce::File currentFile;
    std::atomic<int> fileChannels { 0 };
    std::atomic<bool> looping { true };
    const int readAhead;
    bool prepared = false;

    // Replaced sources wait here until the reader thread has let go of them.
    std::vector<std::unique_ptr<ReadAheadSource>> retiredSources;

    void deleteReleasedSources();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePlayer)
};
} // namespace temolan
