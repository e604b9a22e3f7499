/*
 * Downloads an installer into a freshly made private folder and keeps it only after its size,
 * SHA-256 and, when a check is given, its signer pass. launchDownload runs runDownload on a worker
 * thread. runDownload clears tempFolder and makes a randomly named owner-only subfolder. It then
 * calls the task's download function, normally downloadToFile, with a progress callback that
 * publishes the byte count to the shared DownloadJob and reads its cancel flag. Each failure after
 * the folder exists removes that folder. The outcome returns to the message thread through
 * callAsync.
 */
#include "update/InstallerDownload.h"

#include "platform/PrivateFiles.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

namespace bmc::update
{
namespace
{
constexpr int downloadConnectionTimeoutMs = 15000;
// Size of each read and of the single buffer used for the whole transfer.
constexpr int pieceBytes = 65536;

// The folder is made new, owner-only and under an unguessable name, so nobody else can
// have placed or can swap anything in it between the checks and the installer's start.
bool makeTaskFolder (const juce::File& tempFolder, const juce::File& folder)
{
    const auto parent = tempFolder.getParentDirectory();
    // Only the parent is made as a plain folder. tempFolder and the task folder come from the
    // private-folder helpers.
    if (! parent.isDirectory() && ! parent.createDirectory())
        return false;
    return platform::ensurePrivateFolder (tempFolder) && platform::createPrivateFolder (folder);
}
} // namespace

juce::File defaultTempFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("TEMOLAN-update");
}

juce::URL installerUrl (const UpdateInfo& info, const juce::String& downloadsUrl)
{
    // No separator is inserted, so downloadsUrl has to end with its own.
    return juce::URL (downloadsUrl + info.file);
}

bool downloadToFile (const juce::URL& address, const juce::File& target, juce::int64 expectedSize,
                     const std::function<bool (juce::int64)>& progress)
{
    int status = 0;
    auto stream = address.createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs (downloadConnectionTimeoutMs)
            .withStatusCode (&status));
    // A missing stream or any status other than 200 fails before a file is created, leaving
    // nothing to remove.
    if (stream == nullptr || status != 200)
        return false;

    auto output = platform::createNewPrivateFile (target);
    if (output == nullptr)
        return false;

    // An empty body leaves an empty file and succeeds only when zero bytes were expected.
    if (stream->isExhausted())
    {
        output->flush();
        return expectedSize == 0;
    }

    juce::HeapBlock<char> buffer (pieceBytes);
    juce::int64 total = 0;

    for (;;)
    {
        const int n = stream->read (buffer.get(), pieceBytes);
        if (n > 0)
        {
            total += n;
            // The limit is checked before writing. With expectedSize 100000, the second 65536-byte
            // piece brings total to 131072 and fails without being written.
            if (total > expectedSize)
                return false;
            if (! output->write (buffer.get(), (size_t) n))
                return false;
            if (progress && ! progress (total))
                return false;
            // The loop ends on a read of zero or less, or on exhaustion. The equality test below
            // then turns a short body into false.
            if (! stream->isExhausted())
                continue;
        }

        output->flush();
        return total == expectedSize;
    }
}

bool verifyDownload (const UpdateInfo& info, const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() != info.size)
        return false;

    juce::FileInputStream input (file);
    if (! input.openedOk())
        return false;

    // The digest's hex text is compared as text with info.sha256, which parseSignedList stores
    // lower-cased.
    return juce::SHA256 (input).toHexString() == info.sha256;
}

juce::String randomFolderName (juce::uint64 value)
{
    return juce::String::toHexString (value);
}

DownloadOutcome runDownload (const DownloadTask& task)
{
    // Without a random value the result is saveFailed, before tempFolder is touched, and the
    // installer file is left empty.
    const auto random = task.randomSource ? task.randomSource() : platform::secureRandom64();
    if (! random)
        return { DownloadResult::saveFailed, {} };

    const auto folder = task.tempFolder.getChildFile (randomFolderName (*random));
    const auto target = folder.getChildFile (task.offer.file);

    // Earlier downloads' installers go; a link in its place is removed, never followed.
    task.tempFolder.deleteRecursively (false);

    if (! makeTaskFolder (task.tempFolder, folder))
        return { DownloadResult::saveFailed, target };

    // Without a shared job a private one is made, so progress still has a target and cancel stays
    // false.
    auto job = task.job != nullptr ? task.job : std::make_shared<DownloadJob>();
    auto progress = [job] (juce::int64 total)
    {
        job->received.store (total);
        // Returning the inverted cancel flag is what makes downloadToFile stop mid-transfer.
        return ! job->cancelled.load();
    };

    // An empty download function counts as an incomplete transfer, giving downloadFailed.
    const bool complete = task.download && task.download (task.installerUrl, target, task.offer.size, progress);

    auto fail = [&] (DownloadResult result)
    {
        folder.deleteRecursively (false);
        return DownloadOutcome { result, target };
    };

    // Cancel is tested first, so a cancel that arrives after a complete transfer still reports
    // cancelled and removes the file.
    if (job->cancelled.load())
        return fail (DownloadResult::cancelled);
    if (! complete)
        return fail (DownloadResult::downloadFailed);
    if (! verifyDownload (task.offer, target))
        return fail (DownloadResult::fileMismatch);

    // With no check set, a file that passed size and hash is ready. unsignedBuild is let through
    // just like accepted.
    if (task.verifySignature)
    {
        switch (task.verifySignature (target))
        {
            case SignatureVerdict::refused:           return fail (DownloadResult::notSigned);
            case SignatureVerdict::revocationUnknown: return fail (DownloadResult::signatureUnchecked);
            case SignatureVerdict::accepted:
            case SignatureVerdict::unsignedBuild:     break;
        }
    }

    return { DownloadResult::installerReady, target };
}

bool launchWorker (std::function<void()> work)
{
    return juce::Thread::launch (std::move (work));
}

bool launchDownload (DownloadTask task, std::function<void (const DownloadOutcome&)> onFinished,
                     const WorkerLauncher& launch)
{
    // An empty launcher returns false. The closure owns the moved task and callback, so the
    // caller's copies may go away at once.
    return launch && launch ([task = std::move (task), onFinished = std::move (onFinished)]
    {
        const auto outcome = runDownload (task);
        // The outcome is captured by value into the posted call, and an empty callback is simply
        // skipped there.
        juce::MessageManager::callAsync ([onFinished, outcome]
        {
            if (onFinished)
                onFinished (outcome);
        });
    });
}
} // namespace bmc::update
