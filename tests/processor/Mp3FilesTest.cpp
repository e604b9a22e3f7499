/*
 * Checks reading of MP3 files written by the test support at two sample rates, with one or two
 * channels, at constant and variable bit rates. The decoded length, rate and channel count must
 * match the source, and the sound must line up with the source to the sample. The file player and
 * the offline export must see the same length. Reads from any start position must match a whole
 * read. A file with no MP3 data is refused, and a file cut short after opening makes the read
 * report failure.
 */
#include "AudioFileTestSupport.h"
#include "support/Signals.h"
#include "support/TempFolder.h"

#include "processor/AudioFileFormats.h"
#include "processor/FilePlayer.h"
#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace temolan::test
{
namespace
{
using Mp3FilesTest = AudioFormatsFixture;

// The RMS of the difference to the original moved by shift samples, from a tenth of a second
// in to keep clear of the encoder's start and end.
double rmsError (const juce::AudioBuffer<float>& decoded, int channel, const std::vector<float>& original, int shift = 0)
{
    // For a one-second file at 44100 Hz the window runs from 4410 to 39690. This also keeps i +
    // shift inside the original for a shift of one sample either way.
    double sum = 0.0;
    const int from = (int) original.size() / 10, to = (int) original.size() - from;
    for (int i = from; i < to; ++i)
    {
        const double d = decoded.getSample (channel, i) - original[(size_t) (i + shift)];
        sum += d * d;
    }
    return std::sqrt (sum / (to - from));
}
} // namespace

TEST_F (Mp3FilesTest, LengthRateChannelsAndSoundOfConstantAndVariableRateFiles)
{
    struct Case { double rate; int channels; bool vbr; };
    const Case cases[] = { { 44100.0, 1, false }, { 48000.0, 2, false }, { 44100.0, 2, true }, { 48000.0, 1, true } };

    for (const auto& c : cases)
    {
        // One second at the case's rate, so the player's length must come out as exactly 1.0 s.
        const int length = (int) c.rate; // one second
        Channels channels { makeSine (1500.0, c.rate, length, 0.5f) };
        if (c.channels == 2)
            channels.push_back (makeSine (1000.0, c.rate, length, 0.25f));

        const auto mp3 = file ("tone.mp3");
        mp3.deleteFile();
        writeMp3File (mp3, c.rate, channels, c.vbr);
        const auto what = juce::String (c.rate) + " Hz, " + juce::String (c.channels) + (c.vbr ? " ch, VBR" : " ch, CBR");

        const auto contents = readAudioFile (mp3);
        ASSERT_TRUE (contents.readable) << what;
        EXPECT_EQ (contents.formatName, "MP3 file");
        EXPECT_EQ (contents.sampleRate, c.rate) << what;
        EXPECT_EQ (contents.numChannels, c.channels) << what;
        // The encoder's delay and padding are trimmed: the decoded file lines up with the source.
        ASSERT_EQ (contents.samples.getNumSamples(), length) << what;

        // Lossy, but sample-aligned: one sample off is far worse than the coding error.
        // The player and the export see the same file.
        {
            FilePlayer player;
            player.prepareToPlay (512, c.rate);
            ASSERT_TRUE (player.loadFile (mp3, nullptr)) << what;
            EXPECT_DOUBLE_EQ (player.getLengthInSeconds(), 1.0) << what;
            player.play();
            juce::AudioBuffer<float> block (2, 512);
            float loudest = 0.0f;
            // Renders up to 400 blocks, with a millisecond between them, until one reaches 0.4.
            // Blocks that come back quiet before the file's sound arrives therefore do not fail
            // the check. Channel 0 carries the 0.5 tone.
            for (int attempt = 0; attempt < 400 && loudest < 0.4f; ++attempt)
            {
                player.renderNextBlock (block, 2, 512);
                loudest = block.getMagnitude (0, 0, 512);
                juce::Thread::sleep (1);
            }
            EXPECT_NEAR (loudest, 0.5f, 0.05f) << what;

            TemolanAudioProcessor processor (false);
            juce::String message;
            const auto exported = file ("tone out.wav");
            // The export runs through the processor, so only its rate, its length and that it
            // holds some sound are checked here.
            ASSERT_TRUE (OfflineRenderer::render ({ mp3, exported, {} }, processor, formats, nullptr, {}, message)) << message;
            const auto out = readAudioFile (exported);
            EXPECT_EQ (out.sampleRate, c.rate) << what;
            EXPECT_EQ (out.samples.getNumSamples(), length) << what;
            EXPECT_GT (out.samples.getMagnitude (0, 0, length), 0.1f) << what;
        }

        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto error = rmsError (contents.samples, ch, channels[(size_t) ch]);
            EXPECT_LT (error, 0.02) << what << " channel " << ch;
            // Aligned, the error must be under half the error against the source moved one sample
            // either way. A decode one sample off would fail one of these two checks.
            EXPECT_LT (error * 2.0, rmsError (contents.samples, ch, channels[(size_t) ch], 1)) << what;
            EXPECT_LT (error * 2.0, rmsError (contents.samples, ch, channels[(size_t) ch], -1)) << what;
        }
    }
}

TEST_F (Mp3FilesTest, ReadsFromAnyPositionAsFromTheStart)
{
    const int length = 48000;
    const auto mp3 = file ("seek.mp3");
    writeMp3File (mp3, 48000.0, { makeSine (440.0, 48000.0, length, 0.5f), makeNoise (length, 0.3f) }, false);

    const auto whole = readAudioFile (mp3);
    auto reader = createAudioFileReader (formats, mp3);
    ASSERT_NE (reader, nullptr);

    // The starts jump forward and back, so each read must seek rather than continue from the last
    // one. 47000 + 1000 ends exactly at the last sample.
    for (juce::int64 start : { 30000, 1, 47000, 0, 12345 })
    {
        juce::AudioBuffer<float> part (2, 1000);
        // Each of the 1000 samples on both channels must match the whole read to within 1e-6.
        ASSERT_TRUE (reader->read (&part, 0, 1000, start, true, true)) << start;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1000; ++i)
                ASSERT_NEAR (part.getSample (ch, i), whole.samples.getSample (ch, (int) start + i), 1.0e-6f) << start;
    }
}

TEST_F (Mp3FilesTest, DamagedStreamsAreRefusedOrReportTheirEnd)
{
    // The text starts like an ID3 tag but holds no audio frames, so no reader may be made from it.
    ASSERT_TRUE (file ("text.mp3").replaceWithText ("ID3 but nothing else of an MP3 file at all"));
    EXPECT_EQ (createAudioFileReader (formats, file ("text.mp3")), nullptr);

    // A reader opened on a stream that is then cut short reports the missing end.
    const auto mp3 = file ("cut.mp3");
    writeMp3File (mp3, 44100.0, { makeSine (440.0, 44100.0, 44100, 0.5f) }, false);
    auto reader = createAudioFileReader (formats, mp3);
    ASSERT_NE (reader, nullptr);
    // Cuts the file on disk to half its size while the reader stays open on it.
    ASSERT_EQ (::truncate (mp3.getFullPathName().toRawUTF8(), (off_t) mp3.getSize() / 2), 0);

    juce::AudioBuffer<float> all (1, 44100);
    // Only the left channel is asked for. The read must return false for the missing second half,
    // and what it wrote must still pass allFinite.
    EXPECT_FALSE (reader->read (&all, 0, 44100, 0, true, false));
    EXPECT_TRUE (allFinite (all));
}
} // namespace temolan::test
