#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "processor/CheckedFileOutputStream.h"
#include "processor/RecordingWriter.h"
#include "processor/TakeRescue.h"

#include <atomic>
#include <memory>

namespace temolan
{
/** Records what the standalone program plays out into a new WAV, FLAC or Ogg Vorbis file.

    The audio thread hands each finished block over with one try of a spin lock and a copy
    into a FIFO; a background thread writes the file. A block that cannot be handed over at
    once is left out of the recording rather than stalling the audio. */
class Recorder
{
public:
    static constexpr int fifoSamples = 65536;

    Recorder();
    ~Recorder();

    /** Starts a two-channel recording at the given rate; format 1 is FLAC (24 bit), 2 Ogg
        Vorbis (16 bit), anything else WAV (24 bit). A recording in progress is finished
        first. An existing file is never touched: when the path is taken, the recording goes
        to the first free name "<name> (2)", "<name> (3)", ... beside it (see getFile).
        On failure the recorder stays idle and error, when given, receives the message. */
    bool start (const juce::File& file, double sampleRate, int format, juce::String* error);

    /** Finishes the recording in progress, if any. The file is kept up to date on disk while
        recording, so that a take cut off by a crash keeps all but its last moments. When the
        take or its folder was removed while recording, the take is written back (see
        wasTakeWrittenBack) and getFile names where it went. Returns false, with the message in
        error when given, when the finished file could not be written completely or the take
        could not be written back (see wasTakeLost). */
    bool stop (juce::String* error = nullptr);

    /** Audio thread: records the block (exactly two channel pointers) unless the hand-off
        is busy or the FIFO is full. Never waits. */
    void write (const float* const* channels, int numSamples) noexcept;

    bool isRecording() const noexcept { return activeWriter.load() != nullptr; }
    juce::int64 getSamplesWritten() const noexcept { return samplesWritten.load(); }
    double getSampleRate() const noexcept { return sampleRate; }
    juce::File getFile() const { return file; }

    /** True when writing the current (or last) recording failed somewhere, e.g. on a full
        disk: the file on disk then lacks audio that was handed over. */
    bool hasWriteFailed() const noexcept;

    /** After stop: the take's file had gone from its place (it or its folder was removed
        while recording) and the take was written back into its folder, made again when
        needed, or into the home folder when that could not be. */
    bool wasTakeWrittenBack() const noexcept { return takeWrittenBack; }
    /** After stop: the take's file had gone from its place and could not be written back. */
    bool wasTakeLost() const noexcept { return takeLost; }

    static juce::String getFileExtension (int format);
    static bool setError (juce::String* error, const juce::String& message);

    static inline const juce::String incompleteMessage { "The recording is incomplete: writing failed (disk full?)" };
    static inline const juce::String lostMessage { "The take was removed while recording and could not be saved again." };

private:
    friend struct RecorderTestAccess;

    juce::TimeSliceThread writerThread { "TEMOLAN recorder" };
    std::unique_ptr<RecordingWriter> writer;
    std::atomic<RecordingWriter*> activeWriter { nullptr };
    juce::SpinLock writerLock;
    std::atomic<juce::int64> samplesWritten { 0 };
    double sampleRate = 0.0;
    juce::File file;
    std::shared_ptr<CheckedFileOutputStream::Status> streamStatus;
    std::unique_ptr<TakeRescue> rescue;
    bool lastRecordingFailed = false, takeWrittenBack = false, takeLost = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Recorder)
};

/** The folder that recordings go to: "TEMOLAN" in the user's music folder. */
juce::File recordingsFolder();

/** The file for a recording started at the given local time, in recordingsFolder:
    "TEMOLAN 2026-03-07 14-05-09" and the extension of the format. */
juce::File recordingFileFor (const juce::Time& startTime, int format);
} // namespace temolan
