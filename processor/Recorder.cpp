/*
 * Runs one recording at a time, from start to stop. start claims a free file name, opens a checked
 * stream on it and wraps that stream in a format writer. It then hands the writer to a
 * RecordingWriter that drains on the background thread, with a TakeCheckpoint keeping the file
 * readable and a TakeRescue holding a second handle on it. The audio thread reaches the writer
 * only through activeWriter, under a try-lock on writerLock: start publishes it last and stop
 * clears it first. stop then destroys the writer, gathers the failure flags and asks the rescue to
 * write the take back if it vanished; those results stay readable until the next start.
 */
#include "processor/Recorder.h"

#include "processor/OggVorbisTakeWriter.h"
#include "processor/TakeCheckpoint.h"

#include <cstdio>

namespace temolan
{
namespace
{
// Buffer size of the take's output stream; each checkpoint writes this buffer out to the file.
constexpr int streamBufferBytes = 32768;

juce::String formatRate (double rate)
{
    char text[64];
    // "%g" keeps a rate short: 44100.0 gives "44100", 88200.5 gives "88200.5".
    std::snprintf (text, sizeof (text), "%g", rate);
    return text;
}
} // namespace

Recorder::Recorder()
{
    // One thread for the recorder's whole life; each take's RecordingWriter adds itself to it as a
    // client.
    writerThread.startThread (juce::Thread::Priority::normal);
}

Recorder::~Recorder()
{
    // Finishes the last take while the writer thread still runs, then gives that thread up to 2000
    // ms to end.
    stop();
    writerThread.stopThread (2000);
}

juce::String Recorder::getFileExtension (int format)
{
    // Any value other than 1 or 2 means WAV, the same mapping start uses.
    switch (format)
    {
        case 1:  return ".flac";
        case 2:  return ".ogg";
        default: return ".wav";
    }
}

bool Recorder::setError (juce::String* error, const juce::String& message)
{
    if (error != nullptr)
        *error = message;
    return false;
}

bool Recorder::hasWriteFailed() const noexcept
{
    // While recording, both the format writer's result and the stream's own status count; between
    // takes the result of the last stop stands.
    if (writer != nullptr)
        return writer->hasFailed() || (streamStatus != nullptr && streamStatus->failed.load());

    return lastRecordingFailed;
}

bool Recorder::start (const juce::File& requestedFile, double rate, int format, juce::String* error)
{
    stop();

    // Rejects zero, negative, NaN (every comparison with NaN is false) and infinite rates.
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return setError (error, "The audio device is not running.");

    const auto folder = requestedFile.getParentDirectory();

    if (requestedFile == juce::File())
        return setError (error, "Could not write to " + folder.getFullPathName());

    folder.createDirectory();

    // Claim a name that nothing uses yet: a take from the same second, or any other file,
    // must never be overwritten or deleted.
    auto status = std::make_shared<CheckedFileOutputStream::Status>();
    std::unique_ptr<CheckedFileOutputStream> stream;
    juce::File target;

    // Attempt 1 is the requested name itself, attempt 2 "name (2).ext", and so on. The loop stops
    // at the first opened stream, or at a failure other than a taken path, since another name
    // would not help there.
    for (int attempt = 1; attempt <= maxTakeNameAttempts; ++attempt)
    {
        target = numberedTakeName (requestedFile, attempt);
        stream = std::make_unique<CheckedFileOutputStream> (target, (size_t) streamBufferBytes, status);

        if (stream->openedOk() || ! stream->pathWasTaken())
            break;
    }

    if (stream == nullptr || ! stream->openedOk())
        return setError (error, "Could not write to " + folder.getFullPathName());

    // The status is shared by every attempt, so a refused name must not count against the take.
    status->failed = false;

    const int index = (format == 1 || format == 2) ? format : 0;
    std::unique_ptr<juce::AudioFormat> audioFormat;
    int bits = 24, quality = 0;

    if (index == 1)
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
    else if (index == 2)
    {
        audioFormat = std::make_unique<OggVorbisTakeFormat>();
        bits = 16;
        quality = 8;
    }
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();

    // Kept before the move, so the checkpoint and the rescue can reach the stream while the format
    // writer owns it.
    auto& output = *stream; // owned by the format writer from here on
    auto formatWriter = createStereoWriter (*audioFormat, std::move (stream), target, rate, bits, quality);

    if (formatWriter == nullptr)
        return setError (error, "This format cannot record at " + formatRate (rate) + " Hz.");

    const auto container = index == 1 ? TakeCheckpoint::Container::flac
                         : index == 2 ? TakeCheckpoint::Container::ogg
                                      : TakeCheckpoint::Container::wav;
    // Shared so that the lambda below keeps the checkpoint alive for as long as the
    // RecordingWriter holds it.
    auto checkpoint = std::make_shared<TakeCheckpoint> (container, output, target);

    rescue = std::make_unique<TakeRescue> (output.getDescriptor(), target);
    writer = std::make_unique<RecordingWriter> (std::move (formatWriter), writerThread, fifoSamples,
                                                [checkpoint] (juce::AudioFormatWriter& formatWriterToMend, juce::int64 samples)
                                                { return checkpoint->update (formatWriterToMend, samples); });
    streamStatus = std::move (status);
    lastRecordingFailed = false;
    takeWrittenBack = false;
    takeLost = false;
    file = target;
    sampleRate = rate;
    samplesWritten.exchange (0);

    // Published last, under the lock, so the audio thread only ever sees a writer that is fully
    // set up.
    const juce::SpinLock::ScopedLockType lock (writerLock);
    activeWriter.exchange (writer.get());
    return true;
}

bool Recorder::stop (juce::String* error)
{
    if (writer == nullptr)
        return true;

    {
        // Taking the lock waits out a write in progress; afterwards no audio-thread call can reach
        // writer.
        const juce::SpinLock::ScopedLockType lock (writerLock);
        activeWriter.exchange (nullptr);
    }

    // Writes out what is queued and completes the file; the stream reports how that went.
    const bool writerFailed = writer->hasFailed();
    // Destruction drains the FIFO and completes the file; the stream status read next covers those
    // writes too.
    writer.reset();

    lastRecordingFailed = writerFailed || (streamStatus != nullptr && streamStatus->failed.load());
    streamStatus.reset();

    // A take removed meanwhile, by itself or with its folder, lives on only in the open
    // handle: write it back.
    const auto outcome = rescue != nullptr ? rescue->restore (file) : TakeRescue::Outcome::inPlace;
    rescue.reset();
    takeWrittenBack = outcome == TakeRescue::Outcome::writtenBack;
    takeLost = outcome == TakeRescue::Outcome::lost;

    // A lost take is reported ahead of an incomplete one.
    if (takeLost)
        return setError (error, lostMessage);

    if (lastRecordingFailed)
        return setError (error, incompleteMessage);

    return true;
}

void Recorder::write (const float* const* channels, int numSamples) noexcept
{
    if (channels == nullptr || numSamples <= 0)
        return;

    // Only one try: while start or stop holds the lock, the block is dropped rather than waited
    // for.
    const juce::SpinLock::ScopedTryLockType lock (writerLock);

    if (! lock.isLocked())
        return;

    if (auto* target = activeWriter.load())
        if (target->write (channels, numSamples))
            samplesWritten.fetch_add (numSamples);
}

juce::File recordingsFolder()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    // With no music folder the result is empty, which start refuses.
    if (music == juce::File())
        return {};

    return music.getChildFile ("TEMOLAN");
}

juce::File recordingFileFor (const juce::Time& startTime, int format)
{
    const auto folder = recordingsFolder();
    // Names resolve to the second; a second take within the same second gets " (2)" from start.
    const auto name = "TEMOLAN " + startTime.formatted ("%Y-%m-%d %H-%M-%S") + Recorder::getFileExtension (format);
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}
} // namespace temolan
