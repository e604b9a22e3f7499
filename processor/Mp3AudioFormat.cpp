/*
 * Connects mpg123 to JUCE's reader interface. The reader's juce::InputStream is fed to the decoder
 * through the readStream and seekStream callbacks. The constructor fixes one 32-bit float output
 * format and scans the whole stream for its exact length. readSamples then decodes in 1152-frame
 * chunks and deinterleaves them into the caller's channels. ok stays false unless every opening
 * step succeeds, and Mp3AudioFormat creates readers through openReader.
 */
#include "processor/Mp3AudioFormat.h"

#include <mpg123.h>

#include <cstdio>
#include <limits>
#include <vector>

namespace
{
const char* const mp3FormatName = "MP3 file";

mpg123_ssize_t readStream (void* stream, void* destination, size_t numBytes)
{
    // mpg123 asks for a size_t count but InputStream::read takes an int, so the request is clamped
    // to the int maximum. The return value is the byte count actually read.
    const auto wanted = (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max());
    return static_cast<juce::InputStream*> (stream)->read (destination, wanted);
}

off_t seekStream (void* stream, off_t offset, int whence)
{
    return (off_t) seekInputStream (*static_cast<juce::InputStream*> (stream), offset, whence);
}

class Mp3Reader : public juce::AudioFormatReader
{
public:
    explicit Mp3Reader (juce::InputStream* in)
        : juce::AudioFormatReader (in, mp3FormatName)
    {
        int error = MPG123_OK;
        handle = mpg123_new (nullptr, &error);

        if (handle == nullptr)
            return;

        // One format for the whole stream: a file glued from two with other rates or channel
        // counts is read up to the join.
        mpg123_param (handle, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN, 0.0);
        // All output formats are disabled, then float 32 in mono or stereo is enabled at every
        // rate the library lists, so the decoder never produces integer samples.
        mpg123_format_none (handle);

        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);

        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        // input is the stream held by the base class. The callbacks receive it back as their void
        // pointer.
        if (mpg123_replace_reader_handle (handle, readStream, seekStream, nullptr) != MPG123_OK
            || mpg123_open_handle (handle, input) != MPG123_OK)
            return;

        long rate = 0;
        int channels = 0, encoding = 0;

        // Anything but float 32 with one or two channels at a positive rate leaves ok false.
        if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
            || encoding != MPG123_ENC_FLOAT_32 || channels < 1 || channels > 2 || rate <= 0)
            return;

        // Fixes the output format, and with it the meaning of every later read.
        mpg123_format_none (handle);
        mpg123_format (handle, rate, channels, MPG123_ENC_FLOAT_32);

        // Scanning decodes through the stream so that mpg123_length gives an exact sample count.
        // The seek back to 0 afterwards makes nextSample's starting value of 0 true.
        if (mpg123_scan (handle) != MPG123_OK)
            return;

        const auto total = mpg123_length (handle);

        if (total < 0 || mpg123_seek (handle, 0, SEEK_SET) < 0)
            return;

        sampleRate = (double) rate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = (unsigned int) channels;
        lengthInSamples = (juce::int64) total;
        ok = true;
    }

    ~Mp3Reader() override
    {
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
        }
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (numSamples <= 0)
            return true;

        bool success = true;

        // A seek happens only when the request does not continue where the last read ended, so
        // sequential reads skip it. After a failure, nextSample is -1 and forces a seek.
        if (startSampleInFile != nextSample)
        {
            if (mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET) == (off_t) startSampleInFile)
                nextSample = startSampleInFile;
            else
                success = false;
        }

        const int channels = (int) numChannels;
        int done = 0;

        while (success && done < numSamples)
        {
            const int wanted = juce::jmin (numSamples - done, chunkFrames);
            size_t bytes = 0;
            // wanted times channels floats always fits decoded, which holds two channels of
            // chunkFrames. Whole frames are counted from bytes: for stereo, 9216 bytes is 9216 / 8
            // = 1152 frames.
            const int result = mpg123_read (handle, decoded.data(), (size_t) (wanted * channels) * sizeof (float), &bytes);
            const int got = (int) (bytes / (sizeof (float) * (size_t) channels));

            deinterleaveFloatChannels (destSamples, numDestChannels, startOffsetInDestBuffer, done, decoded.data(),
                                       channels, got);

            done += got;
            nextSample += got;

            // The decoder announces its output format once more after a seek.
            if (result == MPG123_NEW_FORMAT && got == 0 && ++formatNotices <= 2)
            {
                success = hasTheOpeningFormat();
                continue;
            }

            formatNotices = 0;

            // The stream ended before its stated length, failed, or changed its format.
            if (result != MPG123_OK || got == 0)
            {
                // The read counts as a success only if every requested sample arrived before the
                // stream reported an error or stopped giving data.
                success = done >= numSamples && (result == MPG123_OK || result == MPG123_DONE);
                break;
            }
        }

        // The samples from done up to numSamples are cleared, so a short or failed read leaves
        // silence after the decoded part.
        clearFloatChannelsFrom (destSamples, numDestChannels, startOffsetInDestBuffer, done, numSamples);

        if (! success)
            nextSample = -1; // the decoder's position is unknown: seek before the next read

        return success;
    }

    bool ok = false;

private:
    // The decode chunk size in frames. decoded is sized for two channels of it.
    static constexpr int chunkFrames = 1152;

    bool hasTheOpeningFormat()
    {
        long rate = 0;
        int channels = 0, encoding = 0;
        return mpg123_getformat (handle, &rate, &channels, &encoding) == MPG123_OK && (double) rate == sampleRate
            && channels == (int) numChannels && encoding == MPG123_ENC_FLOAT_32;
    }

    int formatNotices = 0;

    mpg123_handle* handle = nullptr;
    std::vector<float> decoded = std::vector<float> ((size_t) (chunkFrames * 2));
    juce::int64 nextSample = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mp3Reader)
};
} // namespace

Mp3AudioFormat::Mp3AudioFormat()
    : DecodingAudioFormat (mp3FormatName, ".mp3", { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 })
{
}

juce::AudioFormatReader* Mp3AudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                          bool deleteStreamIfOpeningFails)
{
    return openReader<Mp3Reader> (sourceStream, deleteStreamIfOpeningFails);
}
