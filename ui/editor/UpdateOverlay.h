#pragma once

#include "ui/editor/Overlay.h"
#include "ui/editor/ProductVersion.h"
#include "ui/toolkit/IconButton.h"
#include "update/InstallKind.h"
#include "update/InstallerDownload.h"
#include "update/UpdateFetch.h"
#include "update/UpdateInfo.h"
#include "update/UpdateSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>

namespace temolan
{
/** The update service's panel over the whole canvas: checks the signed update list (asked
    from the menu, or once a day by itself), shows an offered version with its notes, and
    downloads, checks and starts the installer or opens the product page. It does no network,
    file or signature work itself: the update core's functions run on workers that are never
    joined, and their results are applied here on the message thread only while the overlay
    lives (and, for a download, while its job is still the running one).

    The editor sets the public members once, right after construction. Message thread only,
    except verifySignature, which the download worker calls. */
class UpdateOverlay : public Overlay,
                      public juce::Timer
{
public:
    enum State { idle = 0, checking = 1, available = 2, downloading = 3, upToDate = 4, failed = 5 };

    /** (list text, signature text) read from an address; both empty when nothing came. */
    using ListFetch = std::function<std::pair<juce::String, juce::String> (const juce::String& listUrl)>;

    UpdateOverlay();
    ~UpdateOverlay() override;

    /** Starts a list check; a check the user asked for shows its outcome whatever it is. */
    void check (bool asked);

    /** The primary button's action on an offer: download it or open the product page. */
    void update();

    /** Shows an offer that an automatic check left pending, when it may be shown now. */
    void presentIfPending();
    // An automatic check's offer still waiting for the window to show it.
    bool hasPendingOffer() const noexcept { return showPending; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    juce::String currentVersion = productVersion();
    bmc::update::InstallKind installKind = bmc::update::InstallKind::plugIn;
    juce::String listUrl;
    juce::String downloadsUrl;
    juce::String productPageUrl;
    juce::String publicKey;
    /** The line that opens every signed list message; the build's unless a test signs its own. */
    juce::String signaturePrefix = bmc::update::settings::signaturePrefix();
    juce::File tempFolder = bmc::update::defaultTempFolder();
    std::function<juce::String()> getSkippedVersion;
    std::function<void (const juce::String&)> setSkippedVersion;
    std::function<void()> markChecked;
    std::function<bool()> canShow;
    std::function<bool (const juce::File&)> startInstaller;
    bmc::update::SignatureCheck verifySignature;
    std::function<void()> openProductPage;
    ListFetch fetchList = bmc::update::fetchUpdateList;
    bmc::update::DownloadFunction download = bmc::update::downloadToFile;

private:
    State state = idle;
    bmc::update::UpdateInfo offer;
    juce::String message;
    bool messageIsError = false;
    bool showPending = false;
    bool checkInFlight = false;
    bool userAsked = false;
    std::shared_ptr<bmc::update::DownloadJob> job;

    friend struct UpdateOverlayTestAccess;

    static constexpr int panelWidth = 480;
    static constexpr int panelHeight = 400;
    static constexpr int textWidth = 416;

    juce::Rectangle<int> panelBounds() const override;
    /** Closing the overlay dismisses it: a download stops, an offer stays for later. */
    void closeOverlay() override;

    void checkReturned (const juce::String& listText, const juce::String& signatureText);
    void listFetched (const juce::String& listText, const juce::String& signatureText, bool asked);
    void downloadFinished (bmc::update::DownloadResult result, const juce::File& installer);
    void cancelDownload();
    void dismiss();
    void skipThisVersion();
    void setState (State newState);
    void setMessage (const juce::String& text, bool isError);
    juce::String headline() const;
    void refreshButtons();

    static juce::String megabytesText (juce::int64 bytes);
    /** The bar's width in the 416-unit track: at least 6, never past the track. */
    static float progressWidth (juce::int64 received, juce::int64 size);

    /** How workers are started; tests put one in that cannot start. */
    bmc::update::WorkerLauncher launchWorker = bmc::update::launchWorker;

    juce::TextButton primaryButton;
    juce::TextButton secondaryButton;
    juce::TextButton skipButton;
    IconButton closeButton { IconButton::close, "Close", true };

    // Declared last, so it dies first: results that workers post from then on are dropped.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateOverlay)
};
} // namespace temolan
