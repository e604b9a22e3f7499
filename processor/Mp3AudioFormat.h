#pragma once

#include "processor/DecodingAudioFormat.h"

/** Reads MP3 files through libmpg123, whose decoder is maintained and fuzzed upstream (JUCE's
    own MP3 decoder writes out of bounds on crafted frames). The length is exact: the stream
    is scanned when it is opened, and encoder delay and padding are trimmed where the file
    states them. The reader delivers float samples; a stream that ends before its stated
    length, or fails, makes the read report failure. Writing is not offered. */
class Mp3AudioFormat : public DecodingAudioFormat
{
public:
    Mp3AudioFormat();

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;
};
