/*
 * Exercises FilePlayer, which loads an audio file, reads it ahead on a background reader thread
 * and renders it into audio blocks. The fixture writes test files into a temporary folder and
 * renders block by block as the audio thread would. Calls that wait for the audio thread run on a
 * second thread while the test thread renders. The tests cover load errors, channel mapping,
 * resampling, seeking, play, pause, stop and looping, truncated and damaged files, and a custom
 * format whose decoder blocks until it is released. Timing matters throughout: sound arrives only
 * once the reader has filled its read-ahead, so tests sleep or poll before checking levels.
 */
#include "AudioFileTestSupport.h"
#include "support/Signals.h"
#include "support/TempFolder.h"

#include "processor/FilePlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace temolan::test
{
namespace
{
// Every render goes through one block buffer of this size; longer requests are cut into pieces of
// it.
constexpr int blockSize = 512;

struct FilePlayerTest : ::testing::Test
{
    TempFolder temp;
    FilePlayer player;
    // Always two channels, even when rendering mono; render passes the channel count to
    // renderNextBlock separately.
    juce::AudioBuffer<float> block { 2, blockSize };

    juce::File makeFile (const juce::String& name, double rate, const Channels& channels)
    {
        auto file = temp.getFolder().getChildFile (name);
        writeAudioFile (file, rate, channels);
        return file;
    }

    juce::File makeSineFile (const juce::String& name, double rate, double seconds, int numChannels = 2)
    {
        // The sample count is rounded, so 44100 Hz for 2.0 s gives 88200 samples.
        const int length = (int) std::lround (rate * seconds);
        Channels channels;
        for (int c = 0; c < numChannels; ++c)
            channels.push_back (makeSine (1000.0, rate, length, 0.5f));
        return makeFile (name, rate, channels);
    }

    // Pausing, stopping and loading wait for the audio thread to take note, so the action
    // runs on a second thread while this one plays the part of the audio thread.
    template <typename Action>
    void whileRendering (Action&& action)
    {
        std::atomic<bool> done { false };
        // The lambda captures done and the action by reference; both outlive the thread because
        // join comes before this function returns.
        std::thread messageThread ([&] { action(); done = true; });
        // Keeps rendering until the action finishes; without it, a call that waits for the audio
        // thread would never return.
        while (! done)
        {
            render (blockSize);
            std::this_thread::yield();
        }
        // Still needed after done turns true, because destroying a joinable std::thread terminates
        // the program.
        messageThread.join();
    }

    // The reader thread fills its read-ahead in the background; a small file is in long before this.
    static void letReaderCatchUp() { juce::Thread::sleep (150); }

    // Plays blocks until the file's sound arrives (a busy machine may start the reader late),
    // then gives the reader time to fill the rest of its read-ahead.
    bool waitForSound()
    {
        // Up to 400 tries with 5 ms sleeps, about two seconds plus render time, before giving up
        // with false.
        for (int attempt = 0; attempt < 400; ++attempt)
        {
            if (render (blockSize).getMagnitude (0, blockSize) > 1.0e-4f)
            {
                letReaderCatchUp();
                return true;
            }
            juce::Thread::sleep (5);
        }
        return false;
    }

    // Renders the given number of samples in blocks and returns them.
    juce::AudioBuffer<float> render (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> out (numChannels, numSamples);
        for (int offset = 0; offset < numSamples; offset += blockSize)
        {
            // The last piece may be shorter: 9600 samples are rendered as 18 blocks of 512 and one
            // of 384.
            const int n = juce::jmin (blockSize, numSamples - offset);
            for (int c = 0; c < block.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.25f, blockSize); // stands for live input
            // Only the first numChannels channels and the first n samples are rendered, and the
            // copy takes exactly that part.
            player.renderNextBlock (block, numChannels, n);
            for (int c = 0; c < numChannels; ++c)
                out.copyFrom (c, offset, block, c, 0, n);
        }
        return out;
    }
};

// A decoder that stops in the middle of a read until it is let go, as one can on a damaged file.
struct StuckDecode
{
    // entered tells the test that the reader is inside a read, and release lets it leave; the 10 s
    // wait in readSamples caps the stall even if release is never signalled.
    juce::WaitableEvent entered, release;
    // Once false, reads return at once, so later reads by the reader thread do not stall again.
    std::atomic<bool> blocking { true };
};

class StuckReader : public juce::AudioFormatReader
{
public:
    // Claims one second of 32-bit float stereo at 48 kHz whatever the stream holds, so any file
    // opened with this format looks playable.
    StuckReader (juce::InputStream* in, StuckDecode& d) : juce::AudioFormatReader (in, "Stuck file"), decode (d)
    {
        sampleRate = 48000.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = 2;
        lengthInSamples = 48000;
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64,
                      int numSamples) override
    {
        if (decode.blocking.load())
        {
            decode.entered.signal();
            decode.release.wait (10000);
        }
        // Fills every non-null channel with a constant 0.5, starting at the requested offset so
        // that partial reads land where the caller asked.
        for (int c = 0; c < numDestChannels; ++c)
            if (destSamples[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer, numSamples, 0.5f);
        return true;
    }

    StuckDecode& decode;
};

class StuckFormat : public juce::AudioFormat
{
public:
    explicit StuckFormat (StuckDecode& d) : juce::AudioFormat ("Stuck file", ".stuck"), decode (d) {}

    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    // Always returns a reader, whatever the content, so loadFile accepts any bytes in a file this
    // format is chosen for.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override { return new StuckReader (in, decode); }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    StuckDecode& decode;
};

// Builds the list that the error text ends with: the format manager's wildcard with each semicolon
// replaced by two spaces, so "*.wav;*.aiff" becomes "*.wav  *.aiff".
juce::String supportedList (FilePlayer& player)
{
    return player.getFormatManager().getWildcardForAllFormats().replace (";", "  ");
}
} // namespace

TEST_F (FilePlayerTest, MissingEmptyAndFolderPathsAreNotFound)
{
    // A default File with an empty path, a file that does not exist, and a folder; all three must
    // give the same not-found message with the full path.
    const juce::File cases[] = { juce::File(), temp.getFolder().getChildFile ("missing.wav"), temp.getFolder() };

    for (const auto& file : cases)
    {
        juce::String error;
        EXPECT_FALSE (player.loadFile (file, &error));
        EXPECT_EQ (error, "File not found: " + file.getFullPathName());
        EXPECT_FALSE (player.hasFile());
    }

    // A null error pointer is allowed; the load still fails.
    EXPECT_FALSE (player.loadFile (juce::File(), nullptr));
}

TEST_F (FilePlayerTest, UnreadableFilesAreNamedAndTheCurrentFileKeepsPlaying)
{
    const auto good = makeSineFile ("good.wav", 48000.0, 1.0);
    // Loaded and playing first, so each failed load below can be shown to leave the current file
    // playing.
    player.prepareToPlay (blockSize, 48000.0);
    ASSERT_TRUE (player.loadFile (good, nullptr));
    player.play();

    // A header claiming a rate of 0 Hz: a well-formed WAV "fmt " chunk with nothing playable in it.
    juce::MemoryOutputStream zeroRate;
    zeroRate.write ("RIFF", 4); zeroRate.writeInt (36); zeroRate.write ("WAVEfmt ", 8);
    zeroRate.writeInt (16); zeroRate.writeShort (1); zeroRate.writeShort (2); zeroRate.writeInt (0);
    zeroRate.writeInt (0); zeroRate.writeShort (4); zeroRate.writeShort (16); zeroRate.write ("data", 4); zeroRate.writeInt (0);

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "text.wav", juce::MemoryBlock ("just some text, not audio at all", 32) },
        { "corrupt.flac", juce::MemoryBlock ("fLaC\0\0\0\x22garbage-garbage-garbage-garbage", 40) },
        { "corrupt.opus", juce::MemoryBlock ("OggS\0\x02 definitely not an opus stream", 36) },
        { "notes.txt", juce::MemoryBlock ("hello", 5) },
        { "zero-rate.wav", zeroRate.getMemoryBlock() },
    };

    // The empty file is made separately and goes first in the list of files to try.
    ASSERT_TRUE (temp.getFolder().getChildFile ("empty.wav").create());
    std::vector<std::pair<juce::String, juce::File>> files { { "empty.wav", temp.getFolder().getChildFile ("empty.wav") } };

    for (const auto& c : cases)
    {
        const auto file = temp.getFolder().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        files.push_back ({ c.name, file });
    }

    for (const auto& [name, file] : files)
    {

        juce::String error;
        EXPECT_FALSE (player.loadFile (file, &error)) << name;
        // Unlike the not-found message, this one quotes the name alone, not the full path, and
        // ends with the supported list.
        EXPECT_EQ (error, "\"" + name + "\" is not a supported audio file.\nSupported: " + supportedList (player));
        EXPECT_EQ (player.getFile(), good);
        EXPECT_TRUE (player.isPlaying());
    }
}

