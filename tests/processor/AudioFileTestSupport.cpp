/*
 * Helpers shared by the audio tests. writeAudioFile chooses by extension: Opus through a small Ogg
 * muxer over libopus, MP3 by running lame on a temporary 16-bit WAV, AIFF, FLAC and Ogg Vorbis
 * through JUCE's formats, and WAV otherwise. readAudioFile reads a whole file through
 * registerAudioFileFormats and createAudioFileReader. The writers check with gtest assertions, so
 * a failed step ends the helper early and fails the calling test.
 */
#include "AudioFileTestSupport.h"

#include "processor/AudioFileFormats.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <ogg/ogg.h>
#include <opus.h>

#include <csignal>

namespace temolan::test
{
namespace
{
void writeLittleEndian (std::vector<unsigned char>& out, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((unsigned char) ((value >> (8 * i)) & 0xff));
}

// ogg_stream_flush writes whatever packets are queued, even as a short page. ogg_stream_pageout
// writes only full pages and leaves the rest for later calls.
void writePages (ogg_stream_state& stream, juce::FileOutputStream& out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush (&stream, &page) != 0 : ogg_stream_pageout (&stream, &page) != 0)
    {
        out.write (page.header, (size_t) page.header_len);
        out.write (page.body, (size_t) page.body_len);
    }
}

// A minimal Ogg Opus muxer: identification header, comment header, 20 ms audio packets.
void writeOpusFile (const juce::File& file, const Channels& channels)
{
    const int numChannels = (int) channels.size();
    const int length = (int) channels[0].size();
    int error = 0;
    // The encoder is made at 48 kHz, and the samples are taken as 48 kHz ones; the rate given to
    // writeAudioFile plays no part for Opus.
    OpusEncoder* encoder = opus_encoder_create (48000, numChannels, OPUS_APPLICATION_AUDIO, &error);
    ASSERT_EQ (error, OPUS_OK);
    opus_encoder_ctl (encoder, OPUS_SET_BITRATE (128000));
    opus_int32 preSkip = 0;
    // The encoder's lookahead becomes the pre-skip in the header, which is the number of samples
    // the decoder drops at the start.
    opus_encoder_ctl (encoder, OPUS_GET_LOOKAHEAD (&preSkip));

    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ogg_stream_state stream;
    ogg_stream_init (&stream, 1234);

    // After the magic come version 1, the channel count, pre-skip (2 bytes), input rate (4),
    // output gain 0 (2) and mapping family 0 (1), 19 bytes in all.
    std::vector<unsigned char> head { 'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, (unsigned char) numChannels };
    writeLittleEndian (head, (juce::uint32) preSkip, 2);
    writeLittleEndian (head, 48000, 4);
    writeLittleEndian (head, 0, 2);
    head.push_back (0);

    std::vector<unsigned char> tags { 'O', 'p', 'u', 's', 'T', 'a', 'g', 's' };
    writeLittleEndian (tags, 4, 4);
    for (char c : juce::String ("test"))
        tags.push_back ((unsigned char) c);
    writeLittleEndian (tags, 0, 4);

    ogg_int64_t packetNumber = 0;
    auto submit = [&] (unsigned char* data, long bytes, bool bos, bool eos, ogg_int64_t granule)
    {
        ogg_packet packet {};
        packet.packet = data;
        packet.bytes = bytes;
        packet.b_o_s = bos ? 1 : 0;
        packet.e_o_s = eos ? 1 : 0;
        packet.granulepos = granule;
        packet.packetno = packetNumber++;
        ogg_stream_packetin (&stream, &packet);
    };

    submit (head.data(), (long) head.size(), true, false, 0);
    // Flushing after each header puts it on a page of its own, as Ogg Opus requires.
    writePages (stream, out, true);
    submit (tags.data(), (long) tags.size(), false, false, 0);
    writePages (stream, out, true);

    // 960 samples are 20 ms at 48 kHz, and each encoded packet is bounded at 4000 bytes.
    constexpr int frame = 960;
    std::vector<float> interleaved ((size_t) (frame * numChannels));
    std::vector<unsigned char> packet (4000);
    // The decoder drops preSkip samples at the start, so encode that much more.
    const int framesNeeded = juce::jmax (1, (length + preSkip + frame - 1) / frame);

    for (int f = 0; f < framesNeeded; ++f)
    {
        for (int i = 0; i < frame; ++i)
            for (int c = 0; c < numChannels; ++c)
            {
                const int index = f * frame + i;
                interleaved[(size_t) (i * numChannels + c)] = index < length ? channels[(size_t) c][(size_t) index] : 0.0f;
            }

        const int bytes = opus_encode_float (encoder, interleaved.data(), frame, packet.data(), (opus_int32) packet.size());
        ASSERT_GT (bytes, 0);
        const bool last = f == framesNeeded - 1;
        // The last granule is pre-skip plus length, so the decoder trims the padding. Earlier
        // granules count the samples encoded so far.
        const ogg_int64_t granule = last ? (ogg_int64_t) (preSkip + length) : (ogg_int64_t) ((f + 1) * frame);
        submit (packet.data(), bytes, false, last, granule);
        writePages (stream, out, last);
    }

    ogg_stream_clear (&stream);
    opus_encoder_destroy (encoder);
}
} // namespace

void writeAudioFile (const juce::File& file, double sampleRate, const Channels& channels, int bitsPerSample)
{
    ASSERT_FALSE (channels.empty());
    // A JUCE FileOutputStream writes on at the end of an existing file, so any old file is removed
    // first.
    file.deleteFile();

    if (file.hasFileExtension ("opus"))
    {
        writeOpusFile (file, channels);
        return;
    }

    if (file.hasFileExtension ("mp3"))
    {
        writeMp3File (file, sampleRate, channels, false);
        return;
    }

    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension ("ogg"))
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(), bitsPerSample, {}, 5));
    ASSERT_NE (writer, nullptr);
    // Once createWriterFor succeeds, the writer owns the stream and the unique_ptr lets go of it.
    // On failure the assertion returns first and the stream is deleted here.
    stream.release();

    std::vector<const float*> pointers;
    for (auto& channel : channels)
        pointers.push_back (channel.data());

    // The length comes from the first channel, so every channel must hold at least that many
    // samples.
    ASSERT_TRUE (writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size()));
}

