#pragma once

#include "ui/toolkit/SettingsFile.h"

#include <memory>

namespace temolan
{
/** The interface's own settings (language, favourites, layout, microphone, recording
    format, update bookkeeping), kept in one XML file shared by the standalone program
    and the plug-ins. Held through juce::SharedResourcePointer: the first holder opens
    the file, the last one to let go writes pending changes. Message thread only. */
class UiSettings
{
public:
    UiSettings();
    ~UiSettings();

    /** The settings file: TEMOLAN.settings in BRINDLEMOSSCOVE/TEMOLAN under the user's
        application-data folder ($XDG_CONFIG_HOME or ~/.config on Linux). */
    static juce::File getSettingsFile();

    void toggleFavourite (const juce::String& presetName);
    bool isFavourite (const juce::String& presetName) const;

    juce::String getLanguage() const;
    void setLanguage (const juce::String& code);

    int getSkin() const;

    bool consumeMicrophoneHint();

    bool isMicrophoneOn() const;
    void setMicrophoneOn (bool on);

    juce::String getUpdateSkipVersion() const;
    void setUpdateSkipVersion (const juce::String& version);

    juce::String getUpdateLastCheck() const;
    void setUpdateLastCheck (const juce::String& date);

    bool getUpdateAutoCheck() const;
    void setUpdateAutoCheck (bool on);

    int getRecordFormat() const;
    void setRecordFormat (int format);

    juce::String getModuleLayout() const;
    void setModuleLayout (const juce::String& layout);

    bool isPresetPanelVisible() const;
    void setPresetPanelVisible (bool visible);

    static constexpr int saveDelayMs = 3000;

    std::unique_ptr<SettingsFile> properties;
    juce::StringArray favourites;

    JUCE_DECLARE_NON_COPYABLE (UiSettings)
};
} // namespace temolan