TEST_F (FilePlayerTest, SupportedListNamesEveryFormatSeparatedByTwoBlanks)
{
    const auto list = supportedList (player);
    for (auto pattern : { "*.wav", "*.aiff", "*.flac", "*.ogg", "*.opus", "*.mp3" })
        EXPECT_TRUE (list.contains (pattern)) << pattern;
    EXPECT_FALSE (list.contains (";"));
    // Two blanks right after *.wav also show that *.wav is not the last pattern.
    EXPECT_TRUE (list.contains ("*.wav  "));
}

TEST_F (FilePlayerTest, BeforePrepareEveryBlockIsSilenceButLoadingAndSeekingWork)
{
    // Length and position come from the file, so they work before prepareToPlay; only rendering
    // needs a prepared player.
    ASSERT_TRUE (player.loadFile (makeSineFile ("a.wav", 48000.0, 2.0), nullptr));
    EXPECT_NEAR (player.getLengthInSeconds(), 2.0, 1.0e-9);
    player.setPosition (1.5);
    EXPECT_NEAR (player.getPositionInSeconds(), 1.5, 1.0e-3);

    player.play();
    letReaderCatchUp();
    const auto out = render (4096);
    // Exactly zero, even though the block was filled with 0.25 before each render.
    EXPECT_EQ (out.getMagnitude (0, 4096), 0.0f);
}

