#pragma once

#include "processor/AudioFileFormats.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

namespace temolan::test
{
using Channels = std::vector<std::vector<float>>;

/** Writes the channels to a new file with JUCE's writer for the file's extension (".wav",
    ".aiff", ".flac", ".ogg"), for ".opus" with libopus at 48 kHz, for ".mp3" with the lame
    encoder at a constant bit rate. Fails the test on error. */
void writeAudioFile (const juce::File& file, double sampleRate, const Channels& channels, int bitsPerSample = 24);

/** Encodes the channels (16 bits) into an MP3 file with the lame program, at 192 kbit/s or,
    with variableBitRate, at lame's VBR quality 2. */
void writeMp3File (const juce::File& file, double sampleRate, const Channels& channels, bool variableBitRate);

/** A file's contents as every reader of the product sees it. */
struct AudioFileContents
{
    bool readable = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    juce::String formatName;
    juce::AudioBuffer<float> samples;
};

AudioFileContents readAudioFile (const juce::File& file);

/** Limits the size of every file this process writes, as a full disk would (writes past the
    limit fail). SIGXFSZ is ignored so that the failure comes back as an error. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes);
    ~ScopedFileSizeLimit();

private:
    rlimit saved {};
};

/** A file of tests/fixtures/untrusted in the source tree. */
juce::File untrustedFixture (const juce::String& name);

/** Runs the action on a thread of its own and waits for it. Where a fault once made the
    action hang for ever, one that does not come back in ten seconds ends the program with a
    message instead of leaving the suite waiting for its time-out. */
template <typename Action>
void finishOrAbort (const juce::String& what, Action&& action)
{
    auto done = std::async (std::launch::async, std::forward<Action> (action));

    if (done.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        std::fprintf (stderr, "%s did not finish\n", what.toRawUTF8());
        std::_Exit (1);
    }
    done.get();
}

/** A temporary folder and a format manager holding the product's formats. */
struct AudioFormatsFixture : ::testing::Test
{
    TempFolder temp;
    juce::AudioFormatManager formats;

    AudioFormatsFixture() { registerAudioFileFormats (formats); }

    juce::File file (const juce::String& name) const { return temp.getFolder().getChildFile (name); }
};

} // namespace temolan::test
