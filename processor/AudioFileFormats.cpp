#include "processor/AudioFileFormats.h"

#include "processor/OpusAudioFormat.h"

#include <cmath>

namespace temolan
{
void registerAudioFileFormats (juce::AudioFormatManager& manager)
{
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new OpusAudioFormat(), false);
    manager.registerFormat (new juce::MP3AudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& manager,
                                                                const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));

    if (reader == nullptr)
        return {};

    // A damaged header can claim a rate of 0 or no channels; nothing downstream can play that.
    if (reader->numChannels < 1 || ! std::isfinite (reader->sampleRate) || reader->sampleRate <= 0.0
        || reader->lengthInSamples < 0)
        return {};

    return reader;
}
} // namespace temolan
