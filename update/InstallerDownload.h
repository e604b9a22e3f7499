#pragma once

#include "update/InstallerSigner.h"
#include "update/UpdateInfo.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Fetching the installer that a verified update list names into a fresh private folder, and
// accepting it only when its size, SHA-256 and signer check out.
namespace bmc::update
{
// The one outcome of a download task.
enum class DownloadResult : int
{
    installerReady = 0,      // folder kept, installer in it
    downloadFailed = 1,      // transfer failed or gave too many or too few bytes
    fileMismatch = 2,        // complete, but size or SHA-256 differs from the list
    notSigned = 3,           // the signer check refused it
    signatureUnchecked = 4,  // same signer, revocation state unknown
    saveFailed = 5,          // the folder could not be made; nothing was made
    cancelled = 6            // the job was cancelled by the time the transfer ended
};

// Shared by the overlay and one download task: progress out, cancel in.
struct DownloadJob
{
    std::atomic<juce::int64> received { 0 };
    std::atomic<bool> cancelled { false };
};

// download(address, target, expectedSize, progress): true only when exactly expectedSize
// bytes were written to target. progress(total) returns false to stop.
using DownloadFunction = std::function<bool (const juce::URL&, const juce::File&, juce::int64,
                                             const std::function<bool (juce::int64)>&)>;
using SignatureCheck = std::function<SignatureVerdict (const juce::File&)>;

// Everything a download task works from, copied on the message thread when it starts.
struct DownloadTask
{
    DownloadFunction download;
    std::shared_ptr<DownloadJob> job;
    UpdateInfo offer;
    juce::File tempFolder;
    SignatureCheck verifySignature;   // empty: the installer is accepted without it
    juce::URL installerUrl;
    std::function<std::optional<juce::uint64>()> randomSource;   // empty: the system's cryptographic source
};

struct DownloadOutcome
{
    DownloadResult result = DownloadResult::downloadFailed;
    juce::File installer;
};

// The system temporary folder / "TEMOLAN-update".
juce::File defaultTempFolder();

// downloadsUrl followed directly by the installer's file name.
juce::URL installerUrl (const UpdateInfo& info, const juce::String& downloadsUrl);

// The default download function: an HTTP GET streamed into a newly created file.
bool downloadToFile (const juce::URL& address, const juce::File& target, juce::int64 expectedSize,
                     const std::function<bool (juce::int64)>& progress);

// The file exists, has the list's size and its SHA-256 is the list's.
bool verifyDownload (const UpdateInfo& info, const juce::File& file);

// A random 64-bit number as lower-case hexadecimal without leading zeros.
juce::String randomFolderName (juce::uint64 value);

// The task's body: makes the folder, downloads, checks, and removes the folder unless the
// installer is ready. Blocking; runs on the download thread.
DownloadOutcome runDownload (const DownloadTask& task);

// Starts work on a thread of its own that is never waited for; false when no thread could
// be started, and then the work never runs.
using WorkerLauncher = std::function<bool (std::function<void()>)>;
bool launchWorker (std::function<void()> work);

// Runs the task on a worker thread that is never waited for and posts its outcome to the
// message thread. False, with nothing run or posted, when the worker could not start.
bool launchDownload (DownloadTask task, std::function<void (const DownloadOutcome&)> onFinished,
                     const WorkerLauncher& launch = launchWorker);
} // namespace bmc::update
