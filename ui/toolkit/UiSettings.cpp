/*
 * Exposes each interface setting as a typed getter and setter over one SettingsFile, where every
 * setValue marks the file dirty and schedules a write saveDelayMs later. Favourites alone are also
 * kept in memory: they are loaded once in the constructor and written back after each toggle as
 * one newline-joined value. Getters supply their defaults when a key is missing.
 */
#include "ui/toolkit/UiSettings.h"

#include "platform/ProductDataFolder.h"

#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
namespace
{
    void removeBlankEntries (juce::StringArray& names)
    {
        // Walks backwards so that removing an entry does not shift the ones still to be checked.
        for (int i = names.size(); --i >= 0;)
            if (names[i].trim().isEmpty())
                names.remove (i);
    }
} // namespace

juce::File UiSettings::getSettingsFile()
{
    return bmc::platform::productDataFolder().getChildFile ("TEMOLAN.settings");
}

UiSettings::UiSettings()
    : properties (std::make_unique<SettingsFile> (getSettingsFile(), saveDelayMs))
{
    favourites = juce::StringArray::fromTokens (properties->getValue ("favourites"), "\n", {});
    removeBlankEntries (favourites);
}

UiSettings::~UiSettings()
{
    favourites.clear();
    // Destroying properties runs the SettingsFile destructor, which writes any change still
    // waiting for its timer.
    properties.reset();
}

void UiSettings::toggleFavourite (const juce::String& presetName)
{
    // removeString drops every copy of the name, so a duplicate read from the file goes in one
    // toggle.
    if (favourites.contains (presetName))
        favourites.removeString (presetName);
    else
        favourites.add (presetName);

    removeBlankEntries (favourites);
    properties->setValue ("favourites", favourites.joinIntoString ("\n"));
}

bool UiSettings::isFavourite (const juce::String& presetName) const
{
    return favourites.contains (presetName);
}

juce::String UiSettings::getLanguage() const
{
    // Until a language is stored, each call answers with the system language; setLanguage with an
    // empty code removes the key to return to that.
    return properties->getValue ("language", getSystemLanguageCode());
}

void UiSettings::setLanguage (const juce::String& code)
{
    if (code.isEmpty())
        properties->removeValue ("language");
    else
        properties->setValue ("language", code);
}

int UiSettings::getSkin() const
{
    // The stored number is clamped into the skins table, so a stale or hand-edited value picks the
    // nearest valid skin; for example, -3 gives skin 0.
    return juce::jlimit (0, (int) skins.size() - 1, properties->getIntValue ("skin", 0));
}

bool UiSettings::consumeMicrophoneHint()
{
    // Returns true only on the first call: the flag it sets is stored, so later calls return
    // false, and so do later runs once the file is saved.
    if (properties->getBoolValue ("microphoneHintShown", false))
        return false;

    properties->setValue ("microphoneHintShown", true);
    return true;
}

bool UiSettings::isMicrophoneOn() const { return properties->getBoolValue ("microphoneOn", true); }
void UiSettings::setMicrophoneOn (bool on) { properties->setValue ("microphoneOn", on); }

juce::String UiSettings::getUpdateSkipVersion() const { return properties->getValue ("updateSkipVersion"); }
void UiSettings::setUpdateSkipVersion (const juce::String& version) { properties->setValue ("updateSkipVersion", version); }

juce::String UiSettings::getUpdateLastCheck() const { return properties->getValue ("updateLastCheck"); }
void UiSettings::setUpdateLastCheck (const juce::String& date) { properties->setValue ("updateLastCheck", date); }

bool UiSettings::getUpdateAutoCheck() const { return properties->getBoolValue ("updateAutoCheck", true); }
void UiSettings::setUpdateAutoCheck (bool on) { properties->setValue ("updateAutoCheck", on); }

int UiSettings::getRecordFormat() const { return properties->getIntValue ("recordFormat", 0); }
void UiSettings::setRecordFormat (int format) { properties->setValue ("recordFormat", format); }

juce::String UiSettings::getModuleLayout() const { return properties->getValue ("moduleLayout", "deess:1,advanced:1"); }
void UiSettings::setModuleLayout (const juce::String& layout) { properties->setValue ("moduleLayout", layout); }

bool UiSettings::isPresetPanelVisible() const
{
    // Only a value this class writes counts; anything else in a hand-edited file is the default.
    const auto value = properties->getValue ("presetPanel").trim();
    // A missing key reads as empty, so the panel is shown.
    if (value == "0" || value.equalsIgnoreCase ("false"))
        return false;
    return true;
}

void UiSettings::setPresetPanelVisible (bool visible) { properties->setValue ("presetPanel", visible); }
} // namespace temolan
