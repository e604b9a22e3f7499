#pragma once

#include <juce_events/juce_events.h>

namespace temolan
{
/** A property set kept in one XML file, in the format of JUCE's PropertiesFile (PROPERTIES
    with VALUE name/val children), written a while after the last change and on destruction.
    It reads the file with the guarded XML reader instead of JUCE's parser, and never parses
    a value as XML when it writes. A file that cannot be read is moved aside (its name plus
    ".bad", then ".bad.2", ".bad.3" and so on, so that an earlier one is kept) and the defaults
    apply; when it cannot be moved, nothing is written over it. Message thread only. */
class SettingsFile : public juce::PropertySet,
                     private juce::Timer
{
public:
    /** xmlValueKeys names the values that their reader takes as XML documents (through
        getXmlValue, that is JUCE's parser): each must be one the guarded reader accepts, or the
        file counts as unreadable, and it is kept as that reader's tree written out again, so
        JUCE's parser only ever sees text that JUCE's writer made. */
    SettingsFile (const juce::File& file, int millisecondsBeforeSaving, const juce::StringArray& xmlValueKeys = {});
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }
    /** How long after the last change the file is written. */
    int getSaveDelayMs() const noexcept { return saveDelayMs; }

    /** Where the number-th unreadable settings file is kept (from 1): its name plus ".bad",
        then ".bad.2" and so on. A file is moved to the first of these names that is free. */
    static juce::File getSetAsideFile (const juce::File& settingsFile, int number = 1);
    static constexpr int maximumSetAsideFiles = 20;

    /** An element as a value's text: on one line, without a header. */
    static juce::String toValueText (const juce::XmlElement& element);

    bool needsToBeSaved() const noexcept { return needsWriting; }
    bool saveIfNeeded();
    bool save();

private:
    void load();
    bool moveAside();
    void propertyChanged() override;
    void timerCallback() override;

    const juce::File file;
    const int saveDelayMs;
    const juce::StringArray xmlValueKeys;
    bool needsWriting = false;
    bool writable = true;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
} // namespace temolan
