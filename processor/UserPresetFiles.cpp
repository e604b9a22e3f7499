// User preset files: one XML file per preset in the shared preset folder.

#include "processor/PresetManager.h"

#include "platform/ProductDataFolder.h"
#include "platform/ReplacedFiles.h"

#include "processor/PresetXml.h"
#include "platform/UntrustedXml.h"

#include <algorithm>
#include <regex>

namespace temolan
{
namespace
{
/** The file name a preset name gets, or an empty string when nothing of the name survives
    as a visible file name: "???" would otherwise be written as the hidden ".tmpreset". */
juce::String presetFileNameFor (const juce::String& name)
{
    // Trimmed again: removing a character may leave a space at an end ("Take :").
    const auto legal = juce::File::createLegalFileName (name).trim();

    if (legal.isEmpty() || legal.containsOnly ("."))
        return {};

    return legal + PresetManager::userPresetExtension;
}

/** The preset that a file of the temporary names that JUCE's TemporaryFile gave a save
    ("Keep_temp1a2b3c.tmpreset") was to replace, or no file: a user's own preset may have such a
    name too, and it is told apart by its content, which names the file itself. */
juce::File oldTemporaryTarget (const juce::File& file)
{
    static const std::regex pattern (R"((.+)_temp[0-9a-f]{1,8}\.tmpreset)");
    std::smatch match;
    const auto name = file.getFileName().toStdString();

    if (! std::regex_match (name, match, pattern))
        return {};

    const auto targetName = juce::String::fromUTF8 (match[1].str().c_str()) + PresetManager::userPresetExtension;
    PresetEntry entry;

    if (PresetManager::readPresetFile (file, entry) && presetFileNameFor (entry.name) != targetName)
        return {};

    return file.getSiblingFile (targetName);
}
} // namespace

int PresetManager::settleInterruptedSaves()
{
    return bmc::platform::replacedFiles::settleLeftovers (getPresetsFolder(), userPresetExtension, oldTemporaryTarget);
}

juce::File PresetManager::getPresetsFolder()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // Without an application-data folder the path would start at the file system's root.
    if (appData == juce::File())
        return {};

    return bmc::platform::productDataFolder().getChildFile ("Presets");
}

bool PresetManager::readPresetFile (const juce::File& file, PresetEntry& entry)
{
    if (! file.existsAsFile())
        return false;

    const auto xml = temolan::untrustedxml::parseFile (file);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("TEMOLAN"))
        return false;

    auto name = xml->getStringAttribute ("preset");

    // A blank name would show as an empty line in every menu and in the host's program list.
    if (name.trim().isEmpty())
        name = file.getFileNameWithoutExtension();

    entry.name = name.substring (0, maximumNameLength);
    entry.isFactory = false;
    entry.file = file.getFullPathName();
    entry.values = temolan::presetxml::readParameterValues (*xml);
    return true;
}

void PresetManager::rescanUserPresets()
{
    // The folder is read with no lock held; only the swap into the list is guarded.
    std::vector<PresetEntry> userEntries;
    const auto folder = getPresetsFolder();

    if (folder != juce::File() && folder.isDirectory())
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*" + userPresetExtension);

        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });

        for (const auto& file : files)
        {
            // What an interrupted save left and could not be tidied is not a preset of its own.
            if (oldTemporaryTarget (file) != juce::File())
                continue;

            PresetEntry entry;
            entry.category = "User";

            if (readPresetFile (file, entry))
                userEntries.push_back (std::move (entry));
        }
    }

    const juce::ScopedLock sl (listLock);

    const int oldIndex = currentIndex.load();
    juce::String currentFile;

    if (oldIndex >= numFactoryPresets && oldIndex < (int) presets.size())
        currentFile = presets[(size_t) oldIndex].file;

    presets.resize ((size_t) numFactoryPresets);

    for (auto& entry : userEntries)
        presets.push_back (std::move (entry));

    // A user entry's number changes when files come and go: follow the current one by its
    // file, and match none when it is gone, so the index never names another entry or
    // points past the end of the list.
    if (oldIndex >= numFactoryPresets)
    {
        int newIndex = -1;
        const auto name = getCurrentPresetName();

        if (currentFile.isNotEmpty())
            for (int i = numFactoryPresets; i < (int) presets.size(); ++i)
                if (presets[(size_t) i].file == currentFile && presets[(size_t) i].name == name)
                {
                    newIndex = i;
                    break;
                }

        currentIndex.exchange (newIndex);
    }
}

bool PresetManager::saveUserPreset (const juce::String& requestedName)
{
    const auto typed = requestedName.trim().substring (0, maximumNameLength);

    if (typed.isEmpty())
        return false;

    const auto fileName = presetFileNameFor (typed);

    if (fileName.isEmpty())
        return false;

    // The preset is stored under its file's name: what the list shows is what the folder holds,
    // and two names that lose different characters ("a/b", "ab") cannot pass for two presets
    // while one file holds both in turn.
    const auto name = fileName.dropLastCharacters (userPresetExtension.length());

    const auto folder = getPresetsFolder();

    if (folder == juce::File())
        return false;

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    auto xml = createStateXml();
    xml->setAttribute ("preset", name);
    xml->removeAttribute ("index");
    xml->removeAttribute ("dirty");
    xml->removeAttribute ("compareSide");

    for (auto* child = xml->getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();

        if (child->getTagName().equalsIgnoreCase ("COMPARE"))
            xml->removeChildElement (child, true);

        child = next;
    }

    const auto file = folder.getChildFile (fileName);
    juce::MemoryOutputStream text;
    xml->writeTo (text);

    if (! bmc::platform::replacedFiles::replaceWithData (file, text.getData(), text.getDataSize()))
        return false;

    rescanUserPresets();

    const juce::ScopedLock sl (listLock);
    const auto path = file.getFullPathName();

    for (int i = numFactoryPresets; i < (int) presets.size(); ++i)
    {
        if (presets[(size_t) i].file.equalsIgnoreCase (path))
        {
            setCurrentPresetLocked (i, presets[(size_t) i].name);
            return true;
        }
    }

    setCurrentPresetLocked (-1, name);
    return true;
}
} // namespace temolan