TEST_F (FilePlayerTest, WithoutAFileTheBlockIsSilenceAndPlayDoesNothing)
{
    player.prepareToPlay (blockSize, 48000.0);
    player.play();
    // Play without a file leaves the player stopped.
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getLengthInSeconds(), 0.0);
    const auto out = render (2048);
    EXPECT_EQ (out.getMagnitude (0, 2048), 0.0f);
}

TEST_F (FilePlayerTest, ChannelLayoutsReachTheTwoOutputChannels)
{
    // Each file channel holds its own constant level, so the rendered channels show where each went.
    struct Case { int fileChannels; float expectedLeft, expectedRight; };
    // File channel k holds 0.1 × (k + 1): mono reaches both outputs, stereo gives 0.1 left and 0.2
    // right, and of six channels only the first two arrive.
    const Case cases[] = { { 1, 0.1f, 0.1f }, { 2, 0.1f, 0.2f }, { 6, 0.1f, 0.2f } };

    player.prepareToPlay (blockSize, 48000.0);

    for (const auto& c : cases)
    {
        Channels channels;
        for (int ch = 0; ch < c.fileChannels; ++ch)
            channels.push_back (std::vector<float> (48000, 0.1f * (float) (ch + 1)));
        const auto file = makeFile ("layout" + juce::String (c.fileChannels) + ".wav", 48000.0, channels);

        bool loaded = false;
        whileRendering ([&] { loaded = player.loadFile (file, nullptr); });
        ASSERT_TRUE (loaded);
        player.play();
        ASSERT_TRUE (waitForSound());
        const auto out = render (8192);

        // Sample 8000 lies well after the start of the rendered stretch, where the level is
        // steady.
        const int i = 8000;
        EXPECT_NEAR (out.getSample (0, i), c.expectedLeft, 1.0e-4f) << c.fileChannels;
        EXPECT_NEAR (out.getSample (1, i), c.expectedRight, 1.0e-4f) << c.fileChannels;
    }
}

TEST_F (FilePlayerTest, MonoOutputTakesTheFirstChannelOnly)
{
    player.prepareToPlay (blockSize, 48000.0);
    // Left +0.3 and right -0.3, so the mono output shows which channel it took, and a sum of the
    // two would read 0.
    ASSERT_TRUE (player.loadFile (makeFile ("st.wav", 48000.0, { std::vector<float> (48000, 0.3f), std::vector<float> (48000, -0.3f) }), nullptr));
    player.play();
    ASSERT_TRUE (waitForSound());
    juce::AudioBuffer<float> one (1, blockSize);
    // Eight blocks, so the last one read lies within the file's sound.
    for (int k = 0; k < 8; ++k)
        player.renderNextBlock (one, 1, blockSize);
    EXPECT_NEAR (one.getSample (0, blockSize - 1), 0.3f, 1.0e-4f);
}

