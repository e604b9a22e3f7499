/*
 * Exercises the update overlay, a panel that fetches a signed update list, compares its version,
 * offers a download, checks the installer and starts it. The fixture builds each overlay against a
 * loopback HTTP server and a private temporary folder. It swaps the overlay's side-effect hooks
 * for lambdas that write into one shared Counters record, then drives the overlay through check,
 * update, button clicks and key presses. It pumps the message loop until the worker's result has
 * been handled. Stalled responses let a test act while a fetch or download is halfway. Rule tests
 * without an overlay and editor tests with snapshot probes complete the set.
 */
#include <gtest/gtest.h>

#include "LoopbackHttpServer.h"
#include "TestSigning.h"
#include "support/EditorTestSupport.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"
#include "ui/editor/UpdateOverlay.h"
#include "ui/editor/UpdateOverlayTestAccess.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

#include <juce_cryptography/juce_cryptography.h>

#include <future>

namespace temolan
{
namespace
{
using Access = UpdateOverlayTestAccess;
using bmc::update::DownloadResult;
using bmc::update::InstallKind;
using bmc::update::test::LoopbackHttpServer;
using bmc::update::test::listKey;
using bmc::update::test::signText;
using bmc::update::test::testPrefix;

// The only file name the list names; the installer is served under /downloads/ with this name, and
// the started file must keep it.
constexpr const char* installerName = "Setup-1.2_x64.exe";
// The signature is always served at this path plus ".sig", so every list helper serves two paths.
constexpr const char* listPath = "/temolan/update.json";

// The tests keep two failure texts apart: this one for a list that could not be fetched at all
// (the 404 cases), the next for a list that arrived but failed its signature or could not be
// parsed.
const char* const couldNotRead = "The update list could not be read. Check the internet connection and try again.";
const char* const couldNotVerify = "The update list on the website could not be verified, so no update is offered.";

// The fixed seed 7 gives the same bytes on every run. The size and SHA-256 that listText writes
// from a block therefore match what serveInstaller later serves, unless a test alters the bytes on
// purpose.
juce::MemoryBlock makeInstaller (int size)
{
    juce::MemoryBlock bytes ((size_t) size);
    juce::Random random (7);
    for (int i = 0; i < size; ++i)
        bytes[(size_t) i] = (char) random.nextInt (256);
    return bytes;
}

// The size and sha256 fields are computed from the given installer bytes. A copy served 10 bytes
// shorter then fails the size check, and a copy with one flipped bit fails only the hash check.
// Only the version changes between cases, and "1.1.0" is treated as equal to the running version.
juce::String listText (const juce::String& version, const juce::MemoryBlock& installer)
{
    return "{\"format\":1,\"version\":\"" + version + "\",\"date\":\"2026-12-01\",\"setup\":{\"file\":\""
           + installerName + "\",\"size\":" + juce::String ((juce::int64) installer.getSize())
           + ",\"sha256\":\"" + juce::SHA256 (installer).toHexString() + "\"},"
           + "\"notes\":{\"en\":\"Sharper detection of soft sibilants.\\nA quieter band edge.\"}}";
}

// Runs the message loop until the condition holds or ten seconds passed.
bool waitFor (const std::function<bool()>& condition)
{
    return test::pumpMessagesUntil (condition);
}

// Only red, green and blue are compared, each within 3 levels, and alpha is ignored. Antialiased
// or blended snapshot pixels therefore still match a palette colour.
bool near (juce::Colour a, juce::Colour b)
{
    auto close = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) <= 3; };
    return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

// Unlike waitFor, this runs the loop for a fixed time with no exit condition. Tests use it to give
// a posted result the chance to arrive when they expect that result to be dropped.
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

class UpdateOverlayTest : public ::testing::Test
{
protected:
    // The server must be listening before makeOverlay copies its URLs, and English must be set
    // first because every expected text below is English.
    void SetUp() override
    {
        ASSERT_TRUE (server.isListening());
        setCurrentLanguage ("en");
        overlay = makeOverlay();
    }

    // Each call gives a fresh overlay sized 1440 by 900, the size that the click and picture
    // coordinates assume. It is wired to the test key, prefix, server URLs and temporary folder.
    // The install kind is installed, so the primary button downloads and starts an installer
    // instead of opening a page.
    std::unique_ptr<UpdateOverlay> makeOverlay()
    {
        auto o = std::make_unique<UpdateOverlay>();
        o->setBounds (0, 0, 1440, 900);
        o->publicKey = listKey().publicText;
        o->signaturePrefix = testPrefix;
        o->listUrl = server.url (listPath);
        o->downloadsUrl = server.url ("/downloads/");
        o->tempFolder = tempFolder;
        o->installKind = InstallKind::installed;
        // The hooks share the counters, which outlive any overlay a test destroys.
        auto shared = counters;
        o->markChecked = [shared] { ++shared->marked; };
        o->getSkippedVersion = [shared] { return shared->skipped; };
        o->setSkippedVersion = [shared] (const juce::String& v) { shared->skipped = v; };
        // Every file passed to the installer hook is recorded, and the hook returns
        // installerStarts, so a test can make a ready installer fail to start.
        o->startInstaller = [shared] (const juce::File& f) { shared->installers.add (f); return shared->installerStarts; };
        o->openProductPage = [shared] { ++shared->pagesOpened; };
        return o;
    }

