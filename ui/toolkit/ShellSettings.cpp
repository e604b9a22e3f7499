#include "ui/toolkit/ShellSettings.h"

namespace temolan::shellsettings
{
juce::File getFile()
{
    return juce::File ("~/.config").getChildFile ("TEMOLAN.settings");
}

std::unique_ptr<SettingsFile> open (const juce::File& file)
{
    // JUCE's own settings file wrote a few seconds after the last change, as this does.
    constexpr int saveDelayMs = 3000;
    return std::make_unique<SettingsFile> (file, saveDelayMs, juce::StringArray { "audioSetup" });
}
} // namespace temolan::shellsettings