TEST_F (FilePlayerTest, FilesAreResampledToTheDeviceRate)
{
    // A 1 kHz tone at 44.1 kHz must still be 1 kHz at a 48 kHz device, and time must keep pace.
    player.prepareToPlay (blockSize, 48000.0);
    ASSERT_TRUE (player.loadFile (makeSineFile ("44k.wav", 44100.0, 2.0), nullptr));
    player.play();
    ASSERT_TRUE (waitForSound());

    // Less than the read-ahead, so rendering faster than real time never outruns the reader.
    const int length = 24000;
    const double startPosition = player.getPositionInSeconds();
    const auto out = render (length);
    // 24000 samples at 48 kHz is 0.5 s; the position, in file seconds, must advance by the same
    // 0.5 s, within 2 ms, even though the file is at 44.1 kHz.
    EXPECT_NEAR (player.getPositionInSeconds() - startPosition, length / 48000.0, 0.002);

    int crossings = 0;
    for (int i = 1; i < length; ++i)
        if ((out.getSample (0, i - 1) < 0.0f) != (out.getSample (0, i) < 0.0f))
            ++crossings;
    // A sine crosses zero twice per cycle, so crossings divided by twice the rendered time gives
    // its frequency. 1000 crossings in 0.5 s reads as 1000 Hz; played at the file's rate without
    // conversion, the tone would read about 1088 Hz.
    EXPECT_NEAR (crossings / (2.0 * length / 48000.0), 1000.0, 5.0);
}

TEST_F (FilePlayerTest, SeekIsClampedToTheFile)
{
    ASSERT_TRUE (player.loadFile (makeSineFile ("a.wav", 48000.0, 1.0), nullptr));

    struct Case { double requested, expected; };
    // NaN maps to the start, a time beyond the end to the one-second length, and a negative time
    // to zero.
    const Case cases[] = { { 0.5, 0.5 }, { 5.0, 1.0 }, { -3.0, 0.0 }, { std::nan (""), 0.0 } };

    for (const auto& c : cases)
    {
        player.setLooping (false);
        player.setPosition (c.requested);
        EXPECT_NEAR (player.getPositionInSeconds(), c.expected, 1.0e-3) << c.requested;
    }
}

TEST_F (FilePlayerTest, PlayRewindsOnlyANonLoopingFileAtItsEnd)
{
    ASSERT_TRUE (player.loadFile (makeSineFile ("a.wav", 48000.0, 1.0), nullptr));
    player.prepareToPlay (blockSize, 48000.0);

    struct Case { bool looping; double position; double expectedAfterPlay; };
    // A non-looping file within 0.01 s of its end rewinds on play; 0.98 is 0.02 s away and stays
    // where it is. Looping files never rewind.
    const Case cases[] = {
        { false, 1.0, 0.0 },    // at the end
        { false, 0.995, 0.0 },  // within 0.01 s of the end
        { false, 0.98, 0.98 },
        { false, 0.3, 0.3 },
        { true, 0.995, 0.995 },
        { true, 0.3, 0.3 },
    };

    for (const auto& c : cases)
    {
        // Stops the previous case's playback before the position is set; pause waits for the audio
        // thread, so it runs while this thread renders.
        whileRendering ([&] { player.pause(); });
        player.setLooping (c.looping);
        player.setPosition (c.position);
        player.play();
        EXPECT_TRUE (player.isPlaying());
        EXPECT_NEAR (player.getPositionInSeconds(), c.expectedAfterPlay, 1.0e-3) << c.looping << " " << c.position;
    }
}

TEST_F (FilePlayerTest, ANonLoopingFileStopsAtItsEndAndPlayStartsItAgain)
{
    player.prepareToPlay (blockSize, 48000.0);
    player.setLooping (false);
    ASSERT_TRUE (player.loadFile (makeSineFile ("short.wav", 48000.0, 0.1), nullptr));
    letReaderCatchUp();
    player.play();
    // Half a second of rendering runs well past the 0.1 s file, so the player must have stopped by
    // itself.
    render (48000 / 2);
    EXPECT_FALSE (player.isPlaying());

    player.play();
    EXPECT_TRUE (player.isPlaying());
    // Play after the end rewinds to the start, as in the case table above.
    EXPECT_LT (player.getPositionInSeconds(), 0.02);
}