    // When signedCorrectly is false, the signature is made over the text plus a trailing space. It
    // is a well-formed signature of other bytes, so only verification fails while the served list
    // stays unchanged.
    void serveList (const juce::String& text, bool signedCorrectly = true)
    {
        server.serveText (listPath, text);
        server.serveText (juce::String (listPath) + ".sig",
                          signText (listKey(), testPrefix, signedCorrectly ? text : text + " "));
    }

    // A signed list whose body stops after its first byte until the server's stall is released.
    void serveStalledList (const juce::String& text)
    {
        LoopbackHttpServer::Response stalled;
        stalled.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        // Stopping after one byte for 20 seconds outlasts waitFor's limit. Within a test, only
        // releaseStall lets the rest of the body through.
        stalled.stallAfterBytes = 1;
        stalled.stallMs = 20000;
        server.serve (listPath, stalled);
        // Only the list body stalls; the signature path answers at once and is requested after the
        // body, as the dropped-result test relies on.
        server.serveText (juce::String (listPath) + ".sig", signText (listKey(), testPrefix, text));
    }

    // Tests that pass a stall point call releaseStall later. Tests that keep the default wait for
    // the download to end on its own.
    void serveInstaller (juce::MemoryBlock body, int stallAfterBytes = -1)
    {
        LoopbackHttpServer::Response response;
        response.body = std::move (body);
        response.stallAfterBytes = stallAfterBytes;
        response.stallMs = 20000;
        server.serve (juce::String ("/downloads/") + installerName, std::move (response));
    }

    // An offer on show, as a user-asked check over loopback leaves it.
    void reachOffer()
    {
        serveList (listText ("1.2", installer));
        overlay->check (true);
        // The test waits for checkInFlight to clear instead of for a state, because check sets the
        // checking state at once, before any answer exists.
        ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
        ASSERT_EQ (Access (*overlay).state, UpdateOverlay::available);
    }

    // Lists only the direct subfolders of the private temporary folder. A running download has
    // exactly one, and every failure, cancel or close is expected to leave none.
    juce::Array<juce::File> leftFolders() const
    {
        return tempFolder.findChildFiles (juce::File::findDirectories, false);
    }

    // The hooks set up in makeOverlay read and write these fields. marked counts verified checks,
    // skipped holds the stored skip version, installers records each file the overlay tried to
    // start, and installerStarts is what that hook answers.
    struct Counters
    {
        int marked = 0;
        int pagesOpened = 0;
        juce::String skipped;
        juce::Array<juce::File> installers;
        bool installerStarts = true;
    };

    test::TempFolder temp;
    LoopbackHttpServer server;
    // The fixture never creates this folder itself. The download tests count folders under it, and
    // the blocked case places a plain file where one of its parents would be.
    juce::File tempFolder = temp.getFolder().getChildFile ("tmp").getChildFile ("TEMOLAN-update");
    // 300000 bytes, so a stall after 100000 or 70000 bytes leaves a download visibly in progress.
    juce::MemoryBlock installer = makeInstaller (300000);
    std::shared_ptr<Counters> counters = std::make_shared<Counters>();
    std::unique_ptr<UpdateOverlay> overlay;
};
} // namespace

