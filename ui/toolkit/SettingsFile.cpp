#include "ui/toolkit/SettingsFile.h"

#include "platform/UntrustedXml.h"

namespace temolan
{
namespace
{
// The names JUCE's PropertiesFile uses, so files written before stay readable both ways.
const juce::Identifier fileTag { "PROPERTIES" };
const juce::Identifier valueTag { "VALUE" };
const juce::Identifier nameAttribute { "name" };
const juce::Identifier valueAttribute { "val" };
} // namespace

SettingsFile::SettingsFile (const juce::File& settingsFile, int millisecondsBeforeSaving)
    : file (settingsFile), saveDelayMs (millisecondsBeforeSaving)
{
    load();
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

juce::File SettingsFile::getSetAsideFile (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".bad");
}

void SettingsFile::load()
{
    if (! file.exists())
        return;

    const auto doc = untrustedxml::parseFile (file);

    if (doc != nullptr && doc->hasTagName (fileTag.toString()))
    {
        auto& values = getAllProperties();

        for (auto* e : doc->getChildWithTagNameIterator (valueTag.toString()))
        {
            const auto name = e->getStringAttribute (nameAttribute);

            if (name.isEmpty())
                continue;

            // JUCE's PropertiesFile stored a value that looked like XML as a child element.
            // Its single-line text format writes a null line end (and crashes) for an element
            // that follows text and has children of its own, so line ends are empty instead.
            if (auto* child = e->getFirstChildElement())
            {
                auto format = juce::XmlElement::TextFormat().withoutHeader();
                format.newLineChars = "";
                format.lineWrapLength = 0;
                values.set (name, child->toString (format));
            }
            else
                values.set (name, e->getStringAttribute (valueAttribute));
        }

        return;
    }

    // Writing the defaults over a file we could not read would lose it for good.
    writable = file.moveFileTo (getSetAsideFile (file));
}

bool SettingsFile::saveIfNeeded()
{
    return needsWriting ? save() : true;
}

bool SettingsFile::save()
{
    stopTimer();

    if (! writable || file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement doc (fileTag);
    const auto& values = getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement (valueTag.toString());
        e->setAttribute (nameAttribute, values.getAllKeys()[i]);
        e->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    if (! doc.writeTo (file, {}))
        return false;

    needsWriting = false;
    return true;
}

void SettingsFile::propertyChanged()
{
    needsWriting = true;

    if (saveDelayMs > 0)
        startTimer (saveDelayMs);
    else
        save();
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
}
} // namespace temolan