TEST_F (FilePlayerTest, ALoopingFileKeepsPlaying)
{
    player.prepareToPlay (blockSize, 48000.0);
    ASSERT_TRUE (player.loadFile (makeSineFile ("short.wav", 48000.0, 0.1), nullptr));
    // Looping is on by default in a fresh player.
    ASSERT_TRUE (player.isLooping());
    letReaderCatchUp();
    player.play();
    const auto out = render (48000 / 2);
    EXPECT_TRUE (player.isPlaying());
    // The last 2400 samples (50 ms) of the half second, long after the 0.1 s file first ended,
    // still hold the 0.5 sine.
    EXPECT_GT (out.getMagnitude (0, 48000 / 2 - 2400, 2400), 0.4f);
}

TEST_F (FilePlayerTest, PauseKeepsThePositionAndStopReturnsToTheStart)
{
    player.prepareToPlay (blockSize, 48000.0);
    ASSERT_TRUE (player.loadFile (makeSineFile ("a.wav", 48000.0, 1.0), nullptr));
    player.setPosition (0.4);
    player.play();
    whileRendering ([&] { player.pause(); });
    EXPECT_FALSE (player.isPlaying());
    const double pausedAt = player.getPositionInSeconds();
    // At least 0.4, because playback may have advanced while the pause was being rendered.
    EXPECT_GE (pausedAt, 0.4);
    render (4096);
    // Rendering while paused leaves the position exactly where it was.
    EXPECT_EQ (player.getPositionInSeconds(), pausedAt);

    player.play();
    whileRendering ([&] { player.stop(); });
    EXPECT_FALSE (player.isPlaying());
    EXPECT_NEAR (player.getPositionInSeconds(), 0.0, 1.0e-9);
}

TEST_F (FilePlayerTest, LoadingASecondFileWhilePlayingLeavesItStoppedAtTheStart)
{
    player.prepareToPlay (blockSize, 48000.0);
    player.setLooping (false);
    ASSERT_TRUE (player.loadFile (makeSineFile ("first.wav", 48000.0, 1.0), nullptr));
    letReaderCatchUp();
    player.play();
    render (4096);

    // A mono FLAC of 0.1 s, so the checks below also show that the new format, length and channel
    // count took over.
    const auto second = makeSineFile ("second.flac", 48000.0, 0.1, 1);
    bool loaded = false;
    whileRendering ([&] { loaded = player.loadFile (second, nullptr); });
    ASSERT_TRUE (loaded);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPositionInSeconds(), 0.0);
    EXPECT_EQ (player.getFile(), second);
    // The setLooping (false) from before the first load still applies to the second file.
    EXPECT_FALSE (player.isLooping());
    EXPECT_NEAR (player.getLengthInSeconds(), 0.1, 1.0e-9);

    // The looping choice carried over: the short file ends and stops by itself.
    letReaderCatchUp();
    player.play();
    const auto out = render (9600);
    EXPECT_FALSE (player.isPlaying());
    // The first 4800 samples (0.1 s) sound; samples 7200 to 9600 lie beyond the file's 4800
    // samples and must be silent.
    EXPECT_GT (out.getMagnitude (0, 0, 4800), 0.4f);
    EXPECT_EQ (out.getMagnitude (0, 7200, 2400), 0.0f);
}

TEST_F (FilePlayerTest, AZeroLengthFileLoadsAndPlaysSilence)
{
    player.prepareToPlay (blockSize, 48000.0);

    for (bool looping : { true, false })
    {
        player.setLooping (looping);
        // A single channel with no samples, so the length is 0.
        ASSERT_TRUE (player.loadFile (makeFile ("nothing.wav", 48000.0, { std::vector<float>() }), nullptr));
        EXPECT_EQ (player.getLengthInSeconds(), 0.0);
        // Seeking past the end of an empty file, playing, and switching looping must neither make
        // sound nor hang.
        player.setPosition (1.0);
        player.play();
        const auto out = render (2048);
        EXPECT_EQ (out.getMagnitude (0, 2048), 0.0f);
        player.setLooping (! looping);
        render (2048);
        whileRendering ([&] { player.stop(); });
    }
}