// Traced cases: with the setting off, the check is never due. A packaged copy is never due. A last
// check on the same day as "today" is not due, while one from the day before is. An empty last
// check is due, here for a plug-in. A portable copy is due just like an installed one.
TEST (UpdateOverlayRules, AutoCheckDue)
{
    struct Case { bool on; const char* last; InstallKind kind; bool due; };
    const Case cases[] = {
        { false, "2026-12-13", InstallKind::installed, false },
        { true, "2026-12-13", InstallKind::packaged, false },
        { true, "2026-12-14", InstallKind::installed, false },
        { true, "2026-12-13", InstallKind::installed, true },
        { true, "", InstallKind::plugIn, true },
        { true, "2026-12-13", InstallKind::portable, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bmc::update::autoCheckDue (c.on, c.last, "2026-12-14", c.kind), c.due) << c.last << (int) c.kind;
}

// The megabyte text divides by 1048576 and keeps one decimal, so 1572864 gives "1.5". The bar is
// 416 wide with a floor of 6: 500 of 1000 gives 208, and 10 of 1000 gives 4.16, which is raised to
// 6. More than the size clamps to 416, and a negative count clamps to 6.
TEST (UpdateOverlayRules, MegabytesAndProgressWidth)
{
    EXPECT_EQ (Access::megabytesText (1572864), "1.5");
    EXPECT_EQ (Access::megabytesText (0), "0.0");
    EXPECT_EQ (Access::megabytesText (1048576 * 10), "10.0");

    struct Case { juce::int64 received, size; float width; };
    const Case cases[] = {
        { 0, 1000, 6.0f }, { 10, 1000, 6.0f }, { 500, 1000, 208.0f }, { 1000, 1000, 416.0f },
        { 5000, 1000, 416.0f }, { -20, 1000, 6.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (Access::progressWidth (c.received, c.size), c.width) << c.received;
}

// Every outcome of a check the user asked for keeps the panel visible. Only a list whose signature
// verified counts as checked, whether it was newer, equal or older.
TEST_F (UpdateOverlayTest, UserAskedCheckShowsEveryOutcome)
{
    struct Case
    {
        const char* name;
        std::function<void()> serve;
        UpdateOverlay::State state;
        const char* headline;
        const char* message;
        int marked;
    };
    const Case cases[] = {
        { "newer", [this] { serveList (listText ("1.2", installer)); }, UpdateOverlay::available,
          "TEMOLAN 1.2 is available", "", 1 },
        { "equal", [this] { serveList (listText ("1.1.0", installer)); }, UpdateOverlay::upToDate,
          "TEMOLAN is up to date", "", 1 },
        { "older", [this] { serveList (listText ("1.0.9", installer)); }, UpdateOverlay::upToDate,
          "TEMOLAN is up to date", "", 1 },
        { "wrong signature", [this] { serveList (listText ("1.2", installer), false); }, UpdateOverlay::failed,
          "The update check did not work", couldNotVerify, 0 },
        { "not JSON", [this] { serveList ("this is no list"); }, UpdateOverlay::failed,
          "The update check did not work", couldNotVerify, 0 },
        { "nothing there", [this] { server.serveText (listPath, "gone", 404); }, UpdateOverlay::failed,
          "The update check did not work", couldNotRead, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        counters->marked = 0;
        // Each case gets a fresh overlay so that no state carries over. Counters are shared across
        // overlays, which is why marked is reset by hand just before.
        overlay = makeOverlay();
        c.serve();

        overlay->check (true);
        // These checks run before the loop is pumped. check(true) must therefore switch to
        // checking, show the panel and hide the primary button synchronously.
        EXPECT_EQ (Access (*overlay).state, UpdateOverlay::checking);
        EXPECT_EQ (Access::headline (*overlay), "Checking for updates...");
        EXPECT_TRUE (overlay->isVisible());
        EXPECT_FALSE (Access (*overlay).primaryButton.isVisible());

        ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
        EXPECT_EQ (Access (*overlay).state, c.state);
        EXPECT_EQ (Access::headline (*overlay), c.headline);
        EXPECT_EQ (Access (*overlay).message, c.message);
        EXPECT_EQ (Access (*overlay).messageIsError, juce::String (c.message).isNotEmpty());
        EXPECT_TRUE (overlay->isVisible());
        EXPECT_EQ (counters->marked, c.marked) << "only a verified list counts as checked";
        EXPECT_FALSE (Access (*overlay).userAsked);
    }
}

// Checks the user did not ask for stay silent unless they find an offer. marked reaches only 1
// after the second step, because the 404 in the first step does not count.
TEST_F (UpdateOverlayTest, AutomaticChecksShowOnlyOffers)
{
    // A failure shows nothing.
    server.serveText (listPath, "gone", 404);
    overlay->check (false);
    ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::idle);
    EXPECT_FALSE (overlay->isVisible());

    // Nothing newer shows nothing, but counts as checked.
    serveList (listText ("1.1.0", installer));
    overlay->check (false);
    ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::idle);
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (counters->marked, 1);

    // The skipped version is not offered by itself; asking from the menu offers it.
    serveList (listText ("1.2", installer));
    // An automatic check hides a version stored as skipped. An asked check for the same list
    // offers it anyway.
    counters->skipped = "1.2";
    overlay->check (false);
    ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::idle);
    EXPECT_FALSE (overlay->isVisible());

    overlay->check (true);
    ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::available);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (Access (*overlay).offer.version, "1.2");

    // Skip this version stores it and hides the panel.
    Access (*overlay).skipButton.onClick();
    EXPECT_EQ (counters->skipped, "1.2");
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::idle);
    EXPECT_FALSE (overlay->isVisible());
}

