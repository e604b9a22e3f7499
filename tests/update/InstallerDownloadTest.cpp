/*
 * Exercises the update path from end to end against a loopback HTTP server. It fetches and
 * verifies the signed update list, downloads the installer into a fresh per-download folder, and
 * checks the installer's size, hash and signer verdict. The fixture builds one 200000-byte
 * installer and an offer whose size and hash describe it. makeTask bundles that offer with the
 * real downloadToFile, the shared job and the temporary folder. Each test replaces one task
 * member, such as download, verifySignature, randomSource or tempFolder, to steer runDownload into
 * a given result, then checks which folders and files were left behind.
 */
#include <gtest/gtest.h>

#include "LoopbackHttpServer.h"
#include "TestSigning.h"
#include "support/TempFolder.h"
#include "update/InstallerDownload.h"
#include "update/UpdateFetch.h"
#include "update/UpdateList.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <sys/stat.h>
#include <thread>

namespace bmc::update::test
{
namespace
{
// The same name is used in the served path and in the offer's file, and tests compare the finished
// installer's file name against it.
constexpr const char* installerName = "Setup-1.2_x64.exe";

// The fixed seed gives the same bytes on every run, so the offer's size and hash stay stable.
juce::MemoryBlock makeInstaller (int size)
{
    juce::MemoryBlock bytes ((size_t) size);
    juce::Random random (42);
    for (int i = 0; i < size; ++i)
        bytes[(size_t) i] = (char) random.nextInt (256);
    return bytes;
}

class InstallerDownloadTest : public ::testing::Test
{
protected:
    // Offer fields are derived from the installer member, which is already initialised when SetUp
    // runs.
    void SetUp() override
    {
        // Stops the test early if the loopback server could not start listening, since every
        // request below would fail otherwise.
        ASSERT_TRUE (server.isListening());
        // The folder is only named here and never created, so runDownload has to create it;
        // EachDownloadUsesAFreshFolderAndRemovesTheLast checks the rights it gets.
        tempFolder = temp.getFolder().getChildFile ("tmp").getChildFile ("TEMOLAN-update");

        offer.version = "1.2";
        offer.file = installerName;
        offer.size = (juce::int64) installer.getSize();
        // toHexString gives lower-case hex, and VerifyDownloadChecksSizeAndHash shows that an
        // upper-case hash is refused.
        offer.sha256 = juce::SHA256 (installer).toHexString();
    }

    // The default path is the one installerUrl builds from server.url ("/downloads/") and the
    // offer's file name.
    void serveInstaller (juce::MemoryBlock body, const juce::String& path = juce::String ("/downloads/") + installerName)
    {
        LoopbackHttpServer::Response response;
        response.body = std::move (body);
        server.serve (path, std::move (response));
    }

    // The task copies the job pointer at call time, so a test that swaps job must do it before
    // calling this.
    DownloadTask makeTask()
    {
        DownloadTask task;
        task.download = downloadToFile;
        task.job = job;
        task.offer = offer;
        task.tempFolder = tempFolder;
        task.installerUrl = installerUrl (offer, server.url ("/downloads/"));
        return task;
    }

    // The task's folders that are still there.
    juce::Array<juce::File> leftFolders() const
    {
        // The search is not recursive: it counts only the per-download folders directly inside
        // tempFolder.
        return tempFolder.findChildFiles (juce::File::findDirectories, false);
    }

