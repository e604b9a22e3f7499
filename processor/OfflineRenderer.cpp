#include "processor/OfflineRenderer.h"

#include "processor/AudioFileFormats.h"
#include "processor/CheckedFileOutputStream.h"
#include "processor/ExportTemporaries.h"
#include "processor/TemolanAudioProcessor.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace temolan
{
namespace
{
constexpr int streamBufferBytes = 32768;

bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    // Links, hard links and other spellings of one path lead to the same file.
    struct stat statA, statB;
    return ::stat (a.getFullPathName().toRawUTF8(), &statA) == 0
        && ::stat (b.getFullPathName().toRawUTF8(), &statB) == 0
        && statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
}

// The file a chain of symbolic links ends at (the path itself when it is no link), so that an
// export onto a link writes the file it points to and the link stays a link.
juce::File followLinks (const juce::File& file)
{
    auto current = file;

    for (int hop = 0; hop < 40 && current.isSymbolicLink(); ++hop)
    {
        char destination[4096];
        const auto length = ::readlink (current.getFullPathName().toRawUTF8(), destination, sizeof (destination) - 1);

        if (length <= 0)
            break;

        destination[length] = 0;
        current = current.getParentDirectory().getChildFile (juce::String::fromUTF8 (destination, (int) length));
    }

    return current;
}

// The longest file name the target's folder takes, in bytes.
size_t longestNameIn (const juce::File& folder)
{
    const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return limit > 0 ? (size_t) limit : (size_t) 255;
}

// The target's name without its extension, cut (at a character) so that the temporary's name
// ("<stem>.part-<8 hex digits>.wav") fits in the folder whatever the target's length.
juce::String temporaryStemFor (const juce::File& target)
{
    const auto room = longestNameIn (target.getParentDirectory()) - std::strlen (".part-00000000.wav");
    auto stem = target.getFileNameWithoutExtension();

    while (stem.getNumBytesAsUTF8() > room)
        stem = stem.dropLastCharacters (1);

    return stem.isEmpty() ? juce::String ("export") : stem;
}

// Why the target (after its links) cannot be written by the export, or nothing: only a
// regular file is replaced, as a pipe or a device would be swapped for a file that stands in
// its place. A link to a file that does not exist yet is written through, as a link to a file
// is (the link is where the user keeps that file), as long as the folder it names exists; a
// link into a missing folder, or a loop of links, leads nowhere.
juce::String whyNotReplaceable (const juce::File& target, const juce::File& destination)
{
    struct stat info {};

    if (::lstat (destination.getFullPathName().toRawUTF8(), &info) != 0)
    {
        if (errno == ENOENT && target.isSymbolicLink() && ! destination.getParentDirectory().isDirectory())
            return "it is a link into a folder that does not exist";

        return {};
    }

    if (S_ISREG (info.st_mode))
        return {};
    if (S_ISDIR (info.st_mode))
        return "it is a folder";
    if (S_ISFIFO (info.st_mode))
        return "it is a named pipe";
    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return "it is a device";
    if (S_ISSOCK (info.st_mode))
        return "it is a socket";
    if (S_ISLNK (info.st_mode))
        return "it is a link that leads nowhere";
    return "it is not a regular file";
}

// Creates the temporary file beside the target under a name nobody else uses: a random part,
// and a file that must not exist yet. Nothing that stood there before is ever touched.
std::unique_ptr<CheckedFileOutputStream> createTemporaryFile (const juce::File& target,
                                                               std::shared_ptr<CheckedFileOutputStream::Status> status,
                                                               juce::File& temporary)
{
    std::random_device randomSource;
    const auto stem = temporaryStemFor (target);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto randomPart = juce::String::toHexString ((juce::int64) randomSource()).paddedLeft ('0', 8);
        temporary = target.getSiblingFile (stem + ".part-" + randomPart + ".wav");
        auto stream = std::make_unique<CheckedFileOutputStream> (temporary, (size_t) streamBufferBytes, status);

        if (stream->openedOk())
            return stream;

        if (! stream->pathWasTaken())
            break;
    }

    temporary = juce::File();
    return {};
}