// canShow gates presentation. While it answers false, the found offer stays available with
// showPending set and the panel hidden. Each presentIfPending call asks canShow again.
TEST_F (UpdateOverlayTest, AnOfferWaitsWhileItMayNotShowAndLaterHidesIt)
{
    bool guideOpen = true;
    overlay->canShow = [&guideOpen] { return ! guideOpen; };
    serveList (listText ("1.2", installer));

    overlay->check (false);
    ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::available);
    EXPECT_TRUE (Access (*overlay).showPending);
    EXPECT_FALSE (overlay->isVisible());

    overlay->presentIfPending();
    EXPECT_FALSE (overlay->isVisible());

    guideOpen = false;
    overlay->presentIfPending();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_FALSE (Access (*overlay).showPending);

    // Later keeps the offer but hides it, and it does not come back by itself.
    Access (*overlay).secondaryButton.onClick();
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::available);
    overlay->presentIfPending();
    EXPECT_FALSE (overlay->isVisible());
}

// While an automatic check is stalled, a user request reuses the running fetch and starts no
// second one. It switches the state to checking and makes the eventual answer show as if asked.
TEST_F (UpdateOverlayTest, AskingWhileAnAutomaticCheckRunsStartsNoSecondFetch)
{
    serveStalledList (listText ("1.2", installer));

    overlay->check (false);
    ASSERT_TRUE (waitFor ([this] { return server.requestCount (listPath) == 1; }));
    ASSERT_TRUE (Access (*overlay).checkInFlight);
    overlay->check (true);
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::checking);

    server.releaseStall();
    ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
    EXPECT_EQ (server.requestCount (listPath), 1);
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::available);
    EXPECT_TRUE (overlay->isVisible()) << "answered as asked";
}

// Escape during an asked check hides the panel and demotes the check. The stalled body is not a
// list, so its failure then ends in idle with nothing shown.
TEST_F (UpdateOverlayTest, DismissingAnAskedCheckMakesItAutomatic)
{
    serveStalledList ("read, but no list");

    overlay->check (true);
    ASSERT_TRUE (waitFor ([this] { return server.requestCount (listPath) == 1; }));
    ASSERT_TRUE (Access (*overlay).checkInFlight);
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay->isVisible());

    server.releaseStall();
    ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::idle);
    EXPECT_FALSE (overlay->isVisible()) << "a failure of an automatic check shows nothing";
}

// The replaced fetchList blocks on the gate until the overlay has been destroyed and its listUrl
// changed. The URL the worker receives must still be the one set at the time check was called. The
// gate sits in a shared_ptr so the worker's copy of the lambda keeps it alive, whichever side
// finishes last.
TEST_F (UpdateOverlayTest, TheCheckFetchesTheAddressCopiedWhenItStarted)
{
    std::promise<juce::String> fetched;
    auto gate = std::make_shared<juce::WaitableEvent>();
    overlay->fetchList = [&fetched, gate] (const juce::String& url)
    {
        gate->wait (10000);
        fetched.set_value (url);
        return std::pair<juce::String, juce::String>();
    };
    const auto address = overlay->listUrl;

    overlay->check (true);
    overlay->listUrl = "http://127.0.0.1:1/elsewhere";
    overlay.reset();   // the worker must read nothing of the overlay
    gate->signal();

    // The empty pair makes the posted answer a failure, and the overlay is already gone, so marked
    // must stay 0 after the pump.
    auto result = fetched.get_future();
    ASSERT_EQ (result.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_EQ (result.get(), address);
    pump (50);   // its posted result is dropped
    EXPECT_EQ (counters->marked, 0);
}

TEST_F (UpdateOverlayTest, AResultAfterTheOverlayIsGoneIsDropped)
{
    serveStalledList (listText ("1.2", installer));

    overlay->check (true);
    ASSERT_TRUE (waitFor ([this] { return server.requestCount (listPath) == 1; }));
    overlay.reset();
    server.releaseStall();
    // The signature request proves the worker went on past the released body, so its result is
    // really posted after the reset before the pump runs.
    ASSERT_TRUE (waitFor ([this] { return server.requestCount (juce::String (listPath) + ".sig") == 1; }));
    pump (200);
    EXPECT_EQ (counters->marked, 0);
}

TEST_F (UpdateOverlayTest, AWorkerThatCannotStartAnswersAtOnce)
{
    // A launcher that returns false stands for a worker that cannot start. check must then answer
    // synchronously with the could-not-read failure and leave checkInFlight clear.
    Access::setLauncher (*overlay, [] (std::function<void()>) { return false; });

    overlay->check (true);
    EXPECT_FALSE (Access (*overlay).checkInFlight);
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::failed);
    EXPECT_EQ (Access (*overlay).message, couldNotRead);

    // The next check is not swallowed.
    Access::setLauncher (*overlay, bmc::update::launchWorker);
    serveList (listText ("1.2", installer));
    overlay->check (true);
    ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
    ASSERT_EQ (Access (*overlay).state, UpdateOverlay::available);

    // The same failure during update leaves the offer available, with no job, no timer, an error
    // text and an enabled primary button for another try.
    Access::setLauncher (*overlay, [] (std::function<void()>) { return false; });
    overlay->update();
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::available);
    EXPECT_EQ (Access (*overlay).job, nullptr);
    EXPECT_FALSE (Access::timerRunning (*overlay));
    EXPECT_EQ (Access (*overlay).message, "The download did not finish. Check the internet connection and try again.");
    EXPECT_TRUE (Access (*overlay).messageIsError);
    EXPECT_TRUE (Access (*overlay).primaryButton.isEnabled());
}

