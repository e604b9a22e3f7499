#include "processor/Recorder.h"

#include <cstdio>

namespace
{
constexpr int streamBufferBytes = 32768;

// Beyond this many takes of the same name something else is wrong; give up rather than spin.
constexpr int maxNameAttempts = 10000;

juce::String formatRate (double rate)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%g", rate);
    return text;
}

juce::File numberedSibling (const juce::File& file, int number)
{
    if (number < 2)
        return file;

    return file.getSiblingFile (file.getFileNameWithoutExtension() + " (" + juce::String (number) + ")"
                                + file.getFileExtension());
}
} // namespace

Recorder::Recorder()
{
    writerThread.startThread (juce::Thread::Priority::normal);
}

Recorder::~Recorder()
{
    stop();
    writerThread.stopThread (2000);
}

juce::String Recorder::getFileExtension (int format)
{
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
    if (writer != nullptr)
        return writer->hasFailed() || (streamStatus != nullptr && streamStatus->failed.load());

    return lastRecordingFailed;
}

bool Recorder::start (const juce::File& requestedFile, double rate, int format, juce::String* error)
{
    stop();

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

    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt)
    {
        target = numberedSibling (requestedFile, attempt);
        stream = std::make_unique<CheckedFileOutputStream> (target, (size_t) streamBufferBytes, status);

        if (stream->openedOk() || ! stream->pathWasTaken())
            break;
    }

    if (stream == nullptr || ! stream->openedOk())
        return setError (error, "Could not write to " + folder.getFullPathName());

    status->failed = false;

    const int index = (format == 1 || format == 2) ? format : 0;
    std::unique_ptr<juce::AudioFormat> audioFormat;
    int bits = 24, quality = 0;

    if (index == 1)
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
    else if (index == 2)
    {
        audioFormat = std::make_unique<juce::OggVorbisAudioFormat>();
        bits = 16;
        quality = 8;
    }
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();

    auto formatWriter = createStereoWriter (*audioFormat, std::move (stream), target, rate, bits, quality);

    if (formatWriter == nullptr)
        return setError (error, "This format cannot record at " + formatRate (rate) + " Hz.");

    writer = std::make_unique<RecordingWriter> (std::move (formatWriter), writerThread, fifoSamples);
    streamStatus = std::move (status);
    lastRecordingFailed = false;
    file = target;
    sampleRate = rate;
    samplesWritten.exchange (0);

    const juce::SpinLock::ScopedLockType lock (writerLock);
    activeWriter.exchange (writer.get());
    return true;
}

bool Recorder::stop (juce::String* error)
{
    if (writer == nullptr)
        return true;

    {
        const juce::SpinLock::ScopedLockType lock (writerLock);
        activeWriter.exchange (nullptr);
    }

    // Writes out what is queued and completes the file; the stream reports how that went.
    const bool writerFailed = writer->hasFailed();
    writer.reset();

    lastRecordingFailed = writerFailed || (streamStatus != nullptr && streamStatus->failed.load());
    streamStatus.reset();

    if (lastRecordingFailed)
        return setError (error, incompleteMessage);

    return true;
}

void Recorder::write (const float* const* channels, int numSamples) noexcept
{
    if (channels == nullptr || numSamples <= 0)
        return;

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

    if (music == juce::File())
        return {};

    return music.getChildFile ("TEMOLAN");
}

juce::File recordingFileFor (const juce::Time& startTime, int format)
{
    const auto folder = recordingsFolder();
    const auto name = "TEMOLAN " + startTime.formatted ("%Y-%m-%d %H-%M-%S") + Recorder::getFileExtension (format);
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}
