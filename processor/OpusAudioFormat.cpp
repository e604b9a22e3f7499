/*
 * Decodes Ogg Opus files with libopusfile, which reads through a JUCE InputStream by way of three
 * callbacks. OpusReader decodes one packet at a time into an interleaved float buffer (pending)
 * and deinterleaves from it as reads ask. It tracks nextSample so that sequential reads continue
 * without seeking. Any failure resets that position, which forces a seek on the next read.
 * OpusAudioFormat declares the name, the extension and the 48 kHz rate, and leaves opening to
 * openReader.
 */
#include "processor/OpusAudioFormat.h"

#include <opusfile.h>

#include <cstdio>
#include <vector>

namespace
{
int readStream (void* stream, unsigned char* destination, int numBytes)
{
    return static_cast<juce::InputStream*> (stream)->read (destination, numBytes);
}

int seekStream (void* stream, opus_int64 offset, int whence)
{
    // opusfile expects 0 for success and -1 for failure, so a negative result from seekInputStream
    // becomes -1.
    return seekInputStream (*static_cast<juce::InputStream*> (stream), offset, whence) >= 0 ? 0 : -1;
}

opus_int64 tellStream (void* stream)
{
    return static_cast<juce::InputStream*> (stream)->getPosition();
}

const char* const opusFormatName = "Opus file";

class OpusReader : public juce::AudioFormatReader
{
public:
    explicit OpusReader (juce::InputStream* in)
        : juce::AudioFormatReader (in, opusFormatName)
    {
        // No close callback is given, so the stream stays owned through the reader's base class.
        const OpusFileCallbacks callbacks { readStream, seekStream, tellStream, nullptr };
        int error = 0;
        opusFile = op_open_callbacks (input, &callbacks, nullptr, 0, &error);

        if (opusFile == nullptr)
            return;

        const int channels = op_channel_count (opusFile, -1);
        // The index -1 means the whole stream across all links; an error code is negative and is
        // clamped to 0 below.
        const auto total = op_pcm_total (opusFile, -1);

        // On this return and the one above, ok stays false.
        if (channels < 1)
            return;

        sampleRate = 48000.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = (unsigned int) channels;
        lengthInSamples = juce::jmax ((opus_int64) 0, total);

        // The longest Opus packet is 120 ms.
        pending.resize ((size_t) (5760 * channels));
        ok = true;
    }

    ~OpusReader() override
    {
        if (opusFile != nullptr)
            op_free (opusFile);
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (numSamples <= 0)
            return true;

        bool success = true;

        // Any non-sequential start throws away the decoded but unread samples before seeking.
        if (startSampleInFile != nextSample)
        {
            pendingCount = 0;
            if (op_pcm_seek (opusFile, startSampleInFile) == 0)
                nextSample = startSampleInFile;
            else
                success = false;
        }

        int done = 0;

        while (success && done < numSamples)
        {
            if (pendingCount == 0 && ! decodeNextPacket (success))
                break;

            const int take = juce::jmin (pendingCount, numSamples - done);

            // pendingOffset counts frames, so with 2 channels an offset of 10 starts at float 20.
            deinterleaveFloatChannels (destSamples, numDestChannels, startOffsetInDestBuffer, done,
                                       pending.data() + (size_t) (pendingOffset * pendingChannels), pendingChannels, take);

            pendingOffset += take;
            pendingCount -= take;
            done += take;
            nextSample += take;
        }

        // A stream that ends before its stated length, or fails, leaves the rest silent and
        // says so.
        if (done < numSamples && startSampleInFile + done < lengthInSamples)
            success = false;

        clearFloatChannelsFrom (destSamples, numDestChannels, startOffsetInDestBuffer, done, numSamples);

        if (! success)
            nextSample = -1; // the decoder's position is unknown: seek before the next read

        return success;
    }

    bool ok = false;

private:
    // Decodes the next packet into the pending samples; false at the end or on an error.
    bool decodeNextPacket (bool& success)
    {
        for (;;)
        {
            int link = -1;
            const int got = op_read_float (opusFile, pending.data(), (int) pending.size(), &link);

            // OP_HOLE marks a gap in the data; decoding goes on past it.
            if (got == OP_HOLE)
                continue;

            if (got < 0)
                success = false;

            if (got <= 0)
                return false;

            // The channel count comes from the link the packet came from, not from the first link.
            pendingChannels = juce::jmax (1, op_channel_count (opusFile, link));
            pendingOffset = 0;
            pendingCount = got;
            return true;
        }
    }

    OggOpusFile* opusFile = nullptr;
    std::vector<float> pending;
    // pendingOffset is the number of frames already consumed from pending, and pendingCount is the
    // number still waiting.
    int pendingOffset = 0, pendingCount = 0, pendingChannels = 1;
    juce::int64 nextSample = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpusReader)
};
} // namespace

OpusAudioFormat::OpusAudioFormat()
    : DecodingAudioFormat (opusFormatName, ".opus", { 48000 })
{
}

juce::AudioFormatReader* OpusAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                           bool deleteStreamIfOpeningFails)
{
    return openReader<OpusReader> (sourceStream, deleteStreamIfOpeningFails);
}