// The stall at 100000 of 300000 bytes holds the download in progress. That lets the test see the
// disabled primary button, the Cancel label, the hidden skip button, the running timer and a
// growing received count.
TEST_F (UpdateOverlayTest, DownloadProgressesAndAVerifiedInstallerStarts)
{
    reachOffer();
    EXPECT_EQ (Access (*overlay).primaryButton.getButtonText(), "Update");
    serveInstaller (installer, 100000);

    Access (*overlay).primaryButton.onClick();
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::downloading);
    EXPECT_FALSE (Access (*overlay).primaryButton.isEnabled());
    EXPECT_EQ (Access (*overlay).secondaryButton.getButtonText(), "Cancel");
    EXPECT_FALSE (Access (*overlay).skipButton.isVisible());
    EXPECT_TRUE (Access::timerRunning (*overlay));

    ASSERT_TRUE (waitFor ([this] { return Access (*overlay).job != nullptr && Access (*overlay).job->received.load() > 0; }));
    EXPECT_GT (Access (*overlay).job->received.load(), 0);

    server.releaseStall();
    ASSERT_TRUE (waitFor ([this] { return Access (*overlay).state != UpdateOverlay::downloading; }));
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::available);
    EXPECT_FALSE (Access::timerRunning (*overlay));
    ASSERT_EQ (counters->installers.size(), 1);
    const auto started = counters->installers[0];
    EXPECT_EQ (started.getFileName(), installerName);
    // The installer is saved inside a subfolder of the temporary folder, not directly in it, and
    // its size must equal the served bytes.
    EXPECT_EQ (started.getParentDirectory().getParentDirectory(), tempFolder);
    EXPECT_EQ (started.getSize(), (juce::int64) installer.getSize());
    EXPECT_EQ (Access (*overlay).message, "The installer has started. TEMOLAN closes now and starts again when it is done.");
    EXPECT_FALSE (Access (*overlay).messageIsError);
}

