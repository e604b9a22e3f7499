#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Base of the formats that only read, through a decoding library: float samples at the given
    rates, mono or stereo, no writer. */
class DecodingAudioFormat : public juce::AudioFormat
{
public:
    DecodingAudioFormat (const juce::String& formatName, const juce::String& fileExtensions,
                         juce::Array<int> sampleRates);

    juce::Array<int> getPossibleSampleRates() override { return sampleRates; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

protected:
    /** A Reader (constructed on the stream, with a public ok flag) that opened the stream, or
        nothing; JUCE's rule: the stream goes with a failed reader only when asked to. */
    template <typename Reader>
    static juce::AudioFormatReader* openReader (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
    {
        if (stream == nullptr)
            return nullptr;

        auto reader = std::make_unique<Reader> (stream);

        if (reader->ok)
            return reader.release();

        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;

        return nullptr;
    }

private:
    juce::Array<int> sampleRates;
};

/** Moves the stream as lseek(2) moves a file descriptor (whence SEEK_SET, SEEK_CUR or
    SEEK_END): the new position, or -1. For the decoding libraries' I/O callbacks. */
juce::int64 seekInputStream (juce::InputStream& stream, juce::int64 offset, int whence);

/** Spreads numFrames interleaved frames of sourceChannels channels over float channels (JUCE's
    int* form) from sample `at`; channels the source lacks get silence. */
void deinterleaveFloatChannels (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int at,
                                const float* interleaved, int sourceChannels, int numFrames);

/** Silences float channels (JUCE's int* form) from sample `from` up to numSamples: what a
    decoder could not deliver. */
void clearFloatChannelsFrom (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int from,
                             int numSamples);