TEST_F (FilePlayerTest, ATruncatedFilePlaysWhatItHolds)
{
    player.prepareToPlay (blockSize, 48000.0);

    for (auto name : { "cut.wav", "cut.flac", "cut.ogg", "cut.opus" })
    {
        const auto file = makeSineFile (name, 48000.0, 1.0);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Keeps half the bytes, cutting each format in the middle of its stream.
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() / 2));

        juce::String error;
        bool loaded = false;
        whileRendering ([&] { loaded = player.loadFile (file, &error); });
        // A format that refuses the cut file must fail with the usual message. One that opens it
        // must render only finite samples over ten renders of 0.2 s.
        if (! loaded)
        {
            EXPECT_TRUE (error.startsWith ("\"" + juce::String (name) + "\" is not a supported audio file.")) << error;
            continue;
        }

        letReaderCatchUp();
        player.play();
        juce::AudioBuffer<float> out;
        for (int i = 0; i < 10; ++i)
        {
            out = render (9600);
            EXPECT_TRUE (allFinite (out)) << name;
        }
    }
}

TEST_F (FilePlayerTest, AFileThatEndsBeforeItsHeaderSaysStopsOrLoopsWhereItsSoundEnds)
{
    player.prepareToPlay (blockSize, 48000.0);

    for (auto name : { "cut.flac", "cut.mp3" })
        for (bool loop : { false, true })
        {
            // A second of sound whose file was cut in half: the header still says one second.
            const auto file = makeSineFile (name, 48000.0, 1.0);
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() / 2));

            bool loaded = false;
            whileRendering ([&] { loaded = player.loadFile (file, nullptr); });
            ASSERT_TRUE (loaded) << name;
            // The header's second, until the reader thread reaches the cut; a slow build (the
            // sanitizers) may already have learnt the shorter length while loading.
            const double lengthAtLoad = player.getLengthInSeconds();
            // Either the header's second within 0.05 s, or already below 0.7 s if the reader
            // reached the cut during the load.
            EXPECT_TRUE (std::abs (lengthAtLoad - 1.0) < 0.05 || lengthAtLoad < 0.7) << name << ": " << lengthAtLoad;
            player.setLooping (loop);
            player.play();
            ASSERT_TRUE (waitForSound()) << name;

            // Two stated lengths of playing, in blocks at twice real time: faster starves the
            // reader on a loaded machine, and its gaps would read as the player's.
            int longestSilence = 0, silence = 0, soundingBlocks = 0;
            // 96000 / 512 rounds down to 187 blocks, about two seconds of audio.
            for (int b = 0; b < 2 * 48000 / blockSize; ++b)
            {
                const bool sounds = render (blockSize).getMagnitude (0, blockSize) > 0.1f;
                soundingBlocks += sounds ? 1 : 0;
                // silence counts the samples since the last sounding block, so longestSilence is
                // the longest quiet run, in samples.
                silence = sounds ? 0 : silence + blockSize;
                longestSilence = juce::jmax (longestSilence, silence);
                juce::Thread::sleep (5);
            }

            // The player learnt where the sound ends and took it as the file's end.
            EXPECT_LT (player.getLengthInSeconds(), 0.7) << name;

            if (loop)
            {
                // No half second of silence in each round: it loops where the sound ends.
                EXPECT_LT (longestSilence, 4800) << name;
                // More than 80 % of the 187 blocks, in integer arithmetic more than 149.
                EXPECT_GT (soundingBlocks, 2 * 48000 / blockSize * 8 / 10) << name;
            }
            else
            {
                EXPECT_FALSE (player.isPlaying()) << name;
                EXPECT_NEAR (player.getPositionInSeconds(), player.getLengthInSeconds(), 0.05) << name;
            }
        }
}

TEST_F (FilePlayerTest, EveryFormatPlays)
{
    player.prepareToPlay (blockSize, 48000.0);

    for (auto name : { "tone.wav", "tone.aiff", "tone.flac", "tone.ogg", "tone.opus", "tone.mp3" })
    {
        const auto file = makeSineFile (name, 48000.0, 1.0);
        juce::String error;
        bool loaded = false;
        whileRendering ([&] { loaded = player.loadFile (file, &error); });
        ASSERT_TRUE (loaded) << name << ": " << error;
        EXPECT_NEAR (player.getLengthInSeconds(), 1.0, 1.0e-3) << name;
        player.play();
        ASSERT_TRUE (waitForSound()) << name;
        const auto out = render (9600);
        // Samples 4800 to 9600 of the 0.5-amplitude sine; the slack of 0.05 leaves room for lossy
        // formats.
        EXPECT_NEAR (out.getMagnitude (0, 4800, 4800), 0.5f, 0.05f) << name;
    }
}

