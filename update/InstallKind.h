#pragma once

#include "update/PlatformCalls.h"

// How this copy came onto the machine, and starting the installer of a self-update.
namespace bmc::update
{
enum class InstallKind : int
{
    packaged = 0,   // an app package: no update checks at all
    installed = 1,  // installed by the setup program: downloads and starts the installer
    portable = 2,   // runs from a folder of its own
    plugIn = 3      // inside a host
};

// Trims, drops surrounding quotes, turns "/" into "\" and drops trailing backslashes.
juce::String normalisePath (const juce::String& text);

// Both normalised; a not empty; equal ignoring case.
bool samePath (const juce::String& a, const juce::String& b);

InstallKind installKindFrom (bool packaged, bool uninstallerPresent, bool registryPathMatches);

// The kind of the running copy, from the app package query, the setup program's uninstaller
// beside the running module and the setup program's record of its installation folder.
InstallKind detectInstallKind (const juce::String& appId, const PlatformCalls& calls = {});

// The setup program's switches for a silent update in the given interface language.
juce::String installerArguments (const juce::String& languageCode);

// Starts the installer with installerArguments and asks the application to quit. False,
// with nothing started, when the file is missing or would not start. Message thread.
bool startInstaller (const juce::File& installer, const juce::String& languageCode,
                     const PlatformCalls& calls = {});

// The local date as "YYYY-MM-DD".
juce::String isoDate (juce::Time time);

// Whether the interface's automatic update check runs now: it is on, the copy is not an app
// package and no verified list was read on this date (only a verified list stores it, so a
// failed check runs again at the next interface build).
bool autoCheckDue (bool autoCheckOn, const juce::String& lastCheck, const juce::String& today, InstallKind kind);
} // namespace bmc::update
