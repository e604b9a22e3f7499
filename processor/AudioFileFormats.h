#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace temolan
{
/** Registers the formats that the file player, the thumbnail and the export read, WAV first
    (the default): WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3, all read through libsndfile. */
void registerAudioFileFormats (juce::AudioFormatManager& manager);

/** A reader for the file, or nothing when no registered format reads it or its header
    describes audio that cannot be played: no channels or more than the format holds, a
    sample type outside what the format is read for, a rate outside 1 kHz .. 768 kHz, a chunk
    that ends past the file, or a length that the file's bytes could never hold. An
    uncompressed file cut short keeps a reader whose length is what the file still holds; a
    compressed one keeps its stated length, and its reader (a temolan::SndfileReader) says
    where the sound ran out. */
std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& manager,
                                                                const juce::File& file);

/** Where the reader's sound ran out before the length it states (a cut file, or one cut or
    damaged while it was read), as far as the reader tells after a failed read; otherwise
    `unknown`. */
juce::int64 findEarlyEnd (const juce::AudioFormatReader& reader, juce::int64 unknown);

/** The length the file's header states: more than lengthInSamples for an uncompressed file
    cut short, whose reader counts only what the file holds. */
juce::int64 statedLengthOf (const juce::AudioFormatReader& reader);
} // namespace temolan
