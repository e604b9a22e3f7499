// The interface settings file, read by the settings store as the first editor opens.

#include "FuzzHome.h"

#include "ui/toolkit/UiSettings.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    temolan::fuzz::startFuzzHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using temolan::UiSettings;
    const auto file = UiSettings::getSettingsFile();
    file.getParentDirectory().createDirectory();
    temolan::SettingsFile::getSetAsideFile (file).deleteFile();

    if (! file.replaceWithData (data, size))
        return 0;

    {
        UiSettings settings;
        settings.getLanguage();
        settings.getModuleLayout();
        settings.getUpdateSkipVersion();
        temolan::fuzz::require (settings.getSkin() == 0);
        for (const auto& name : settings.favourites)
            temolan::fuzz::require (name.trim().isNotEmpty());

        // An unreadable file is kept aside whole, never lost.
        const auto aside = temolan::SettingsFile::getSetAsideFile (file);
        if (aside.exists())
            temolan::fuzz::require (aside.getSize() == (juce::int64) size && ! file.exists());
    }

    return 0;
}
