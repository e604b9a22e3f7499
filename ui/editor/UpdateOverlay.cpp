/*
 * Runs the update panel's state machine. check() hands a fetch of the signed list to a worker,
 * whose reply comes back through callAsync to checkReturned and listFetched, which parse it and
 * move to idle, failed, upToDate or available. From available, update() either opens the product
 * page or starts a download job on a worker; the timer repaints its progress, and its outcome
 * lands in downloadFinished, while cancelDownload, dismiss and skipThisVersion end it from the
 * buttons. Worker results are applied only while the weak pointer to alive still locks, and a
 * download's only while its job is still the current one.
 */
#include "ui/editor/UpdateOverlay.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"
#include "update/UpdateList.h"

namespace temolan
{
namespace
{
using bmc::update::DownloadResult;
using bmc::update::InstallKind;

// Ten repaints a second while downloading, so the bar follows the job's received count.
constexpr int repaintIntervalMs = 100;

// A download outcome's message before translation, and whether paint draws it in the notice
// colour.
struct ResultText
{
    const char* text;
    bool isError;
};

// installerReady splits on whether startInstaller accepted the file; downloadFailed, and any value
// not named here, leaves the switch for the connection message at the end.
ResultText resultText (DownloadResult result, bool installerStarted)
{
    switch (result)
    {
        case DownloadResult::installerReady:
            if (installerStarted)
                return { "The installer has started. TEMOLAN closes now and starts again when it is done.", false };
            return { "The installer could not be started. Nothing was changed.", true };
        case DownloadResult::downloadFailed:
            break;
        case DownloadResult::fileMismatch:
            return { "The downloaded file is not the one the signed list names: it was incomplete or changed on the way. Nothing was installed.", true };
        case DownloadResult::notSigned:
            return { "The update is not signed by BRINDLEMOSSCOVE: it was not installed.", true };
        case DownloadResult::signatureUnchecked:
            return { "The update's signature could not be checked: Windows could not reach the certificate service. Nothing was installed. Try again later.", true };
        case DownloadResult::saveFailed:
            return { "The update could not be saved in the temporary folder. Nothing was installed.", true };
        case DownloadResult::cancelled:
            return { "The download was cancelled.", false };
    }
    return { "The download did not finish. Check the internet connection and try again.", true };
}

// The paragraph under the notes that tells how the primary button acts for this kind of install;
// any kind other than installed or plugIn gets the portable-folder text.
juce::String explanation (InstallKind kind)
{
    if (kind == InstallKind::installed)
        return tr ("Update downloads the new version, closes TEMOLAN, installs it and starts TEMOLAN again. "
                   "Windows asks for your permission to install.");
    if (kind == InstallKind::plugIn)
        return tr ("Your DAW holds the plug-in while it runs, so TEMOLAN does not install the update itself. "
                   "The button opens the download page; close the DAW before you install.");
    return tr ("This copy runs from its own folder (the portable ZIP), so TEMOLAN does not install the update "
               "itself. The button opens the download page.");
}

// Fits the text into the box on at most maxLines lines, in the given colour and font.
void drawTextBox (juce::Graphics& g, const juce::String& text, juce::Colour colour, float fontHeight,
                  bool semibold, juce::Rectangle<int> box, juce::Justification justification, int maxLines)
{
    g.setColour (colour);
    g.setFont (makeFont (fontHeight, semibold));
    g.drawFittedText (text, box, justification, maxLines);
}
} // namespace

UpdateOverlay::UpdateOverlay()
{
    for (auto* button : { &primaryButton, &secondaryButton, &skipButton })
        addAndMakeVisible (*button);
    addAndMakeVisible (closeButton);

    // Primary reads Update or Download page on an offer and OK otherwise, where it only closes;
    // during a download it is disabled.
    primaryButton.onClick = [this]
    {
        if (state == available)
            update();
        else
            dismiss();
    };
    // Secondary is Cancel during a download and Later on an offer; refreshButtons hides it in
    // every other state.
    secondaryButton.onClick = [this]
    {
        if (state == downloading)
            cancelDownload();
        else
            dismiss();
    };
    skipButton.onClick = [this] { skipThisVersion(); };
    closeButton.onClick = [this] { dismiss(); };

    // The buttons start out matching idle; each later state change refreshes them, after the
    // editor has set installKind.
    refreshButtons();
}

UpdateOverlay::~UpdateOverlay()
{
    // No repaint tick may arrive while the overlay is torn down.
    stopTimer();
    // The worker notices at its next piece, removes its folder and posts a result that
    // finds alive gone.
    if (job != nullptr)
        job->cancelled.store (true);
}

//==============================================================================
void UpdateOverlay::check (bool asked)
{
    // A packaged install gets no check at all, and without a fetch function there is nothing to
    // ask.
    if (installKind == InstallKind::packaged || ! fetchList)
        return;

    // A running download is never interrupted by a check; a user request only brings the panel
    // back to show its progress.
    if (state == downloading)
    {
        if (asked)
            present();
        return;
    }

    // A user request shows the checking headline at once and drops an old message and any pending
    // automatic offer, since its own answer will be shown.
    if (asked)
    {
        showPending = false;
        setMessage ({}, false);
        setState (checking);
        present();
    }

    // Requests made while a check runs merge into it: if the check started automatically and the
    // user then asks, userAsked becomes true and the single reply is shown whatever it is.
    userAsked = userAsked || asked;
    if (checkInFlight)
        return;   // the running check answers this request too

    // Cleared only in checkReturned, which every path reaches: the worker's posted call, or the
    // direct call below when no worker starts.
    checkInFlight = true;

    // The worker gets copies made here: the overlay may be gone before it has fetched.
    auto task = [fetch = fetchList, url = listUrl, weakAlive = std::weak_ptr<bool> (alive), overlay = this]
    {
        // Runs on the worker; the pair is copied into the posted call, which on the message thread
        // first checks that the overlay still lives.
        const auto fetched = fetch (url);
        juce::MessageManager::callAsync ([fetched, weakAlive, overlay]
        {
            if (weakAlive.lock() != nullptr)
                overlay->checkReturned (fetched.first, fetched.second);
        });
    };

    if (! launchWorker || ! launchWorker (std::move (task)))
        checkReturned ({}, {});   // no worker, no list: answer at once rather than never
}

// Takes and resets the merged request, so this reply counts as asked if any request since the
// check began was, and the next check starts unasked.
void UpdateOverlay::checkReturned (const juce::String& listText, const juce::String& signatureText)
{
    checkInFlight = false;
    const bool asked = std::exchange (userAsked, false);
    listFetched (listText, signatureText, asked);
}

void UpdateOverlay::listFetched (const juce::String& listText, const juce::String& signatureText, bool asked)
{
    // A download started while the check ran keeps the panel; the list's reply is dropped.
    if (state == downloading)
        return;

    std::optional<bmc::update::UpdateInfo> info;
    // Empty text means nothing was fetched, so parsing is skipped; a list that is present but
    // fails verification also leaves info empty, and the two get different messages below.
    if (listText.isNotEmpty())
        info = bmc::update::parseSignedList (signaturePrefix, listText, signatureText, publicKey);

    // A failed automatic check shows nothing; a panel still showing checking falls back to idle.
    if (! info)
    {
        if (asked)
        {
            setMessage (listText.isNotEmpty()
                            ? tr ("The update list on the website could not be verified, so no update is offered.")
                            : tr ("The update list could not be read. Check the internet connection and try again."),
                        true);
            setState (failed);
            present();
        }
        else if (state == checking)
        {
            setState (idle);
        }
        return;
    }

    // Reached only for a list that parsed and verified; failures have returned above.
    if (markChecked)
        markChecked();

    // Without the hook no version counts as skipped.
    const auto skipped = getSkippedVersion ? getSkippedVersion() : juce::String();

    switch (bmc::update::offerDecision (info->version, currentVersion, skipped, asked))
    {
        case bmc::update::OfferDecision::offer:
            offer = *info;
            setMessage ({}, false);
            setState (available);
            // Shown at once when the user asked, the panel is already up, or canShow is unset or
            // allows it; otherwise the offer waits in showPending for presentIfPending.
            if (asked || isVisible() || ! canShow || canShow())
            {
                showPending = false;
                present();
            }
            else
            {
                showPending = true;
            }
            break;

        // A skipped version stays silent even when newer; only a panel still showing checking
        // resets.
        case bmc::update::OfferDecision::skipped:
            if (state == checking)
                setState (idle);
            break;

        case bmc::update::OfferDecision::noUpdate:
            if (asked)
            {
                setMessage ({}, false);
                setState (upToDate);
                present();
            }
            else if (state == checking)
            {
                setState (idle);
            }
            break;
    }
}

//==============================================================================
void UpdateOverlay::update()
{
    // Acts only on an offer; the primary button is disabled during a download.
    if (state != available)
        return;

    // Any kind but installed only opens the product page and closes; the state stays available, so
    // the offer remains for a later showing.
    if (installKind != InstallKind::installed)
    {
        if (openProductPage)
            openProductPage();
        dismiss();
        return;
    }

    if (! download)
        return;

    // A fresh job per download: the worker reports progress in received and watches cancelled, and
    // the callback below compares this pointer, so a late result from a cancelled download is
    // dropped.
    job = std::make_shared<bmc::update::DownloadJob>();
    setMessage ({}, false);
    setState (downloading);
    startTimer (repaintIntervalMs);

    // Everything the worker uses is assigned into the task here rather than read from the overlay
    // while it runs.
    bmc::update::DownloadTask task;
    task.download = download;
    task.job = job;
    task.offer = offer;
    task.tempFolder = tempFolder;
    task.verifySignature = verifySignature;
    task.installerUrl = bmc::update::installerUrl (offer, downloadsUrl);

    auto onFinished = [weakAlive = std::weak_ptr<bool> (alive), overlay = this, postedJob = job]
                      (const bmc::update::DownloadOutcome& outcome)
    {
        if (weakAlive.lock() != nullptr && overlay->job == postedJob)
            overlay->downloadFinished (outcome.result, outcome.installer);
    };

    // A worker that cannot start is reported at once through the same path, leaving the offer with
    // the connection message.
    if (! bmc::update::launchDownload (std::move (task), std::move (onFinished), launchWorker))
        downloadFinished (DownloadResult::downloadFailed, {});
}

void UpdateOverlay::downloadFinished (DownloadResult result, const juce::File& installer)
{
    // The timer and job go on every path, even when the state has already moved on.
    stopTimer();
    job.reset();

    if (state != downloading)
        return;

    // Every outcome returns to the offer, so Update can be pressed again after a failure.
    state = available;
    refreshButtons();
    resized();
    repaint();

    // The installer is started only for installerReady and only when the hook is set; a false
    // result or a missing hook gives the could-not-start error.
    const bool started = result == DownloadResult::installerReady && startInstaller && startInstaller (installer);
    const auto text = resultText (result, started);
    setMessage (tr (text.text), text.isError);
}

void UpdateOverlay::cancelDownload()
{
    if (state != downloading)
        return;

    // Flags the worker to stop and forgets the job, so the worker's later result no longer matches
    // job and is dropped.
    if (job != nullptr)
        job->cancelled.store (true);
    job.reset();
    stopTimer();

    state = available;
    refreshButtons();
    resized();
    repaint();
    setMessage (tr ("The download was cancelled."), false);
}

// Hides the panel: a running download is cancelled, an offer stays available for a later showing,
// and any other state resets to idle.
void UpdateOverlay::dismiss()
{
    showPending = false;
    userAsked = false;   // a check still running ends as an automatic one

    if (state == downloading)
    {
        cancelDownload();
    }
    else if (state != available)
    {
        state = idle;
        refreshButtons();
        resized();
        repaint();
    }

    setVisible (false);
}

void UpdateOverlay::skipThisVersion()
{
    if (state != available)
        return;

    // Recorded through the hook; later checks read skips back through getSkippedVersion.
    if (setSkippedVersion)
        setSkippedVersion (offer.version);

    // Leaves available first, so the dismiss below does not keep the offer.
    state = idle;
    refreshButtons();
    resized();
    repaint();
    dismiss();
}

//==============================================================================
void UpdateOverlay::presentIfPending()
{
    // Shows only an automatic offer that is still waiting and still on offer, and only when
    // canShow allows it or is unset.
    if (! showPending || state != available || (canShow && ! canShow()))
        return;
    showPending = false;
    present();
}

void UpdateOverlay::setState (State newState)
{
    state = newState;
    refreshButtons();
    resized();
    repaint();
}

void UpdateOverlay::setMessage (const juce::String& text, bool isError)
{
    message = text;
    messageIsError = isError;
    repaint();
}

// Idle has no headline; a download keeps the offered version as its title.
juce::String UpdateOverlay::headline() const
{
    switch (state)
    {
        case checking:    return tr ("Checking for updates...");
        case available:
        case downloading: return tr ("TEMOLAN {version} is available", { { "version", offer.version } });
        case upToDate:    return tr ("TEMOLAN is up to date");
        case failed:      return tr ("The update check did not work");
        case idle:        break;
    }
    return {};
}

void UpdateOverlay::refreshButtons()
{
    // A download still counts as offering, so the version's buttons stay and Cancel replaces
    // Later.
    const bool offering = state == available || state == downloading;
    const bool installs = installKind == InstallKind::installed;

    if (offering)
    {
        primaryButton.setButtonText (installs ? tr ("Update") : tr ("Download page"));
        primaryButton.setTooltip (state == downloading ? juce::String()
                                  : installs ? tr ("Download the new version, install it and start TEMOLAN again")
                                             : tr ("Open the TEMOLAN page on the BRINDLEMOSSCOVE website in your browser"));
        secondaryButton.setButtonText (state == downloading ? tr ("Cancel") : tr ("Later"));
    }
    else
    {
        primaryButton.setButtonText ("OK");
        primaryButton.setTooltip ({});
    }

    // Disabled while downloading, where its click would only dismiss; Cancel and the close button
    // stop the download instead.
    primaryButton.setVisible (state != checking);
    primaryButton.setEnabled (state != downloading);
    secondaryButton.setVisible (offering);
    skipButton.setButtonText (tr ("Skip this version"));
    skipButton.setTooltip (tr ("Do not offer this version again. The next one is offered as usual."));
    skipButton.setVisible (state == available);
}

//==============================================================================
juce::Rectangle<int> UpdateOverlay::panelBounds() const
{
    // Centred by integer division: a 1000-unit-wide overlay gives x = (1000 - 480) / 2 = 260.
    return { (getWidth() - panelWidth) / 2, (getHeight() - panelHeight) / 2, panelWidth, panelHeight };
}

void UpdateOverlay::resized()
{
    const auto panel = panelBounds();
    const int x0 = panel.getX();
    const int y0 = panel.getY();
    // Fixed offsets inside the 480 by 400 panel: close at the top right, the three buttons in one
    // row near the bottom.
    closeButton.setBounds (x0 + 434, y0 + 14, 30, 30);
    primaryButton.setBounds (x0 + 32, y0 + 344, 130, 34);
    secondaryButton.setBounds (x0 + 170, y0 + 344, 96, 34);
    skipButton.setBounds (x0 + 274, y0 + 344, 174, 34);
}

void UpdateOverlay::closeOverlay()
{
    dismiss();
}

void UpdateOverlay::timerCallback()
{
    repaint();
}

//==============================================================================
juce::String UpdateOverlay::megabytesText (juce::int64 bytes)
{
    // Binary megabytes with one decimal: 5242880 bytes gives 5.0.
    return juce::String ((double) bytes / 1048576.0, 1);
}

// An unknown size shows a 6-unit stub; otherwise received is clamped to the size and scaled to the
// track, e.g. 25 of 100 bytes gives 416 * 0.25 = 104.
float UpdateOverlay::progressWidth (juce::int64 received, juce::int64 size)
{
    if (size <= 0)
        return 6.0f;
    const auto done = juce::jlimit ((juce::int64) 0, size, received);
    return juce::jmax ((float) textWidth * (float) done / (float) size, 6.0f);
}

void UpdateOverlay::paint (juce::Graphics& g)
{
    const auto panel = panelBounds();
    const int x0 = panel.getX();
    const int y0 = panel.getY();
    const int x = x0 + 32;

    paintBackdrop (g);

    drawTextBox (g, tr ("UPDATE"), Palette::accent, 12.5f, true, { x, y0 + 26, textWidth, 20 },
                 juce::Justification::centredLeft, 1);
    drawTextBox (g, headline(), Palette::text, 19.0f, true, { x, y0 + 52, textWidth, 48 },
                 juce::Justification::topLeft, 2);

    // The bar needs a live job and a known size; otherwise any message takes the same spot.
    const bool progressShown = state == downloading && job != nullptr && offer.size > 0;
    if (progressShown)
    {
        // Written by the worker and read once per paint, so the bar and its text agree.
        const auto received = job->received.load();
        g.setColour (Palette::hairline);
        g.fillRoundedRectangle ((float) x, (float) (y0 + 286), (float) textWidth, 6.0f, 3.0f);
        g.setColour (Palette::accent);
        g.fillRoundedRectangle ((float) x, (float) (y0 + 286), progressWidth (received, offer.size), 6.0f, 3.0f);

        // Clamped so the text never shows more than the total.
        const auto done = juce::jlimit ((juce::int64) 0, offer.size, received);
        drawTextBox (g, tr ("Downloading: {done} of {total} MB",
                            { { "done", megabytesText (done) }, { "total", megabytesText (offer.size) } }),
                     Palette::textDim, 12.5f, false, { x, y0 + 298, textWidth, 26 }, juce::Justification::topLeft, 1);
    }
    else if (message.isNotEmpty())
    {
        drawTextBox (g, message, messageIsError ? Palette::notice : Palette::textDim, 12.5f, false,
                     { x, y0 + 286, textWidth, 44 }, juce::Justification::topLeft, 3);
    }

    if (state == upToDate)
        drawTextBox (g, tr ("You have the latest version: TEMOLAN {version}.", { { "version", currentVersion } }),
                     Palette::textDim, 13.5f, false, { x, y0 + 100, textWidth, 40 }, juce::Justification::topLeft, 2);

    if (state == available || state == downloading)
    {
        drawTextBox (g, tr ("You have TEMOLAN {version}.", { { "version", currentVersion } }),
                     Palette::textDim, 13.5f, false, { x, y0 + 100, textWidth, 20 }, juce::Justification::topLeft, 1);
        drawTextBox (g, explanation (installKind), Palette::textDim, 12.0f, false, { x, y0 + 236, textWidth, 50 },
                     juce::Justification::topLeft, 3);
        // The offer's notes chosen for the current language, on up to eight lines.
        drawTextBox (g, bmc::update::notesFor (offer, getCurrentLanguage()), Palette::text, 13.5f, false,
                     { x, y0 + 126, textWidth, 104 }, juce::Justification::topLeft, 8);
    }
}
} // namespace temolan