TEST_F (UpdateOverlayTest, EachDownloadResultShowsItsTextAndInstallsNothing)
{
    // Flipping the lowest bit of byte 1000 keeps the size but changes the hash. Cutting 10 bytes
    // changes the size, which the overlay reports with the same text as a missing file.
    auto changed = installer;
    changed[1000] = (char) (changed[1000] ^ 1);
    auto shorter = installer;
    shorter.setSize (installer.getSize() - 10);

    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* message;
    };
    const Case cases[] = {
        { "not there", [this] { server.serveText (juce::String ("/downloads/") + installerName, "gone", 404); },
          "The download did not finish. Check the internet connection and try again." },
        { "wrong size", [&] { serveInstaller (shorter); },
          "The download did not finish. Check the internet connection and try again." },
        { "six redirects", [this]
          {
              // Chains the hops. For i = 1, /hop1/ points to /downloads/; for i = 2, /hop2/ points
              // to /hop1/; and so on. Starting at /hop6/ takes six redirects to reach the file,
              // and the expected failure shows that six is more than the download follows.
              for (int i = 1; i <= 6; ++i)
                  server.redirect ("/hop" + juce::String (i) + "/" + installerName,
                                   (i == 1 ? juce::String ("/downloads/") : "/hop" + juce::String (i - 1) + "/") + installerName);
              serveInstaller (installer);
              overlay->downloadsUrl = server.url ("/hop6/");
          },
          "The download did not finish. Check the internet connection and try again." },
        { "wrong hash", [&] { serveInstaller (changed); },
          "The downloaded file is not the one the signed list names: it was incomplete or changed on the way. Nothing was installed." },
        { "other signer", [this]
          {
              serveInstaller (installer);
              overlay->verifySignature = [] (const juce::File&) { return bmc::update::SignatureVerdict::refused; };
          },
          "The update is not signed by BRINDLEMOSSCOVE: it was not installed." },
        { "revocation unknown", [this]
          {
              serveInstaller (installer);
              overlay->verifySignature = [] (const juce::File&) { return bmc::update::SignatureVerdict::revocationUnknown; };
          },
          "The update's signature could not be checked: Windows could not reach the certificate service. Nothing was installed. Try again later." },
        { "no temporary folder", [this]
          {
              serveInstaller (installer);
              // A plain file stands where a parent folder would be, so the overlay's private
              // folder cannot be created under it.
              const auto blocker = temp.getFolder().getChildFile ("file-not-folder");
              ASSERT_TRUE (blocker.replaceWithText ("x"));
              overlay->tempFolder = blocker.getChildFile ("TEMOLAN-update");
          },
          "The update could not be saved in the temporary folder. Nothing was installed." },
    };

    // Each failure must keep the offer for another try and show an error. It must start nothing,
    // remove the private subfolder, and leave no .exe anywhere under the test root, searched
    // recursively.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        overlay = makeOverlay();
        reachOffer();
        c.prepare();

        overlay->update();
        ASSERT_TRUE (waitFor ([this] { return Access (*overlay).state != UpdateOverlay::downloading; }));
        EXPECT_EQ (Access (*overlay).state, UpdateOverlay::available) << "the offer stays, to try again";
        EXPECT_EQ (Access (*overlay).message, c.message);
        EXPECT_TRUE (Access (*overlay).messageIsError);
        EXPECT_TRUE (counters->installers.isEmpty());
        EXPECT_TRUE (leftFolders().isEmpty()) << "nothing left in the private folder";
        EXPECT_TRUE (temp.getFolder().findChildFiles (juce::File::findFiles, true, "*.exe").isEmpty())
            << "no installer anywhere";
    }

    // A ready installer that will not start.
    counters->installerStarts = false;
    overlay = makeOverlay();
    reachOffer();
    serveInstaller (installer);
    overlay->update();
    ASSERT_TRUE (waitFor ([this] { return Access (*overlay).state != UpdateOverlay::downloading; }));
    EXPECT_EQ (Access (*overlay).message, "The installer could not be started. Nothing was changed.");
    EXPECT_TRUE (Access (*overlay).messageIsError);
}

// Cancel drops the job at once and keeps the panel with a plain, non-error message. After the
// stall is released, the worker still removes its folder. Its own late result must not overwrite
// the cancel message.
TEST_F (UpdateOverlayTest, CancelStopsTheDownloadAndItsLateResultIsDropped)
{
    reachOffer();
    serveInstaller (installer, 70000);
    overlay->update();
    ASSERT_TRUE (waitFor ([this] { return Access (*overlay).job != nullptr && Access (*overlay).job->received.load() > 0; }));
    const auto folder = leftFolders();
    ASSERT_EQ (folder.size(), 1);

    Access (*overlay).secondaryButton.onClick();
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::available);
    EXPECT_EQ (Access (*overlay).job, nullptr);
    EXPECT_TRUE (overlay->isVisible()) << "Cancel keeps the panel";
    EXPECT_EQ (Access (*overlay).message, "The download was cancelled.");
    EXPECT_FALSE (Access (*overlay).messageIsError);

    server.releaseStall();
    ASSERT_TRUE (waitFor ([this] { return leftFolders().isEmpty(); }));
    pump (100);
    EXPECT_EQ (Access (*overlay).message, "The download was cancelled.") << "the worker's own result is dropped";
    EXPECT_TRUE (counters->installers.isEmpty());

    // Escape during a download cancels and hides; Escape with Shift does nothing.
    serveInstaller (installer, 70000);
    overlay->update();
    // Escape with Shift is not consumed, as the false return shows, and the download goes on.
    // Plain Escape cancels it and hides the panel as well.
    EXPECT_FALSE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::downloading);
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::available);
    EXPECT_FALSE (overlay->isVisible());
    server.releaseStall();
    ASSERT_TRUE (waitFor ([this] { return leftFolders().isEmpty(); }));
}

// With the overlay destroyed mid-download, the worker still removes its folder after the stall is
// released, and no installer is started.
TEST_F (UpdateOverlayTest, ClosingTheOverlayMidDownloadLeavesNothing)
{
    reachOffer();
    serveInstaller (installer, 70000);
    overlay->update();
    ASSERT_TRUE (waitFor ([this] { return Access (*overlay).job != nullptr && Access (*overlay).job->received.load() > 0; }));
    ASSERT_EQ (leftFolders().size(), 1);

    overlay.reset();
    server.releaseStall();
    ASSERT_TRUE (waitFor ([this] { return leftFolders().isEmpty(); }));
    pump (100);
    EXPECT_TRUE (counters->installers.isEmpty());
}

