/*
 * Works out how the running copy was installed and starts a downloaded installer.
 * detectInstallKind collects three facts through PlatformCalls: whether the copy runs as an app
 * package, whether an uninstaller sits beside the running module, and whether the setup program's
 * recorded folder matches that module's folder (compared with samePath). installKindFrom ranks
 * those facts. startInstaller builds its switch list from installerArguments and asks the
 * application to quit once the program has started.
 */
#include "update/InstallKind.h"

#include <juce_events/juce_events.h>

namespace bmc::update
{
juce::String normalisePath (const juce::String& text)
{
    // A leading quote of either kind is removed, and a trailing quote only when a leading one was,
    // so the two need not match. For example, "C:/App/" with its quotes becomes C:\App after the
    // steps below.
    auto path = text.trim();
    if (path.startsWithChar ('"') || path.startsWithChar ('\''))
    {
        path = path.substring (1);
        if (path.endsWithChar ('"') || path.endsWithChar ('\''))
            path = path.dropLastCharacters (1);
    }

    path = path.replaceCharacter ('/', '\\');
    // Every trailing backslash goes, so "C:\\" becomes "C:" and a lone "\" becomes empty.
    while (path.endsWithChar ('\\'))
        path = path.dropLastCharacters (1);
    return path;
}

bool samePath (const juce::String& a, const juce::String& b)
{
    const auto x = normalisePath (a);
    // An empty normalised first path never matches, so a missing setup record cannot match even an
    // empty folder path.
    return x.isNotEmpty() && x.equalsIgnoreCase (normalisePath (b));
}

InstallKind installKindFrom (bool packaged, bool uninstallerPresent, bool registryPathMatches)
{
    // Packaged wins even when an uninstaller is present. Either sign of a setup install is then
    // enough for installed.
    if (packaged)
        return InstallKind::packaged;
    if (uninstallerPresent || registryPathMatches)
        return InstallKind::installed;
    return InstallKind::portable;
}

InstallKind detectInstallKind (const juce::String& appId, const PlatformCalls& calls)
{
    // An empty function slot counts as "not packaged", and a missing module function gives a
    // default File whose parent is checked.
    const bool packaged = calls.runsAsAppPackage && calls.runsAsAppPackage();
    const auto folder = (calls.currentModuleFile ? calls.currentModuleFile() : juce::File()).getParentDirectory();
    const bool uninstallerPresent = folder.getChildFile ("unins000.exe").existsAsFile();
    const auto recordedPath = calls.readSetupAppPath ? calls.readSetupAppPath (appId) : juce::String();
    return installKindFrom (packaged, uninstallerPresent, samePath (recordedPath, folder.getFullPathName()));
}

juce::String installerArguments (const juce::String& languageCode)
{
    // Only ru and es pass through; any other code, for example "de", gives /LANG=en.
    const auto language = (languageCode == "ru" || languageCode == "es") ? languageCode : juce::String ("en");
    return "/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LANG=" + language + " /AUTOUPDATE";
}

bool startInstaller (const juce::File& installer, const juce::String& languageCode, const PlatformCalls& calls)
{
    const auto arguments = juce::StringArray::fromTokens (installerArguments (languageCode), " ", "");
    if (installer.getFullPathName().isEmpty() || ! installer.exists())
        return false;
    if (! calls.startProgram || ! calls.startProgram (installer, arguments))
        return false;

    // Quitting is only requested after the program started. Without an application instance the
    // result is still true.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    return true;
}

juce::String isoDate (juce::Time time)
{
    return time.formatted ("%Y-%m-%d");
}

bool autoCheckDue (bool autoCheckOn, const juce::String& lastCheck, const juce::String& today, InstallKind kind)
{
    // The dates are compared as plain text, so an empty lastCheck is due on any non-empty today.
    // Every kind except packaged, plugIn included, can be due.
    return autoCheckOn && kind != InstallKind::packaged && lastCheck != today;
}
} // namespace bmc::update
