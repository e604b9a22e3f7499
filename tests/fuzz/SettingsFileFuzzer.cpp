// The interface settings file, read by the settings store as the first editor opens, and the
// standalone program's own settings file, whose device set-up its shell then reads with JUCE's
// parser.

#include "FuzzHome.h"

#include "ui/toolkit/ShellSettings.h"
#include "ui/toolkit/UiSettings.h"

namespace
{
// Writes the input as the file, leaving no earlier set-aside copy; false when it cannot.
bool writeAsFile (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    temolan::SettingsFile::getSetAsideFile (file).deleteFile();
    return file.replaceWithData (data, size);
}

// An unreadable file is kept aside whole, never lost.
void requireKeptWholeIfSetAside (const juce::File& file, size_t size)
{
    const auto aside = temolan::SettingsFile::getSetAsideFile (file);
    if (aside.exists())
        temolan::fuzz::require (aside.getSize() == (juce::int64) size && ! file.exists());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    temolan::fuzz::startFuzzHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using temolan::UiSettings;
    const auto file = UiSettings::getSettingsFile();

    if (! writeAsFile (file, data, size))
        return 0;

    {
        UiSettings settings;
        settings.getLanguage();
        settings.getModuleLayout();
        settings.getUpdateSkipVersion();
        temolan::fuzz::require (settings.getSkin() == 0);
        for (const auto& name : settings.favourites)
            temolan::fuzz::require (name.trim().isNotEmpty());
        requireKeptWholeIfSetAside (file, size);
    }

    const auto shellFile = temolan::shellsettings::getFile();

    if (! writeAsFile (shellFile, data, size))
        return 0;

    {
        const auto shell = temolan::shellsettings::open();
        shell->getXmlValue ("audioSetup");
        shell->getIntValue ("windowX");
        requireKeptWholeIfSetAside (shellFile, size);
    }

    return 0;
}