// Plug-in and portable copies open the product page instead of downloading. The offer stays
// available, the panel hides, and no request ever reaches the installer path.
TEST_F (UpdateOverlayTest, CopiesThatDoNotUpdateThemselvesOpenTheDownloadPage)
{
    for (auto kind : { InstallKind::plugIn, InstallKind::portable })
    {
        overlay = makeOverlay();
        overlay->installKind = kind;
        reachOffer();
        EXPECT_EQ (Access (*overlay).primaryButton.getButtonText(), "Download page");
        EXPECT_EQ (Access (*overlay).primaryButton.getTooltip(),
                   "Open the TEMOLAN page on the BRINDLEMOSSCOVE website in your browser");

        const int opened = counters->pagesOpened;
        Access (*overlay).primaryButton.onClick();
        EXPECT_EQ (counters->pagesOpened, opened + 1);
        EXPECT_EQ (Access (*overlay).state, UpdateOverlay::available);
        EXPECT_FALSE (overlay->isVisible());
        EXPECT_EQ (Access (*overlay).job, nullptr);
    }
    EXPECT_EQ (server.requestCount (juce::String ("/downloads/") + installerName), 0);

    // An app package never checks, not even when asked.
    overlay = makeOverlay();
    overlay->installKind = InstallKind::packaged;
    overlay->check (true);
    EXPECT_FALSE (Access (*overlay).checkInFlight);
    EXPECT_FALSE (overlay->isVisible());
}

TEST_F (UpdateOverlayTest, ClicksOutsideThePanelDismiss)
{
    server.serveText (listPath, "gone", 404);
    overlay->check (true);
    ASSERT_TRUE (waitFor ([this] { return ! Access (*overlay).checkInFlight; }));
    ASSERT_TRUE (overlay->isVisible());

    // Builds a mouse press at the given point with the overlay as both event and originator
    // component, then calls mouseDown directly.
    auto press = [this] (int x, int y)
    {
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, (float) y },
                                      {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, overlay.get(), overlay.get(), juce::Time(),
                                      { (float) x, (float) y }, juce::Time(), 1, false);
        overlay->mouseDown (event);
    };
    // The panel is 480 by 400, centred in 1440 by 900, so it spans x 480 to 960 and y 250 to 650.
    // 720,450 is its centre and keeps the panel open. 470,260 lies 10 pixels left of its edge and
    // dismisses it to idle.
    press (720, 450);
    EXPECT_TRUE (overlay->isVisible());
    press (470, 260);
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (Access (*overlay).state, UpdateOverlay::idle);
}

//==============================================================================
TEST (UpdateOverlayInEditor, AnOfferFoundWhileTheGuideIsOpenShowsOnTheFirstTickAfter)
{
    // fetchList hands back the list with a valid signature directly, so this test needs no server.
    // The rig's tick is what calls for a pending offer to be shown.
    test::EditorRig rig;
    auto& editor = *rig.editor;
    auto& overlay = EditorTestAccess::updateOverlay (editor);
    auto& guide = EditorTestAccess::helpOverlay (editor);

    const auto installer = makeInstaller (1000);
    const auto list = listText ("1.2", installer);
    overlay.publicKey = listKey().publicText;
    overlay.signaturePrefix = testPrefix;
    overlay.fetchList = [list] (const juce::String&)
    {
        return std::make_pair (list, signText (listKey(), testPrefix, list));
    };

    guide.setVisible (true);
    overlay.check (false);
    ASSERT_TRUE (waitFor ([&overlay] { return ! Access (overlay).checkInFlight; }));
    EXPECT_EQ (Access (overlay).state, UpdateOverlay::available);
    rig.tick();
    EXPECT_FALSE (overlay.isVisible());

    guide.setVisible (false);
    rig.tick();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FALSE (Access (overlay).showPending);
    // Showing the offer also stored today's date as the last check in the rig's settings.
    EXPECT_EQ (rig.settings->getUpdateLastCheck(), bmc::update::isoDate (juce::Time::getCurrentTime()));
}

