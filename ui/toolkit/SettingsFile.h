#pragma once

#include <juce_events/juce_events.h>

namespace temolan
{
/** A property set kept in one XML file, in the format of JUCE's PropertiesFile (PROPERTIES
    with VALUE name/val children), written a while after the last change and on destruction.
    It reads the file with the guarded XML reader instead of JUCE's parser, and never parses
    a value as XML when it writes. A file that cannot be read is moved aside (its name plus
    ".bad") and the defaults apply; when it cannot be moved, nothing is written over it.
    Message thread only. */
class SettingsFile : public juce::PropertySet,
                     private juce::Timer
{
public:
    SettingsFile (const juce::File& file, int millisecondsBeforeSaving);
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Where an unreadable settings file is kept. */
    static juce::File getSetAsideFile (const juce::File& settingsFile);

    bool needsToBeSaved() const noexcept { return needsWriting; }
    bool saveIfNeeded();
    bool save();

private:
    void load();
    void propertyChanged() override;
    void timerCallback() override;

    const juce::File file;
    const int saveDelayMs;
    bool needsWriting = false;
    bool writable = true;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
} // namespace temolan
