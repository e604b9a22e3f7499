/*
 * Checks the opus-kind SndfileAudioFormat against a short two-channel file written into a
 * temporary folder and read back. The first test expects the format to claim the file and refuse
 * to make writers. It also expects the reported rate, channels and length to match, and expects
 * out-of-order reads to land on the same samples as one sequential read of the whole file. The
 * second test expects null readers for streams that are not audio, and expects the caller's stream
 * to stay usable when it was not handed over. It also expects a Vorbis file to open under the name
 * of what it holds.
 */
#include "AudioFileTestSupport.h"
#include "support/Signals.h"
#include "support/TempFolder.h"

#include "platform/SndfileAudioFormat.h"

#include <gtest/gtest.h>

namespace temolan::test
{
TEST (OpusFilesTest, ReadsLengthChannelsAndSoundAtAnyPosition)
{
    TempFolder temp;
    const auto file = temp.getFolder().getChildFile ("voice.opus");
    const int length = 48000;
    // One second at 48 kHz: the left channel is a 440 Hz sine at 0.5 and the right an 880 Hz sine
    // at 0.25, so each channel has its own known peak.
    writeAudioFile (file, 48000.0, { makeSine (440.0, 48000.0, length, 0.5f), makeSine (880.0, 48000.0, length, 0.25f) });

    SndfileAudioFormat format (SndfileAudioFormat::Kind::opus);
    EXPECT_TRUE (format.canHandleFile (file));
    // The format is expected to give no writer at all, even for a plain rate, channel count and
    // bit depth.
    EXPECT_EQ (format.createWriterFor (nullptr, 48000.0, 2, 32, {}, 0), nullptr);

    // release() hands the stream over, and passing true lets the format delete it if opening
    // fails, so the stream is never owned twice.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, length);

    juce::AudioBuffer<float> whole (2, length);
    ASSERT_TRUE (reader->read (&whole, 0, length, 0, true, true));
    // The peak is measured over samples 1000 to 46999, leaving out both ends where the lossy
    // stream's start and finish may change the level. Each peak must come within 0.05 of its
    // written amplitude.
    EXPECT_NEAR (whole.getMagnitude (0, 1000, length - 2000), 0.5f, 0.05f);
    EXPECT_NEAR (whole.getMagnitude (1, 1000, length - 2000), 0.25f, 0.05f);

    // Reads out of order (backwards, forwards, across packet boundaries) line up with the
    // sequential read: the same sound at the same samples, within what the decoder's restart
    // after a seek changes in a lossy stream.
    const auto worstDifference = [&] (const juce::AudioBuffer<float>& part, int start, int lag)
    {
        // Compares each sample of a part read at start with the whole-file sample at start + i +
        // lag. It leaves out two samples at each end, so that a lag of ±1 stays inside the whole
        // buffer, even for the case starting at sample 2.
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 2; i < part.getNumSamples() - 2; ++i)
                worst = juce::jmax (worst, std::abs (part.getSample (ch, i) - whole.getSample (ch, start + i + lag)));
        return worst;
    };

    struct Case { int start, count; };
    // The order matters because each read starts from where the previous one left the reader.
    // 30000 then 1000 jumps backwards, 1000 + 50 then 1050 continues exactly, 46000 reads near the
    // end, and 2 reads almost at the start.
    for (const auto& c : { Case { 30000, 700 }, Case { 1000, 50 }, Case { 1050, 2000 }, Case { 46000, 1000 }, Case { 2, 10 } })
    {
        juce::AudioBuffer<float> part (2, c.count);
        ASSERT_TRUE (reader->read (&part, 0, c.count, c.start, true, true));
        const float aligned = worstDifference (part, c.start, 0);
        EXPECT_LT (aligned, 0.1f) << c.start;
        // The aligned difference must beat a one-sample shift either way. This shows that the
        // samples sit at the exact position, not merely that they carry the same sound.
        EXPECT_LT (aligned, worstDifference (part, c.start, 1)) << c.start;
        EXPECT_LT (aligned, worstDifference (part, c.start, -1)) << c.start;
    }
}

TEST (OpusFilesTest, RefusesWhatIsNotAudioAndNamesWhatItFinds)
{
    TempFolder temp;
    const auto vorbis = temp.getFolder().getChildFile ("vorbis.ogg");
    writeAudioFile (vorbis, 48000.0, { makeSine (440.0, 48000.0, 4800, 0.5f) });

    SndfileAudioFormat format (SndfileAudioFormat::Kind::opus);
    // A five-byte text and an empty block, each in a stream the format is allowed to delete.
    for (const auto& bytes : { juce::MemoryBlock ("hello", 5), juce::MemoryBlock() })
        EXPECT_EQ (format.createReaderFor (new juce::MemoryInputStream (bytes, true), true), nullptr);

    juce::MemoryInputStream text ("not audio at all, only words", 28, false);
    // Passing false leaves the stream with the caller, so the format must not delete it when it
    // refuses.
    EXPECT_EQ (format.createReaderFor (&text, false), nullptr);
    EXPECT_TRUE (text.setPosition (0)); // still the caller's and usable

    // The reader is named after what the file holds, not after the format asked.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (vorbis.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "Ogg-Vorbis file");
    EXPECT_EQ (reader->lengthInSamples, 4800);
}
} // namespace temolan::test