void writeMp3File (const juce::File& file, double sampleRate, const Channels& channels, bool variableBitRate)
{
    const auto wav = file.getSiblingFile (file.getFileNameWithoutExtension() + "-lame-input.wav");
    writeAudioFile (wav, sampleRate, channels, 16);

    juce::StringArray command { "lame", "--quiet", "--noreplaygain" };
    command.addArray (variableBitRate ? juce::StringArray { "-V", "2" } : juce::StringArray { "-b", "192" });
    command.addArray ({ wav.getFullPathName(), file.getFullPathName() });

    juce::ChildProcess lame;
    ASSERT_TRUE (lame.start (command)) << "the lame encoder is needed for the MP3 tests";
    ASSERT_TRUE (lame.waitForProcessToFinish (30000));
    ASSERT_EQ (lame.getExitCode(), 0u);
    // This is reached only when lame succeeded; a failed assertion above returns first and leaves
    // the WAV in place.
    wav.deleteFile();
}

AudioFileContents readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager manager;
    registerAudioFileFormats (manager);

    AudioFileContents contents;
    auto reader = createAudioFileReader (manager, file);

    if (reader == nullptr)
        return contents;

    contents.readable = true;
    contents.sampleRate = reader->sampleRate;
    contents.numChannels = (int) reader->numChannels;
    contents.bitsPerSample = (int) reader->bitsPerSample;
    contents.formatName = reader->getFormatName();
    contents.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // An unreadable file gives contents with readable false. A readable one is sized to the
    // reader's length and cleared, so a zero-length reader leaves an empty buffer.
    contents.samples.clear();

    if (reader->lengthInSamples > 0)
        reader->read (&contents.samples, 0, (int) reader->lengthInSamples, 0, true, true);

    return contents;
}

ScopedFileSizeLimit::ScopedFileSizeLimit (rlim_t maxBytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process. The signal stays ignored after the destructor, and only the soft limit changes.
    std::signal (SIGXFSZ, SIG_IGN);
    getrlimit (RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = maxBytes;
    EXPECT_EQ (setrlimit (RLIMIT_FSIZE, &limit), 0);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &saved);
}

juce::File untrustedFixture (const juce::String& name)
{
    return juce::File (TEMOLAN_UNTRUSTED_FIXTURES).getChildFile (name);
}
} // namespace temolan::test
