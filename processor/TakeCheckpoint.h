#pragma once

#include "processor/CheckedFileOutputStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace temolan
{
/** Keeps a take on disk readable while it is being recorded, so that a program killed in the
    middle of a recording (a crash, SIGKILL, a power cut) leaves a file that plays up to its
    last checkpoint instead of one whose header says it is empty.

    - WAV: the RIFF and data sizes of the header are rewritten to what has been written.
    - FLAC: the total sample count of STREAMINFO is set to a count that the frames written so
      far surely hold (the encoder still holds up to one block that is not written yet).
    - Ogg Vorbis: the page being filled is closed (OggVorbisTakeFormat's writer); readers stop
      at the last whole page.

    Each checkpoint then writes everything out to the file, and a thread of its own waits
    until that is on the disk: a slow disk must not hold up the writer thread, whose FIFO lasts
    a third of a second at 192 kHz. The checkpoint runs on the recorder's writer thread, between
    two writes of the format writer, which owns the stream: nothing else touches the stream
    meanwhile. */
class TakeCheckpoint
{
public:
    enum class Container { wav, flac, ogg };

    TakeCheckpoint (Container container, CheckedFileOutputStream& stream, const juce::File& file);
    /** Waits for a sync in progress. */
    ~TakeCheckpoint();

    /** samplesWritten: samples per channel handed to the format writer so far. Returns false
        when the file could not be brought up to date, now or at the sync before. */
    bool update (juce::AudioFormatWriter& writer, juce::int64 samplesWritten);

    /** The FLAC sample count that the frames written so far surely hold. The encoder writes a
        frame once it holds a block and one sample more; its blocks are at most 4096 samples
        for every compression level JUCE selects, so two blocks cover it with room. */
    static juce::int64 flacSamplesOnDisk (juce::int64 samplesWritten) noexcept;

private:
    class DiskSync;

    bool writeFlacSampleCount (juce::int64 total, unsigned int bitsPerSample);

    Container container;
    CheckedFileOutputStream& stream;
    std::unique_ptr<DiskSync> diskSync;
};
} // namespace temolan
