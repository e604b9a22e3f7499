#pragma once

// Stand-in until the update overlay is built: holds the configuration and the pending offer.

#include "update/InstallKind.h"
#include "update/InstallerDownload.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace temolan
{
class UpdateOverlay : public juce::Component
{
public:
    enum State { idle = 0, checking = 1, available = 2, downloading = 3, upToDate = 4, failed = 5 };

    UpdateOverlay();

    /** Starts a list check; userAsked shows the outcome whatever it is. */
    void check (bool userAsked);

    /** Shows an offer that an automatic check left pending, when it may be shown. */
    void presentIfPending();

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    juce::String currentVersion { "1.1.0" };
    bmc::update::InstallKind installKind = bmc::update::InstallKind::plugIn;
    juce::String listUrl;
    juce::String downloadsUrl;
    juce::String productPageUrl;
    juce::String publicKey;
    std::function<juce::String()> getSkippedVersion;
    std::function<void (const juce::String&)> setSkippedVersion;
    std::function<void()> markChecked;
    std::function<bool()> canShow;
    std::function<bool (const juce::File&)> startInstaller;
    std::function<bmc::update::SignatureVerdict (const juce::File&)> verifySignature;
    std::function<void()> openProductPage;
    State state = idle;
    bool showPending = false;
    bool checkInFlight = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateOverlay)
};
} // namespace temolan
