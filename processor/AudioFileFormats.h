#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace temolan
{
/** Registers the formats that the file player and the export read, WAV first (the default):
    WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3. */
void registerAudioFileFormats (juce::AudioFormatManager& manager);

/** A reader for the file, or nothing when no registered format reads it or its header
    describes no playable audio (no channels, a rate that is not a positive number, or a
    negative length). */
std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& manager,
                                                                const juce::File& file);
} // namespace temolan
