/*
 * Checks that createAudioFileReader, given the fixture's format manager, refuses headers
 * describing audio outside the accepted bounds. It should open cut files with only the whole
 * frames that arrived, refuse a FLAC whose stated length its bytes cannot hold, and read chained
 * Ogg Vorbis and Opus streams as one. makeWav writes a 44-byte WAV header whose stated data size
 * is independent of the bytes that follow, so a header can claim more than the file holds. The
 * other inputs come from writeAudioFile or the untrusted fixture folder.
 */
#include "AudioFileTestSupport.h"
#include "support/Signals.h"
#include "support/TempFolder.h"

#include "processor/AudioFileFormats.h"

#include <gtest/gtest.h>

namespace temolan::test
{
namespace
{
struct AudioFileFormatsTest : AudioFormatsFixture
{
    // A nullptr from open means the file was refused.
    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& f) { return createAudioFileReader (formats, f); }
};

// Lowest byte first: 48000 (0xBB80) in 4 bytes gives 80 BB 00 00. Callers pass 2 or 4.
void appendLittleEndian (juce::MemoryBlock& out, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        const auto byte = (char) ((value >> (8 * i)) & 0xff);
        out.append (&byte, 1);
    }
}

// A canonical PCM WAV file whose header states what it is told to, followed by dataBytes
// bytes of a ramp.
juce::MemoryBlock makeWav (int channels, juce::uint32 rate, int bits, juce::uint32 statedDataBytes, int dataBytes)
{
    juce::MemoryBlock wav;
    // Block align and byte rate follow from this. Two channels at 16 bits give 4 bytes a frame and
    // 192000 bytes a second at 48 kHz; stereo at 12 bits gives 2 * 12 / 8 = 3.
    const auto bytesPerFrame = (juce::uint32) (channels * bits / 8);
    wav.append ("RIFF", 4);
    // The RIFF size counts everything after its own field: 4 bytes of WAVE, 24 of the fmt chunk
    // with its header, and 8 of the data chunk header make 36.
    appendLittleEndian (wav, 36 + statedDataBytes, 4);
    wav.append ("WAVEfmt ", 8);
    appendLittleEndian (wav, 16, 4);
    // The fmt chunk is 16 bytes long, and format tag 1 is integer PCM.
    appendLittleEndian (wav, 1, 2);
    appendLittleEndian (wav, (juce::uint32) channels, 2);
    appendLittleEndian (wav, rate, 4);
    appendLittleEndian (wav, rate * bytesPerFrame, 4);
    appendLittleEndian (wav, bytesPerFrame, 2);
    appendLittleEndian (wav, (juce::uint32) bits, 2);
    wav.append ("data", 4);
    // The stated size need not match dataBytes; this is how a header claims bytes that never
    // follow.
    appendLittleEndian (wav, statedDataBytes, 4);
    for (int i = 0; i < dataBytes; ++i)
    {
        const auto byte = (char) (i * 7);
        wav.append (&byte, 1);
    }
    return wav;
}
} // namespace

TEST_F (AudioFileFormatsTest, HeadersDescribingAudioNoReaderCanPlayAreRefused)
{
    struct Case { const char* what; int channels; juce::uint32 rate; int bits; bool playable; };
    const Case cases[] = {
        { "4000 channels", 4000, 48000, 16, false },
        { "257 channels", 257, 48000, 16, false },
        { "256 channels", 256, 48000, 32, true },
        { "12 bits (in 16-bit containers)", 2, 48000, 12, true },
        { "40 bits", 1, 48000, 40, false },
        { "8 bits", 1, 48000, 8, true },
        { "999 Hz", 2, 999, 16, false },
        { "1 kHz", 2, 1000, 16, true },
        { "768 kHz", 2, 768000, 16, true },
        { "768001 Hz", 2, 768001, 16, false },
        { "4 GHz", 1, 0xfffffff0u, 16, false },
    };

    for (const auto& c : cases)
    {
        // Sixteen frames of data, for example 2 channels at 16 bits give 2 * 16 / 8 * 16 = 64
        // bytes. Every case rewrites the same file.
        const int dataBytes = c.channels * c.bits / 8 * 16;
        const auto bytes = makeWav (c.channels, c.rate, c.bits, (juce::uint32) dataBytes, dataBytes);
        const auto f = file ("case.wav");
        ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (open (f) != nullptr, c.playable) << c.what;
    }

    for (auto name : { "wav-4000-channels.wav", "aiff-4160-bits.aiff", "aiff-rate-1GHz.aiff" })
        EXPECT_EQ (open (untrustedFixture (name)), nullptr) << name;
}

