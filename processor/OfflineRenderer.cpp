#include "processor/OfflineRenderer.h"

#include "processor/AudioFileFormats.h"
#include "processor/CheckedFileOutputStream.h"
#include "processor/TemolanAudioProcessor.h"

#include <cstdio>
#include <sys/stat.h>

namespace
{
constexpr int streamBufferBytes = 32768;

bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    // Links and other spellings of one path lead to the same file.
    struct stat statA, statB;
    return ::stat (a.getFullPathName().toRawUTF8(), &statA) == 0
        && ::stat (b.getFullPathName().toRawUTF8(), &statB) == 0
        && statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
}
} // namespace

OfflineRenderer::OfflineRenderer()
    : juce::Thread ("TEMOLAN export")
{
}

OfflineRenderer::~OfflineRenderer()
{
    stopThread (10000);
}

bool OfflineRenderer::start (const ExportJob& newJob, Callback callback)
{
    if (isThreadRunning())
        return false;

    if (formatManager.getNumKnownFormats() == 0)
        temolan::registerAudioFileFormats (formatManager);

    job = newJob;
    onFinished = std::move (callback);
    progress.store (0.0f);

    processor.reset();
    processor = std::make_unique<TemolanAudioProcessor> (false);

    return startThread (juce::Thread::Priority::low);
}

void OfflineRenderer::run()
{
    juce::String message;
    const bool ok = render (job, *processor, formatManager, &progress,
                            [this] { return threadShouldExit(); }, message);

    if (onFinished == nullptr)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->hasStopMessageBeenSent())
        return;

    juce::MessageManager::callAsync ([callback = onFinished, ok, message] { callback (ok, message); });
}

juce::File OfflineRenderer::temporaryFileFor (const juce::File& target, const juce::File& source)
{
    const auto base = target.getFileNameWithoutExtension() + ".part";
    auto temporary = target.getSiblingFile (base + ".wav");

    // Exporting "Take.part.wav" to "Take.wav" must not write over, and then delete, the source.
    for (int number = 2; isSameFile (temporary, source) && number < 10000; ++number)
        temporary = target.getSiblingFile (base + "-" + juce::String (number) + ".wav");

    return temporary;
}

bool OfflineRenderer::render (const ExportJob& job, TemolanAudioProcessor& processor,
                              juce::AudioFormatManager& formatManager, std::atomic<float>* progress,
                              const CancelTest& shouldCancel, juce::String& message)
{
    auto reader = temolan::createAudioFileReader (formatManager, job.source);

    if (reader == nullptr)
    {
        message = "Could not read " + job.source.getFileName();
        return false;
    }

    const double sampleRate = reader->sampleRate;
    const juce::int64 sourceLength = reader->lengthInSamples;
    const int sourceChannels = (int) reader->numChannels;

    const auto temporary = temporaryFileFor (job.target, job.source);

    if (job.target == juce::File() || isSameFile (temporary, job.source))
    {
        message = "Could not write to " + job.target.getParentDirectory().getFullPathName();
        return false;
    }

    temporary.deleteFile();

    // The stream creates the file afresh or fails; it never appends to an older file.
    auto status = std::make_shared<CheckedFileOutputStream::Status>();
    auto stream = std::make_unique<CheckedFileOutputStream> (temporary, (size_t) streamBufferBytes, status);

    if (! stream->openedOk())
    {
        message = "Could not write to " + job.target.getParentDirectory().getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    auto writer = createStereoWriter (wav, std::move (stream), temporary, sampleRate, 24, 0);

    if (writer == nullptr)
    {
        message = "Could not create the WAV writer";
        return false;
    }

    const auto writeFailed = [&]
    {
        writer.reset();
        temporary.deleteFile();
        message = "Writing failed (disk full?)";
        return false;
    };

    if (! job.state.isEmpty())
        processor.setStateInformation (job.state.getData(), (int) job.state.getSize());

    // A state saved with bypass on must still render the processed sound.
    if (auto* bypass = processor.parameters.getParameter ("bypass"))
        bypass->setValueNotifyingHost (0.0f);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const juce::int64 latency = juce::jmax (0, processor.getLatencySamples());
    const juce::int64 total = latency + sourceLength;
    juce::int64 position = 0;
    juce::int64 skip = latency;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    bool cancelled = false;

    while (total >= 1)
    {
        if (shouldCancel != nullptr && shouldCancel())
        {
            cancelled = true;
            break;
        }

        const int n = (int) juce::jmin ((juce::int64) blockSize, total - position);
        buffer.clear();

        if (position < sourceLength)
        {
            const int count = (int) juce::jmin ((juce::int64) n, sourceLength - position);
            float* destinations[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };

            if (! reader->read (destinations, juce::jmin (2, sourceChannels), position, count))
            {
                writer.reset();
                temporary.deleteFile();
                message = "Could not read " + job.source.getFileName();
                return false;
            }

            if (sourceChannels <= 1 && count >= 1)
                buffer.copyFrom (1, 0, buffer, 0, 0, count);
        }

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        processor.processBlock (block, midi);

        const int s = (int) juce::jmin (skip, (juce::int64) n);
        skip -= s;

        if (n - s >= 1 && (! writer->writeFromAudioSampleBuffer (block, s, n - s) || status->failed.load()))
            return writeFailed();

        if (progress != nullptr)
            progress->store ((float) ((double) (position + n) / (double) juce::jmax ((juce::int64) 1, total)));

        position += blockSize;

        if (position >= total)
            break;
    }

    // Completes the WAV file: the header is rewritten with the final length.
    writer.reset();

    if (cancelled)
    {
        temporary.deleteFile();
        message = "Export cancelled";
        return false;
    }

    if (status->failed.load())
        return writeFailed();

    // rename(2) replaces the target in one step: there is never a moment without it.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), job.target.getFullPathName().toRawUTF8()) != 0)
    {
        message = "Could not replace " + job.target.getFullPathName();
        return false;
    }

    message = "Exported " + job.target.getFileName();
    return true;
}
