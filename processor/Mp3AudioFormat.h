#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads MP3 files through libmpg123, whose decoder is maintained and fuzzed upstream (JUCE's
    own MP3 decoder writes out of bounds on crafted frames). The length is exact: the stream
    is scanned when it is opened, and encoder delay and padding are trimmed where the file
    states them. The reader delivers float samples; a stream that ends before its stated
    length, or fails, makes the read report failure. Writing is not offered. */
class Mp3AudioFormat : public juce::AudioFormat
{
public:
    Mp3AudioFormat();
    ~Mp3AudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;
};