TEST_F (FilePlayerTest, AStuckDecodeNeitherStallsTheAudioNorTheNextLoad)
{
    // Outlives the player, whose reader thread may still be inside the decode at the end.
    static StuckDecode decode;
    // The format manager takes ownership of the new format; false registers it without making it
    // the default.
    player.getFormatManager().registerFormat (new StuckFormat (decode), false);
    player.prepareToPlay (blockSize, 48000.0);

    const auto damaged = temp.getFolder().getChildFile ("damaged.stuck");
    // The content does not matter because StuckFormat reads any bytes; the .stuck extension is
    // what the format is registered for.
    ASSERT_TRUE (damaged.replaceWithText (juce::String::repeatedString ("x", 1000)));
    ASSERT_TRUE (player.loadFile (damaged, nullptr));
    player.play();
    // Waits until the reader thread is blocked inside readSamples before testing what happens in
    // the meantime.
    ASSERT_TRUE (decode.entered.wait (5000));

    // What the reader has not delivered plays as silence, and the position waits for it.
    finishOrAbort ("playing during a stuck decode", [&]
    {
        // A quarter second of rendering must come back as silence instead of waiting on the
        // blocked reader.
        EXPECT_EQ (render (12000).getMagnitude (0, 12000), 0.0f);
    });
    EXPECT_TRUE (player.isPlaying());
    // The position stays at 0 because no samples were delivered.
    EXPECT_EQ (player.getPositionInSeconds(), 0.0);

    const auto next = makeSineFile ("next.wav", 48000.0, 1.0);
    finishOrAbort ("loading during a stuck decode", [&]
    {
        bool loaded = false;
        whileRendering ([&] { loaded = player.loadFile (next, nullptr); });
        EXPECT_TRUE (loaded);
    });
    EXPECT_EQ (player.getFile(), next);

    // Once the decode comes back, the reader thread drops the old file and reads the new one.
    decode.blocking = false;
    decode.release.signal();
    player.play();
    ASSERT_TRUE (waitForSound());
    EXPECT_NEAR (render (4800).getMagnitude (0, 4800), 0.5f, 0.01f);
}

TEST_F (FilePlayerTest, AfterASeekTheSoundContinuesFromThereWithoutAGapAndLoopsBackToTheStart)
{
    // Each sample tells where in the file it comes from. Float WAV keeps the ramp exact.
    const int length = 48000;
    std::vector<float> ramp ((size_t) length);
    for (int i = 0; i < length; ++i)
        ramp[(size_t) i] = (float) (i + 1) / (float) length;
    const auto file = temp.getFolder().getChildFile ("ramp.wav");
    writeAudioFile (file, 48000.0, { ramp }, 32);

    player.prepareToPlay (blockSize, 48000.0);
    ASSERT_TRUE (player.loadFile (file, nullptr));
    // 0.75 s is sample 36000, the first one expected.
    player.setPosition (0.75);
    player.play();

    // This thread asks for blocks faster than real time, so the reader falls behind at times:
    // that is silence, after which the file goes on where it stood.
    std::vector<float> heard;
    // Stops after 24000 nonzero samples or 2000 blocks, whichever comes first.
    for (int attempt = 0; attempt < 2000 && heard.size() < 24000; ++attempt)
    {
        const auto out = render (blockSize, 1);
        for (int i = 0; i < blockSize; ++i)
            if (out.getSample (0, i) != 0.0f)
                heard.push_back (out.getSample (0, i));
        juce::Thread::sleep (1);
    }

    ASSERT_GE (heard.size(), (size_t) 24000);
    EXPECT_EQ (heard[0], ramp[36000]);
    // A quarter of a second to the end, then the start again: every sample in its place.
    for (size_t i = 1; i < heard.size(); ++i)
        ASSERT_EQ (heard[i], ramp[(36000 + i) % (size_t) length]) << i;
}
} // namespace temolan::test
