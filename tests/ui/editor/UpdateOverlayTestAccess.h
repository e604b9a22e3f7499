/*
 * Gives tests reach into an UpdateOverlay. The constructor binds references to the overlay's
 * state, offer, message, flags, download job and three buttons, so a test reads and writes the
 * overlay itself. Static forwarders call its private steps, such as listFetched and
 * downloadFinished, directly. The object holds references only, so it must not outlive the overlay
 * it was built from.
 */
#pragma once

#include "ui/editor/UpdateOverlay.h"

namespace temolan
{
/** The update overlay's state, buttons and steps that tests read, set up, click or call. */
struct UpdateOverlayTestAccess
{
    // Each reference is bound once here, and writing through it changes the overlay, so a test can
    // set up a state without running a real check or download.
    explicit UpdateOverlayTestAccess (UpdateOverlay& o)
        : state (o.state), offer (o.offer), message (o.message), messageIsError (o.messageIsError),
          showPending (o.showPending), checkInFlight (o.checkInFlight), userAsked (o.userAsked), job (o.job),
          primaryButton (o.primaryButton), secondaryButton (o.secondaryButton), skipButton (o.skipButton)
    {
    }

    UpdateOverlay::State& state;
    bmc::update::UpdateInfo& offer;
    juce::String& message;
    bool& messageIsError;
    bool& showPending;
    bool& checkInFlight;
    bool& userAsked;
    std::shared_ptr<bmc::update::DownloadJob>& job;
    juce::TextButton &primaryButton, &secondaryButton, &skipButton;

    static void listFetched (UpdateOverlay& o, const juce::String& list, const juce::String& signature, bool asked)
    {
        o.listFetched (list, signature, asked);
    }
    static void downloadFinished (UpdateOverlay& o, bmc::update::DownloadResult result, const juce::File& file)
    {
        o.downloadFinished (result, file);
    }
    static juce::String headline (const UpdateOverlay& o) { return o.headline(); }
    static juce::String megabytesText (juce::int64 bytes) { return UpdateOverlay::megabytesText (bytes); }
    static float progressWidth (juce::int64 received, juce::int64 size) { return UpdateOverlay::progressWidth (received, size); }
    // Replacing launchWorker lets a test choose what runs whenever the overlay starts a worker.
    static void setLauncher (UpdateOverlay& o, bmc::update::WorkerLauncher launcher) { o.launchWorker = std::move (launcher); }
    static bool timerRunning (const UpdateOverlay& o) { return o.isTimerRunning(); }
    static void refreshButtons (UpdateOverlay& o) { o.refreshButtons(); }
};
} // namespace temolan
