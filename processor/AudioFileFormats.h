#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace temolan
{
/** Registers the formats that the file player and the export read, WAV first (the default):
    WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3. */
void registerAudioFileFormats (juce::AudioFormatManager& manager);

/** A reader for the file, or nothing when no registered format reads it or its header
    describes audio that cannot be played: no channels or more than the format holds, a bit
    depth the format's reader does not decode, a rate outside 1 kHz .. 768 kHz, or a length
    that the file's bytes could never hold. An uncompressed file cut short keeps a reader
    whose length is what the file still holds. */
std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& manager,
                                                                const juce::File& file);
} // namespace temolan