    temolan::test::TempFolder temp;
    LoopbackHttpServer server;
    juce::File tempFolder;
    juce::MemoryBlock installer = makeInstaller (200000);
    UpdateInfo offer;
    // The running download shares this job; tests read its received counter and set its cancelled
    // flag through it.
    std::shared_ptr<DownloadJob> job = std::make_shared<DownloadJob>();
};
} // namespace

TEST_F (InstallerDownloadTest, VerifiedListAndInstallerGiveAnOfferAndAReadyInstaller)
{
    // The list carries the hash in upper case and a non-ASCII note, yet the run below must still
    // end with a ready installer.
    const auto list = "{\"format\":1,\"version\":\"1.2\",\"setup\":{\"file\":\"Setup-1.2_x64.exe\",\"size\":"
                      + juce::String (offer.size) + ",\"sha256\":\"" + offer.sha256.toUpperCase() + "\"},"
                      + juce::String::fromUTF8 ("\"notes\":{\"en\":\"Neu: schneller \xc3\xbc\"}}");
    server.serveText ("/temolan/update.json", list);
    // The signature is served with a trailing newline, which the parse must accept.
    server.serveText ("/temolan/update.json.sig", signText (listKey(), testPrefix, list) + "\n");
    serveInstaller (installer);

    const auto [listText, signatureText] = fetchUpdateList (server.url ("/temolan/update.json"));
    const auto info = parseSignedList (testPrefix, listText, signatureText, listKey().publicText);
    ASSERT_TRUE (info.has_value());
    // Running version 1.1.0 against a listed 1.2, with nothing skipped and no flag set, must
    // produce an offer.
    EXPECT_EQ (offerDecision (info->version, "1.1.0", {}, false), OfferDecision::offer);

    auto task = makeTask();
    task.offer = *info;
    task.installerUrl = installerUrl (*info, server.url ("/downloads/"));
    const auto outcome = runDownload (task);

    ASSERT_EQ (outcome.result, DownloadResult::installerReady);
    EXPECT_EQ (outcome.installer.getFileName(), installerName);
    // Two levels up from the installer is tempFolder, so the file sits in its own subfolder
    // directly inside it.
    EXPECT_EQ (outcome.installer.getParentDirectory().getParentDirectory(), tempFolder);
    juce::MemoryBlock written;
    ASSERT_TRUE (outcome.installer.loadFileAsData (written));
    EXPECT_EQ (written, installer);
    // received ends at exactly the offered size, so every byte was counted once.
    EXPECT_EQ (job->received.load(), offer.size);
}

TEST_F (InstallerDownloadTest, ListFetchFailures)
{
    const juce::String list ("{\"format\":1}");
    const auto signature = signText (listKey(), testPrefix, list);

    // Missing list: the signature is not asked for.
    auto [missing, missingSignature] = fetchUpdateList (server.url ("/none.json"));
    EXPECT_TRUE (missing.isEmpty() && missingSignature.isEmpty());
    EXPECT_EQ (server.requestCount ("/none.json.sig"), 0);

    // A list one byte over the limit is cut and fails; one at the limit verifies.
    for (const int size : { maxListBytes, maxListBytes + 1 })
    {
        // The list is padded with spaces to size characters. At maxListBytes the full text is
        // fetched and verifies. At maxListBytes + 1 the fetch returns only maxListBytes
        // characters, and that cut text no longer matches the signature made over the padded list.
        const auto padded = list + juce::String::repeatedString (" ", size - list.length());
        server.serveText ("/big.json", padded);
        server.serveText ("/big.json.sig", signText (listKey(), testPrefix, padded));
        const auto [text, sig] = fetchUpdateList (server.url ("/big.json"));
        EXPECT_EQ (text.length(), juce::jmin (size, maxListBytes));
        EXPECT_EQ (verifyListSignature (testPrefix, text, sig, listKey().publicText), size <= maxListBytes) << size;
    }

    // The same for a signature whose blank lines push it over its limit.
    for (const int size : { maxSignatureBytes, maxSignatureBytes + 1 })
    {
        server.serveText ("/sig.json", list);
        // Leading newlines bring the total to size characters while the signature itself stays the
        // same, so the result at the limit shows that blank lines are accepted.
        server.serveText ("/sig.json.sig", juce::String::repeatedString ("\n", size - signature.length()) + signature);
        const auto [text, sig] = fetchUpdateList (server.url ("/sig.json"));
        EXPECT_EQ (verifyListSignature (testPrefix, text, sig, listKey().publicText), size <= maxSignatureBytes) << size;
    }

    // A NUL byte or malformed UTF-8 leaves a list that was read but can never verify.
    const std::pair<const char*, size_t> junk[] = { { "\0", 1 }, { "\xc0\xaf", 2 } };
    for (const auto& [bytes, size] : junk)
    {
        LoopbackHttpServer::Response response;
        response.body.append (list.toRawUTF8(), list.getNumBytesAsUTF8());
        response.body.append (bytes, size);
        server.serve ("/odd.json", response);
        server.serveText ("/odd.json.sig", signature);
        const auto [text, sig] = fetchUpdateList (server.url ("/odd.json"));
        // The list text comes back even though it holds the odd bytes.
        EXPECT_TRUE (text.isNotEmpty()) << size;
        // A signature is served, yet the test expects empty signature text, so parseSignedList
        // below has nothing to verify against.
        EXPECT_TRUE (sig.isEmpty()) << size;
        EXPECT_FALSE (parseSignedList (testPrefix, text, sig, listKey().publicText).has_value());
    }

    // An empty signature body is empty text, read without touching a null pointer.
    server.serveText ("/quiet.json", list);
    server.serveText ("/quiet.json.sig", {});
    const auto [quietText, quietSig] = fetchUpdateList (server.url ("/quiet.json"));
    EXPECT_EQ (quietText, list);
    EXPECT_TRUE (quietSig.isEmpty());
    // An empty block converts to an empty string instead of being read through its data pointer.
    EXPECT_EQ (exactUtf8Text ({}), juce::String());

    server.serveText ("/gone.json", "x", 404);
    // The 404 status wins over the "x" body: fetchText returns empty text.
    EXPECT_TRUE (fetchText (server.url ("/gone.json"), 100).isEmpty());
}

TEST_F (InstallerDownloadTest, RedirectsUpToFiveAreFollowed)
{
    serveInstaller (installer, "/files/final.exe");
    // Builds the chain hop6 → hop5 → … → hop1 → /files/final.exe, so fetching /hopN takes N
    // redirects.
    for (int i = 1; i <= 6; ++i)
        server.redirect ("/hop" + juce::String (i), i == 1 ? juce::String ("/files/final.exe") : "/hop" + juce::String (i - 1));

    struct Case
    {
        int hops;
        DownloadResult expected;
    };
    for (const auto& c : { Case { 1, DownloadResult::installerReady }, Case { 5, DownloadResult::installerReady },
                           Case { 6, DownloadResult::downloadFailed } })
    {
        auto task = makeTask();
        task.installerUrl = juce::URL (server.url ("/hop" + juce::String (c.hops)));
        // Five redirects are followed; a sixth makes the download fail instead of reaching the
        // file.
        EXPECT_EQ (runDownload (task).result, c.expected) << c.hops;
    }

    server.serveText ("/text", "hello");
    server.redirect ("/text-moved", "/text");
    // fetchText also follows a redirect to reach the text.
    EXPECT_EQ (fetchText (server.url ("/text-moved"), 100), "hello");
}

TEST_F (InstallerDownloadTest, TransferFailuresRemoveTheFolder)
{
    auto shorter = installer;
    shorter.setSize (installer.getSize() - 1);
    auto longer = installer;
    longer.append ("x", 1);
    auto changed = installer;
    // Flips the lowest bit of one byte. The size stays right, so the case fails on the hash
    // (fileMismatch) rather than on the transfer, which is what the length errors give
    // (downloadFailed).
    changed[100000] = (char) (changed[100000] ^ 1);
    auto doubled = installer;
    doubled.append (installer.getData(), installer.getSize());

    struct Case
    {
        const char* name;
        std::optional<juce::MemoryBlock> body;   // nothing: not served (404)
        DownloadResult expected;
    };
    const Case cases[] = {
        { "missing", std::nullopt, DownloadResult::downloadFailed },
        { "one byte short", shorter, DownloadResult::downloadFailed },
        { "one byte long", longer, DownloadResult::downloadFailed },
        { "twice as long", doubled, DownloadResult::downloadFailed },
        { "one byte changed", changed, DownloadResult::fileMismatch },
        { "exact", installer, DownloadResult::installerReady },
    };

    for (const auto& c : cases)
    {
        if (c.body)
            serveInstaller (*c.body);
        else
            server.serve (juce::String ("/downloads/") + installerName, { 404, {}, {}, -1, 0 });

        const auto outcome = runDownload (makeTask());
        EXPECT_EQ (outcome.result, c.expected) << c.name;
        // Only a ready installer keeps its folder; every failing case must leave tempFolder with
        // no subfolders.
        EXPECT_EQ (leftFolders().size(), c.expected == DownloadResult::installerReady ? 1 : 0) << c.name;
        EXPECT_EQ (outcome.installer.existsAsFile(), c.expected == DownloadResult::installerReady) << c.name;
    }
}

TEST_F (InstallerDownloadTest, SignerVerdicts)
{
    serveInstaller (installer);

    struct Case
    {
        SignatureVerdict verdict;
        DownloadResult expected;
    };
    const Case cases[] = {
        { SignatureVerdict::accepted, DownloadResult::installerReady },
        { SignatureVerdict::unsignedBuild, DownloadResult::installerReady },
        { SignatureVerdict::refused, DownloadResult::notSigned },
        { SignatureVerdict::revocationUnknown, DownloadResult::signatureUnchecked },
    };

    for (const auto& c : cases)
    {
        auto task = makeTask();
        juce::File checked;
        // The callback is asked only after size and hash have passed, which the EXPECT inside
        // checks on the very file it receives.
        task.verifySignature = [&] (const juce::File& file)
        {
            checked = file;
            EXPECT_TRUE (verifyDownload (offer, file));
            return c.verdict;
        };

        const auto outcome = runDownload (task);
        EXPECT_EQ (outcome.result, c.expected) << (int) c.verdict;
        // outcome.installer names the checked file even when the verdict made the run fail.
        EXPECT_EQ (checked, outcome.installer);
        // refused and revocationUnknown delete the installer; accepted and unsignedBuild keep it.
        EXPECT_EQ (checked.existsAsFile(), c.expected == DownloadResult::installerReady) << (int) c.verdict;
    }
}

TEST_F (InstallerDownloadTest, CancelWinsOverTheTransferResult)
{
    serveInstaller (installer);

    // Cancelled at the first piece, and after the last piece but before the checks.
    for (const bool atLastPiece : { false, true })
    {
        // A fresh job for each pass, created before makeTask so the task and the lambda's member
        // read share it.
        job = std::make_shared<DownloadJob>();
        auto task = makeTask();
        bool signatureAsked = false;
        task.verifySignature = [&] (const juce::File&) { signatureAsked = true; return SignatureVerdict::accepted; };
        task.download = [this, atLastPiece] (const juce::URL& url, const juce::File& target, juce::int64 size,
                                             const std::function<bool (juce::int64)>& progress)
        {
            return downloadToFile (url, target, size, [&] (juce::int64 total)
            {
                // First pass: cancel at the first progress report and forward the report. Second
                // pass: cancel only once total reaches the full size.
                if (! atLastPiece || total == size)
                    job->cancelled = true;
                // The second pass returns true so the transfer runs to completion; runDownload
                // must still report cancelled.
                return atLastPiece || progress (total);
            });
        };

        EXPECT_EQ (runDownload (task).result, DownloadResult::cancelled) << atLastPiece;
        // The cancel flag is checked before the signer, so the signer is never consulted.
        EXPECT_FALSE (signatureAsked);
        EXPECT_EQ (leftFolders().size(), 0);
    }
}

TEST_F (InstallerDownloadTest, SlowBodyIsCancelledAtTheNextPiece)
{
    LoopbackHttpServer::Response response;
    response.body = installer;
    response.stallAfterBytes = 140000;   // two whole pieces, then a pause inside the third
    response.stallMs = 5000;
    server.serve (juce::String ("/downloads/") + installerName, response);

    // Cancel while the body is paused, then let the server go on: the next piece stops it.
    std::thread canceller ([this]
    {
        // 131072 bytes is below the 140000-byte stall, so the flag is set while the server is
        // paused inside the third piece.
        while (job->received.load() < 131072)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        job->cancelled = true;
        // Releasing the stall lets the next piece arrive, and that piece is where the download
        // notices the flag.
        server.releaseStall();
    });

    const auto outcome = runDownload (makeTask());
    canceller.join();

    EXPECT_EQ (outcome.result, DownloadResult::cancelled);
    EXPECT_EQ (leftFolders().size(), 0);
    // The download stopped before the whole body arrived.
    EXPECT_LT (job->received.load(), offer.size);
}

TEST_F (InstallerDownloadTest, SaveFailureMakesNothing)
{
    serveInstaller (installer);

    // A temporary folder that cannot exist: its parent is a file.
    const auto blocker = temp.getFolder().getChildFile ("blocker");
    // A plain file named blocker means no folder can be created beneath it.
    ASSERT_TRUE (blocker.replaceWithText ("file"));
    auto task = makeTask();
    task.tempFolder = blocker.getChildFile ("TEMOLAN-update");
    bool downloaded = false;
    task.download = [&] (const juce::URL&, const juce::File&, juce::int64, const std::function<bool (juce::int64)>&)
    {
        downloaded = true;
        return true;
    };

    EXPECT_EQ (runDownload (task).result, DownloadResult::saveFailed);
    // runDownload gives up before any transfer is started.
    EXPECT_FALSE (downloaded);
    // The file in the way is left untouched.
    EXPECT_EQ (blocker.loadFileAsString(), "file");

    // Without a cryptographic random source there is no safe folder name.
    task = makeTask();
    // An empty optional from the random source means no folder name can be made, which fails the
    // same way as an uncreatable folder.
    task.randomSource = [] { return std::optional<juce::uint64>(); };
    EXPECT_EQ (runDownload (task).result, DownloadResult::saveFailed);
}

TEST_F (InstallerDownloadTest, EachDownloadUsesAFreshFolderAndRemovesTheLast)
{
    serveInstaller (installer);

    const auto first = runDownload (makeTask());
    ASSERT_EQ (first.result, DownloadResult::installerReady);
    const auto second = runDownload (makeTask());
    ASSERT_EQ (second.result, DownloadResult::installerReady);

    // Each run gets its own folder, and the second run deleted the first run's folder.
    EXPECT_NE (first.installer.getParentDirectory(), second.installer.getParentDirectory());
    EXPECT_FALSE (first.installer.getParentDirectory().exists());
    EXPECT_EQ (leftFolders().size(), 1);

    // Owner-only rights on both folders.
    struct stat info {};
    EXPECT_EQ (stat (tempFolder.getFullPathName().toRawUTF8(), &info), 0);
    // Masks the permission bits from POSIX stat: owner read, write and search only, for both
    // tempFolder and the per-download folder.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (stat (second.installer.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // A link standing in for the temporary folder is removed, never followed.
    const auto elsewhere = temp.getFolder().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.getChildFile ("keep.txt").replaceWithText ("keep"));
    ASSERT_TRUE (tempFolder.deleteRecursively());
    // tempFolder is replaced by a symbolic link to a folder holding a file that must survive.
    ASSERT_TRUE (elsewhere.createSymbolicLink (tempFolder, true));