TEST (UpdateOverlayInEditor, PicturesOfEveryState)
{
    setCurrentLanguage ("en");
    test::EditorRig rig;
    auto& overlay = EditorTestAccess::updateOverlay (*rig.editor);
    const auto installer = makeInstaller (3 * 1048576);
    const auto list = listText ("1.2", installer);
    overlay.publicKey = listKey().publicText;
    overlay.signaturePrefix = testPrefix;
    overlay.getSkippedVersion = {};
    overlay.markChecked = {};

    // The panel is 480 by 400, centred, so x0 = 480 and y0 = 250. The texts start 32 pixels in, at
    // x = 512, and are 416 wide, the same width as the progress track.
    const int x0 = (1440 - 480) / 2, y0 = (900 - 400) / 2, x = x0 + 32;

    auto picture = [&] (const juce::String& name)
    {
        overlay.setVisible (true);
        auto image = rig.canvasSnapshot();
        test::saveTestPicture (image, "update-overlay-" + name);
        // The panel itself, right of the texts and above the buttons.
        EXPECT_TRUE (near (test::probeCanvas (image, (float) x0 + 460.0f, (float) y0 + 320.0f), Palette::panel)) << name;
        EXPECT_TRUE (test::hasInkIn (image, { x, y0 + 52, 416, 24 }, Palette::panel, 40)) << name << ": headline";
        return image;
    };

    // An empty list and signature, as asked, give the failed-read state. The error text is drawn
    // near the bottom of the panel.
    Access::listFetched (overlay, {}, {}, true);
    auto image = picture ("failed-read");
    EXPECT_TRUE (test::hasInkIn (image, { x, y0 + 286, 416, 20 }, Palette::panel, 40));

    overlay.check (true);   // no address in tests: the state shows until its answer arrives
    picture ("checking");
    EXPECT_FALSE (Access (overlay).primaryButton.isVisible());
    ASSERT_TRUE (waitFor ([&overlay] { return ! Access (overlay).checkInFlight; }));

    Access::listFetched (overlay, list, "bad", true);
    picture ("failed-verify");

    const auto equal = listText ("1.1.0", installer);
    Access::listFetched (overlay, equal, signText (listKey(), testPrefix, equal), true);
    image = picture ("up-to-date");
    EXPECT_TRUE (test::hasInkIn (image, { x, y0 + 100, 416, 20 }, Palette::panel, 40));

    for (auto kind : { InstallKind::installed, InstallKind::plugIn, InstallKind::portable })
    {
        overlay.installKind = kind;
        Access::listFetched (overlay, list, signText (listKey(), testPrefix, list), true);
        ASSERT_EQ (Access (overlay).state, UpdateOverlay::available);
        image = picture (kind == InstallKind::installed ? "available-installed"
                         : kind == InstallKind::plugIn ? "available-plugin" : "available-portable");
        EXPECT_TRUE (test::hasInkIn (image, { x, y0 + 126, 416, 40 }, Palette::panel, 40)) << "notes";
        EXPECT_TRUE (test::hasInkIn (image, { x, y0 + 236, 416, 40 }, Palette::panel, 40)) << "explanation";
        EXPECT_TRUE (Access (overlay).skipButton.isVisible());
    }

    // The bar's empty track is the hairline colour blended over the panel.
    const auto track = Palette::panel.overlaidWith (Palette::hairline);

    // Downloading at 40 %: the bar ends where the share of the track says.
    overlay.installKind = InstallKind::installed;
    Access (overlay).state = UpdateOverlay::downloading;
    Access::refreshButtons (overlay);
    Access (overlay).job = std::make_shared<bmc::update::DownloadJob>();
    // Received is set to 40 percent of the offer size. The bar should then end at 512 + 416 * 0.4
    // = 678.4. Probes 4 pixels inside that end read accent and 6 pixels beyond it read track, on
    // row y0 + 289.
    Access (overlay).job->received.store (Access (overlay).offer.size * 4 / 10);
    image = picture ("downloading");
    const float barEnd = (float) x + 416.0f * 0.4f;
    EXPECT_TRUE (near (test::probeCanvas (image, (float) x + 20.0f, (float) y0 + 289.0f), Palette::accent));
    EXPECT_TRUE (near (test::probeCanvas (image, barEnd - 4.0f, (float) y0 + 289.0f), Palette::accent));
    EXPECT_TRUE (near (test::probeCanvas (image, barEnd + 6.0f, (float) y0 + 289.0f), track));

    // With nothing received, the bar keeps its 6-pixel minimum: x + 3 is accent, x + 12 is track.
    Access (overlay).job->received.store (0);
    image = picture ("downloading-start");
    EXPECT_TRUE (near (test::probeCanvas (image, (float) x + 3.0f, (float) y0 + 289.0f), Palette::accent)) << "at least 6 wide";
    EXPECT_TRUE (near (test::probeCanvas (image, (float) x + 12.0f, (float) y0 + 289.0f), track));

    // A file mismatch result shown in the picture leaves the panel with an error message.
    Access::downloadFinished (overlay, DownloadResult::fileMismatch, {});
    picture ("download-failed");
    EXPECT_TRUE (Access (overlay).messageIsError);

    // The texts follow the interface language, Cyrillic included.
    setCurrentLanguage ("ru");
    Access::listFetched (overlay, list, signText (listKey(), testPrefix, list), true);
    picture ("available-installed-ru");
    EXPECT_EQ (Access (overlay).primaryButton.getButtonText(), tr ("Update"));
    EXPECT_NE (tr ("Update"), "Update");
    setCurrentLanguage ("en");
    overlay.setVisible (false);
}
} // namespace temolan
