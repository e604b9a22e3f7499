#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace temolan
{
/** Ogg Vorbis for recordings: JUCE's format with a writer that can also close the page it is
    filling (flush). JUCE's writer ends a page only when it is full, which with quiet or plain
    sound takes seconds, so a take cut off while recording would lose them; a take flushed
    regularly keeps everything up to its last flush. Variable bit rate at quality index x 0.1,
    as JUCE's. */
class OggVorbisTakeFormat : public juce::OggVorbisAudioFormat
{
public:
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;
    using juce::OggVorbisAudioFormat::createWriterFor;
};
} // namespace temolan