TEST_F (AudioFileFormatsTest, ACutUncompressedFileHoldsWhatArrived)
{
    const int length = 4000;
    const auto left = makeSine (440.0, 48000.0, length, 0.5f);
    const auto right = makeSine (660.0, 48000.0, length, 0.5f);

    for (auto name : { "cut.wav", "cut.aiff" })
    {
        const auto f = file (name);
        writeAudioFile (f, 48000.0, { left, right }, 24);
        const auto whole = readAudioFile (f);
        ASSERT_EQ (whole.samples.getNumSamples(), length);

        // Cut in the middle of a frame: the last whole frame is the end.
        const auto cutBytes = f.getSize() - 3000 * 6 - 4;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        ASSERT_TRUE (f.replaceWithData (bytes.getData(), (size_t) cutBytes));

        const auto reader = open (f);
        ASSERT_NE (reader, nullptr) << name;
        // The length reflects the bytes present, not the count in the header.
        EXPECT_EQ (reader->lengthInSamples, 999) << name;

        const auto cut = readAudioFile (f);
        ASSERT_EQ (cut.samples.getNumSamples(), 999) << name;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 999; ++i)
                ASSERT_EQ (cut.samples.getSample (c, i), whole.samples.getSample (c, i)) << name << " " << i;
    }

    // 100 bytes of an 8-bit tone under a header that claims 4 GB.
    const auto reader = open (untrustedFixture ("wav-claims-4GB.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 100);

    // A header that states nothing past its end.
    const auto empty = makeWav (2, 48000, 16, 0x7fffffff, 0);
    ASSERT_TRUE (file ("empty.wav").replaceWithData (empty.getData(), empty.getSize()));
    ASSERT_NE (open (file ("empty.wav")), nullptr);
    EXPECT_EQ (open (file ("empty.wav"))->lengthInSamples, 0);
}

TEST_F (AudioFileFormatsTest, ACompressedLengthBeyondWhatItsBytesCanHoldIsRefused)
{
    const auto f = file ("tone.flac");
    writeAudioFile (f, 48000.0, { makeSine (440.0, 48000.0, 4800, 0.5f) }, 16);
    ASSERT_NE (open (f), nullptr);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.loadFileAsData (bytes));
    // The 36-bit total in STREAMINFO ends the 8 bytes from offset 18.
    auto* streamInfo = static_cast<unsigned char*> (bytes.getData());
    ASSERT_EQ (juce::String::fromUTF8 ((const char*) streamInfo, 4), "fLaC");
    // STREAMINFO starts at offset 8, after the marker and the block header. Its total-samples
    // field is the low 4 bits of byte 21 plus bytes 22 to 25. Setting all of those bits makes the
    // total 2^36 - 1, far beyond the 4800 samples these bytes hold.
    streamInfo[21] |= 0x0f;
    for (int i = 22; i < 26; ++i)
        streamInfo[i] = 0xff;
    ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));

    EXPECT_EQ (open (f), nullptr);
}
} // namespace temolan::test

namespace temolan::test
{
TEST_F (AudioFileFormatsTest, ChainedOggFilesReadEveryLinkInTurn)
{
    // Two streams one after another in one file (as a recorded radio stream has them): the
    // first 0.3 s of a 500 Hz tone, then 0.2 s of a 2000 Hz tone at half the level.
    for (auto extension : { ".ogg", ".opus" })
    {
        const double rate = 48000.0;
        const auto first = file (juce::String ("a") + extension), second = file (juce::String ("b") + extension);
        // At 48 kHz, 14400 samples last 0.3 s and 9600 last 0.2 s. Appending the second file's
        // bytes to the first gives the chained stream.
        writeAudioFile (first, rate, { makeSine (500.0, rate, 14400, 0.5f), makeSine (500.0, rate, 14400, 0.5f) });
        writeAudioFile (second, rate, { makeSine (2000.0, rate, 9600, 0.25f), makeSine (2000.0, rate, 9600, 0.25f) });

        juce::MemoryBlock bytes;
        ASSERT_TRUE (first.loadFileAsData (bytes));
        juce::MemoryBlock more;
        ASSERT_TRUE (second.loadFileAsData (more));
        bytes.append (more.getData(), more.getSize());
        const auto chained = file (juce::String ("chained") + extension);
        ASSERT_TRUE (chained.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto whole = readAudioFile (chained);
        ASSERT_TRUE (whole.readable) << extension;
        ASSERT_EQ (whole.samples.getNumSamples(), 14400 + 9600) << extension;
        // Each magnitude window starts 2000 samples into its link to skip the onset, and it ends
        // inside that link.
        EXPECT_NEAR (whole.samples.getMagnitude (0, 2000, 12000), 0.5f, 0.05f) << extension;
        EXPECT_NEAR (whole.samples.getMagnitude (0, 14400 + 2000, 7000), 0.25f, 0.05f) << extension;

        // Any position reads what the whole read gave there, across the links and back.
        auto reader = open (chained);
        ASSERT_NE (reader, nullptr);
        // The starts jump forward and back, with one at the boundary at 14400 and one just before
        // it.
        for (int start : { 20000, 100, 14000, 23000, 14400, 0 })
        {
            juce::AudioBuffer<float> part (2, 1000);
            // With these starts every read is a full 1000 samples; the clip keeps a read from
            // passing 24000.
            const int count = juce::jmin (1000, 24000 - start);
            EXPECT_TRUE (reader->read (&part, 0, count, start, true, true)) << extension << " at " << start;
            float worst = 0.0f;
            for (int i = 0; i < count; ++i)
                worst = juce::jmax (worst, std::abs (part.getSample (0, i) - whole.samples.getSample (0, start + i)));
            // Lossy decoders restart after a seek; Vorbis and Opus settle within a few samples.
            EXPECT_LT (worst, juce::String (extension) == ".ogg" ? 1.0e-3f : 0.1f) << extension << " at " << start;
        }
    }
}
} // namespace temolan::test