    const auto third = runDownload (makeTask());
    EXPECT_EQ (third.result, DownloadResult::installerReady);
    EXPECT_FALSE (tempFolder.isSymbolicLink());
    EXPECT_TRUE (elsewhere.getChildFile ("keep.txt").existsAsFile());
    // elsewhere still holds only keep.txt, so nothing was written through the link.
    EXPECT_EQ (elsewhere.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
}

TEST_F (InstallerDownloadTest, OutcomeIsPostedToTheMessageThread)
{
    serveInstaller (installer);

    std::optional<DownloadOutcome> posted;
    bool onMessageThread = false;
    // launchDownload returns at once; the callback runs later.
    launchDownload (makeTask(), [&] (const DownloadOutcome& outcome)
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        posted = outcome;
    });

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    // Pumps the message loop in 10 ms slices for up to 10 seconds until the callback has run.
    while (! posted && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_TRUE (posted.has_value());
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (posted->result, DownloadResult::installerReady);
}

TEST_F (InstallerDownloadTest, VerifyDownloadChecksSizeAndHash)
{
    const auto file = temp.getFolder().getChildFile ("installer.exe");
    ASSERT_TRUE (file.replaceWithData (installer.getData(), installer.getSize()));

    EXPECT_TRUE (verifyDownload (offer, file));

    auto wrongHash = offer;
    // 64 zeros form a well-formed hash that simply does not match.
    wrongHash.sha256 = juce::String::repeatedString ("0", 64);
    auto wrongSize = offer;
    wrongSize.size += 1;
    auto upperHash = offer;
    upperHash.sha256 = offer.sha256.toUpperCase();

    EXPECT_FALSE (verifyDownload (wrongHash, file));
    EXPECT_FALSE (verifyDownload (wrongSize, file));
    // The hash comparison is exact, so the same digest in upper case is refused.
    EXPECT_FALSE (verifyDownload (upperHash, file));
    EXPECT_FALSE (verifyDownload (offer, temp.getFolder().getChildFile ("missing.exe")));
    // A directory is refused even though it exists.
    EXPECT_FALSE (verifyDownload (offer, temp.getFolder()));
}

TEST (InstallerDownloadNames, FolderNamesAndAddresses)
{
    // Names are lower-case hex without leading zeros, so 0x00ab gives "ab" and the largest value
    // gives 16 digits.
    EXPECT_EQ (randomFolderName (0x1), "1");
    EXPECT_EQ (randomFolderName (0x00ab), "ab");
    EXPECT_EQ (randomFolderName (0xffffffffffffffffull), "ffffffffffffffff");
    EXPECT_EQ (randomFolderName (0x0123456789abcdefull), "123456789abcdef");

    UpdateInfo info;
    info.file = "a.exe";
    // The file name is appended directly to the base address, which ends with a slash.
    EXPECT_EQ (installerUrl (info, "https://example.invalid/downloads/").toString (false),
               "https://example.invalid/downloads/a.exe");
    EXPECT_EQ (defaultTempFolder().getFileName(), "TEMOLAN-update");
}
} // namespace bmc::update::test
