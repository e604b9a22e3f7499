#include "ui/toolkit/SettingsFile.h"

#include "platform/ReplacedFiles.h"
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

SettingsFile::SettingsFile (const juce::File& settingsFile, int millisecondsBeforeSaving, const juce::StringArray& xmlKeys)
    : file (settingsFile), saveDelayMs (millisecondsBeforeSaving), xmlValueKeys (xmlKeys)
{
    load();
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

juce::File SettingsFile::getSetAsideFile (const juce::File& settingsFile, int number)
{
    const auto suffix = number <= 1 ? juce::String (".bad") : ".bad." + juce::String (number);
    return settingsFile.getSiblingFile (settingsFile.getFileName() + suffix);
}

juce::String SettingsFile::toValueText (const juce::XmlElement& element)
{
    // JUCE's single-line text format writes a null line end (and crashes) for an element that
    // follows text and has children of its own, so line ends are empty instead.
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    format.newLineChars = "";
    format.lineWrapLength = 0;
    return element.toString (format);
}

void SettingsFile::load()
{
    // What a save that a kill interrupted left beside the file.
    bmc::platform::replacedFiles::settleLeftoversOf (file);

    if (! file.exists())
        return;

    const auto doc = untrustedxml::parseFile (file);
    bool readable = doc != nullptr && doc->hasTagName (fileTag.toString());
    juce::StringPairArray loaded (false); // case-sensitive keys, as the property set has them

    if (readable)
    {
        for (auto* e : doc->getChildWithTagNameIterator (valueTag.toString()))
        {
            const auto name = e->getStringAttribute (nameAttribute);

            if (name.isEmpty())
                continue;

            // JUCE's PropertiesFile stored a value that looked like XML as a child element.
            if (auto* child = e->getFirstChildElement())
                loaded.set (name, toValueText (*child));
            else
                loaded.set (name, e->getStringAttribute (valueAttribute));
        }

        for (const auto& key : xmlValueKeys)
        {
            const auto text = loaded.getValue (key, {});

            if (text.isEmpty())
                continue;

            const auto utf8 = text.toUTF8();
            const auto value = untrustedxml::parse (utf8.getAddress(), utf8.sizeInBytes() - 1);

            if (value == nullptr)
            {
                readable = false;
                break;
            }

            loaded.set (key, toValueText (*value));
        }
    }

    if (readable)
    {
        getAllProperties().addArray (loaded);
        return;
    }

    // Writing the defaults over a file we could not read would lose it for good.
    writable = moveAside();
}

bool SettingsFile::moveAside()
{
    // An earlier unreadable file may be all that is left of the user's settings: keep it too.
    for (int number = 1; number <= maximumSetAsideFiles; ++number)
    {
        const auto aside = getSetAsideFile (file, number);

        if (! aside.exists())
            return file.moveFileTo (aside);
    }

    return false;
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

    juce::MemoryOutputStream text;
    doc.writeTo (text, {});

    if (! bmc::platform::replacedFiles::replaceWithData (file, text.getData(), text.getDataSize()))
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