// Seconds to one decimal; what the file holds is rounded down, so the message never
// promises more than was written.
juce::String secondsText (juce::int64 samples, double sampleRate, bool roundDown)
{
    const double tenths = (double) samples / sampleRate * 10.0;
    return juce::String ((roundDown ? std::floor (tenths) : std::round (tenths)) / 10.0, 1);
}

// Closes the descriptor that keeps the temporary file locked.
struct LockHolder
{
    int descriptor = -1;
    ~LockHolder()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }
};
} // namespace

bool OfflineRenderer::isNameTooLong (const juce::File& target)
{
    return (size_t) target.getFileName().getNumBytesAsUTF8() > longestNameIn (target.getParentDirectory());
}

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

    if (job.target == juce::File())
    {
        message = "Could not write to " + job.target.getParentDirectory().getFullPathName();
        return false;
    }

    // Rendering a file onto itself would replace the original with the processed sound.
    const auto destination = followLinks (job.target);

    if (isSameFile (destination, job.source))
    {
        message = "Could not replace " + job.target.getFullPathName();
        return false;
    }

    if (const auto why = whyNotReplaceable (job.target, destination); why.isNotEmpty())
    {
        message = "Could not replace " + job.target.getFullPathName() + ": " + why;
        return false;
    }

    if (isNameTooLong (destination))
    {
        message = "Could not write " + destination.getFullPathName() + ": the file name is too long";
        return false;
    }

    // What an export that was killed left behind in this folder goes now.
    temolan::exportTemporaries::removeStale (destination.getParentDirectory());

    auto status = std::make_shared<CheckedFileOutputStream::Status>();
    juce::File temporary;
    auto stream = createTemporaryFile (destination, status, temporary);

    if (stream == nullptr)
    {
        message = "Could not write to " + job.target.getParentDirectory().getFullPathName();
        return false;
    }

    // Held until the file is renamed or deleted, so that another export's tidying leaves it.
    LockHolder lock { stream->duplicateDescriptor() };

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
    if (auto* bypass = processor.getParameterTree().getParameter (temolan::parameterTable[temolan::pBypass].id))
        bypass->setValueNotifyingHost (0.0f);

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const juce::int64 latency = juce::jmax (0, processor.getLatencySamples());
    juce::int64 soundLength = sourceLength; // shorter once the source ran out early
    juce::int64 total = latency + sourceLength;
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

        int n = (int) juce::jmin ((juce::int64) blockSize, total - position);
        buffer.clear();

        if (position < soundLength)
        {
            int count = (int) juce::jmin ((juce::int64) n, soundLength - position);
            float* destinations[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };

            if (! reader->read (destinations, juce::jmin (2, sourceChannels), position, count))
            {
                // The source ended early (cut, truncated or damaged while we read): what came
                // before is exported and the message says how much; nothing at all is a failure.
                // A reader that does not say where it ran out keeps the blocks before this one.
                soundLength = juce::jmax (position, temolan::findEarlyEnd (*reader, position));

                if (soundLength <= 0)
                {
                    writer.reset();
                    temporary.deleteFile();
                    message = "Could not read " + job.source.getFileName();
                    return false;
                }

                const int valid = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, soundLength - position);
                buffer.clear (valid, blockSize - valid);
                count = valid;
                total = latency + soundLength;
                n = (int) juce::jmin ((juce::int64) n, total - position);

                if (n <= 0)
                    break;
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

    // A replaced file keeps who may read it: a private take stays private.
    temolan::exportTemporaries::copyModeAndOwner (lock.descriptor, destination);

    // rename(2) replaces the target in one step: there is never a moment without it.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
    {
        temporary.deleteFile();
        message = "Could not replace " + job.target.getFullPathName();
        return false;
    }

    // An uncompressed file cut short reads as what it holds; its header tells what it lacks.
    const auto statedLength = temolan::statedLengthOf (*reader);

    if (soundLength < sourceLength || statedLength > sourceLength)
        message = "Exported " + secondsText (soundLength, sampleRate, true) + " of "
                + secondsText (juce::jmax (statedLength, sourceLength), sampleRate, false) + " s: the source ended early";
    else
        message = "Exported " + job.target.getFileName();

    return true;
}
} // namespace temolan
