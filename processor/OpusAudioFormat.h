#pragma once

#include "processor/DecodingAudioFormat.h"

/** Reads Ogg Opus files through libopusfile. Opus always decodes at 48 kHz; the reader
    delivers float samples, and a stream that ends before its stated length, or fails, makes
    the read report failure. Writing is not offered. */
class OpusAudioFormat : public DecodingAudioFormat
{
public:
    OpusAudioFormat();

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;
};
