/*
 * Exercises the preset manager's user preset files under a temporary home folder. It covers where
 * the folder lies, how a save names, writes and selects a file, and which names and folders make a
 * save fail. It also covers how a scan filters and orders the folder and which stored values
 * survive reading. Finally it checks how the current index follows its preset through rescans and
 * through a restored host state. Factory presets take indices 0 to 31, so user entries start at
 * 32. Several tests write files first and call recreate, so the scan at construction picks them
 * up.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"

#include <unistd.h>

namespace
{
using namespace temolan;
using namespace temolan::test;

TEST (UserPresetFiles, FolderLiesInTheApplicationDataFolder)
{
    TempFolder home;
    // The presets folder is expected under .config inside the temporary home, since TempFolder's
    // folder stands as home here.
    EXPECT_EQ (PresetManager::getPresetsFolder(), home.getFolder().getChildFile (".config/BRINDLEMOSSCOVE/TEMOLAN/Presets"));
}

TEST (UserPresetFiles, SaveWritesTheTrimmedNameAndMakesItCurrent)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    auto& presets = fixture.presets();

    // Starting from factory preset 4 and changing parameters and the compare state makes the
    // manager dirty, so the save must also clear that flag.
    ASSERT_TRUE (presets.loadPreset (4));
    setParameter (processor, "threshold", -16.5f);
    setParameter (processor, "output", 2.5f);
    setParameter (processor, "bypass", 1.0f);
    presets.toggleCompare();
    ASSERT_TRUE (presets.isDirty());

    // The padding spaces are trimmed before the name becomes both the file name and the stored
    // preset name.
    ASSERT_TRUE (presets.saveUserPreset ("  My Preset  "));

    const auto file = userPresetFolder().getChildFile ("My Preset.tmpreset");
    ASSERT_TRUE (file.existsAsFile());
    // 32 factory entries plus the new one give 33, and the new entry at index 32 becomes current.
    EXPECT_EQ (presets.getNumPresets(), 33);
    EXPECT_EQ (presets.getCurrentIndex(), 32);
    EXPECT_EQ (presets.getCurrentPresetName(), "My Preset");
    EXPECT_FALSE (presets.isDirty());

    PresetEntry entry;
    ASSERT_TRUE (presets.getPreset (32, entry));
    EXPECT_EQ (entry.name, "My Preset");
    EXPECT_EQ (entry.category, "User");
    EXPECT_FALSE (entry.isFactory);
    EXPECT_EQ (entry.file, file.getFullPathName());
    // All 14 parameters are stored, output and bypass included, as the PARAM count below also
    // shows.
    EXPECT_EQ ((int) entry.values.size(), 14);

    const auto text = file.loadFileAsString();
    // Lines are written with CRLF endings and two-space indentation, which both text checks depend
    // on.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\n  <PARAM id=\"threshold\" value=\"-16.5\"/>")) << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TEMOLAN");
    // The root holds exactly two attributes, version first.
    ASSERT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "My Preset");
    ASSERT_EQ (xml->getNumChildElements(), 14);
    for (auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getTagName(), "PARAM");
    // Child 12 is output with its 2.5; the last child stores the 1.0 written for the value set
    // last.
    EXPECT_EQ (xml->getChildElement (12)->getStringAttribute ("id"), "output");
    EXPECT_FLOAT_EQ ((float) xml->getChildElement (12)->getDoubleAttribute ("value"), 2.5f);
    EXPECT_EQ (xml->getChildElement (13)->getDoubleAttribute ("value"), 1.0);

    // Loading it applies neither the stored output nor the stored bypass.
    ASSERT_TRUE (presets.loadPreset (0));
    // output and bypass are set away from the file's values, so loading 32 shows them staying
    // while threshold takes the stored -16.5.
    setParameter (processor, "output", -1.0f);
    setParameter (processor, "bypass", 0.0f);
    ASSERT_TRUE (presets.loadPreset (32));
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -16.5f);
    EXPECT_FLOAT_EQ (realValue (processor, "output"), -1.0f);
    EXPECT_EQ (realValue (processor, "bypass"), 0.0f);
}

TEST (UserPresetFiles, NamesAreCutAndStoredUnderTheirLegalFileName)
{
    // Each case gives the requested name, the name stored and shown, and the file name; in every
    // case the stored name equals the file name without its extension.
    struct Case { juce::String requested; juce::String stored; juce::String fileName; };
    const auto hundred = juce::String::repeatedString ("abcdefghij", 10);

    // Names are cut to 64 characters, characters such as / : ? are removed and the rest is
    // trimmed: "Take :" loses the colon, then the trailing space, leaving "Take"; non-ASCII
    // letters pass unchanged.
    for (const auto& c : { Case { hundred, hundred.substring (0, 64), hundred.substring (0, 64) + ".tmpreset" },
                           Case { "Lead/Vox: take 2", "LeadVox take 2", "LeadVox take 2.tmpreset" },
                           Case { "My Test/Preset: v1", "My TestPreset v1", "My TestPreset v1.tmpreset" },
                           Case { "Take :", "Take", "Take.tmpreset" },
                           Case { "Ess?", "Ess", "Ess.tmpreset" },
                           Case { juce::String::fromUTF8 ("Голос"), juce::String::fromUTF8 ("Голос"),
                                  juce::String::fromUTF8 ("Голос.tmpreset") } })
    {
        // A fresh fixture per case keeps files from earlier cases out of each list check.
        ProcessorInTempHome fixture;
        ASSERT_TRUE (fixture.presets().saveUserPreset (c.requested)) << c.requested;
        const auto file = userPresetFolder().getChildFile (c.fileName);
        ASSERT_TRUE (file.existsAsFile()) << c.fileName;
        EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("preset"), c.stored);
        EXPECT_EQ (fixture.presets().getCurrentPresetName(), c.stored);
        EXPECT_EQ (fixture.presets().getPresetName (fixture.presets().getCurrentIndex()), c.stored);
        EXPECT_EQ (userPresetNames (fixture.presets()), juce::StringArray { c.stored }) << "the list shows what was stored";

        // What the folder gives back at the next start is what was shown.
        fixture.presets().rescanUserPresets();
        EXPECT_EQ (userPresetNames (fixture.presets()), juce::StringArray { c.stored });
    }
}

TEST (UserPresetFiles, SavingTwiceUnderOneNameLeavesOneFileAndOneEntry)
{
    ProcessorInTempHome fixture;
    auto& presets = fixture.presets();

    // ratio differs between the two saves, so the single entry can be seen to hold the second
    // save's 7.
    setParameter (*fixture.processor, "ratio", 3.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Twice"));
    setParameter (*fixture.processor, "ratio", 7.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Twice"));

    // The second save leaves one file in the folder and one list entry under the name.
    EXPECT_EQ (userPresetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (userPresetNames (presets), juce::StringArray { "Twice" });

    PresetEntry entry;
    ASSERT_TRUE (presets.getPreset (32, entry));
    for (const auto& [id, value] : entry.values)
    {
        if (id == "ratio")
        {
            EXPECT_FLOAT_EQ (value, 7.0f);
        }
    }
}

TEST (UserPresetFiles, RefusedSavesLeaveListAndCurrentPresetUnchanged)
{
    ProcessorInTempHome fixture;
    auto& presets = fixture.presets();
    // Keeper is saved, then factory 5 is loaded and changed, so each refused save can be checked
    // to leave one user entry, index 5 and the dirty flag as they were.
    ASSERT_TRUE (presets.saveUserPreset ("Keeper"));
    ASSERT_TRUE (presets.loadPreset (5));
    setParameter (*fixture.processor, "threshold", -4.0f);

    // Names with nothing left for a visible file name would give ".tmpreset" and the like.
    for (const juce::String name : { "", "    ", "???", "\"#@,;:<>*^|?\\/", "...", ".", " ? " })
    {
        EXPECT_FALSE (presets.saveUserPreset (name)) << name;
        EXPECT_EQ (userPresetNames (presets), juce::StringArray { "Keeper" });
        EXPECT_EQ (presets.getCurrentIndex(), 5);
        EXPECT_TRUE (presets.isDirty());
    }

    // Only Keeper's file is on disk, and no file named by the extension alone was made.
    EXPECT_EQ (userPresetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_FALSE (userPresetFolder().getChildFile (".tmpreset").exists());
}

TEST (UserPresetFiles, FolderThatCannotBeCreatedFailsTheSave)
{
    ProcessorInTempHome fixture;
    auto& presets = fixture.presets();
    // Loading factory 8 gives a current preset that the failed save must leave in place.
    ASSERT_TRUE (presets.loadPreset (8));

    // A regular file where the configuration folder should be (root may write anywhere else).
    const auto config = fixture.home.getFolder().getChildFile (".config");
    // Replacing .config with a regular file means the presets folder beneath it cannot be created.
    ASSERT_TRUE (config.deleteRecursively());
    ASSERT_TRUE (config.replaceWithText ("not a folder"));

    EXPECT_FALSE (presets.saveUserPreset ("Nowhere"));
    EXPECT_EQ (presets.getNumPresets(), 32);
    EXPECT_EQ (presets.getCurrentIndex(), 8);
    EXPECT_EQ (presets.getCurrentPresetName(), presets.getPresetName (8));

    // A rescan with the folder unreachable finds no user files and keeps the 32 factory entries.
    presets.rescanUserPresets();
    EXPECT_EQ (presets.getNumPresets(), 32);
}

TEST (UserPresetFiles, ScanListsOurFilesSortedAndSkipsEverythingElse)
{
    ProcessorInTempHome fixture (false);
    const auto folder = userPresetFolder();

    // Good files are mixed with ones the scan must skip: a foreign root tag, other extensions,
    // non-XML, empty and binary content, 50000 unclosed TEMOLAN tags, a folder named like a
    // preset, a file in a subfolder and a dangling symbolic link.
    writePresetFile ("beta.tmpreset", presetFileText ("beta", { { "threshold", "-20" } }));
    writePresetFile ("Alpha.tmpreset", presetFileText ("Alpha", {}));
    writePresetFile ("gamma.tmpreset", presetFileText ("gamma", {}));
    writePresetFile ("Unnamed One.tmpreset", presetFileText ({}, {}));
    writePresetFile ("Blank.tmpreset", presetFileText ("  ", {}));
    writePresetFile ("Long.tmpreset", presetFileText (juce::String::repeatedString ("L", 80), {}));
    writePresetFile ("foreign.tmpreset", "<?xml version=\"1.0\"?><OTHER preset=\"foreign\"/>");
    writePresetFile ("other extension.xml", presetFileText ("other extension", {}));
    writePresetFile ("upper.TMPRESET.bak", presetFileText ("upper", {}));
    writePresetFile ("not xml.tmpreset", "just some words");
    writePresetFile ("empty.tmpreset", {});
    writePresetFile ("binary.tmpreset", juce::String::fromUTF8 ("\xff\xfe\x00\x01", 4));
    writePresetFile ("deep.tmpreset", juce::String::repeatedString ("<TEMOLAN>", 50000));
    folder.getChildFile ("folder.tmpreset").createDirectory();
    folder.getChildFile ("sub").getChildFile ("nested.tmpreset").replaceWithText (presetFileText ("nested", {}));
    // symlink returns 0 on success; the link's target never exists.
    ASSERT_EQ (symlink (folder.getChildFile ("missing target").getFullPathName().toRawUTF8(),
                        folder.getChildFile ("dangling.tmpreset").getFullPathName().toRawUTF8()), 0);

    fixture.recreate();
    auto& presets = fixture.presets();

    // The list is sorted by file name ignoring case (Alpha, beta, Blank, gamma, Long, Unnamed
    // One); a missing or blank stored name falls back to the file name, and the 80-character name
    // is cut to 64.
    EXPECT_EQ (userPresetNames (presets), (juce::StringArray { "Alpha", "beta", "Blank", "gamma",
                                                         juce::String::repeatedString ("L", 64), "Unnamed One" }));
    // After a fresh start the current index is 0, the first factory preset.
    EXPECT_EQ (presets.getCurrentIndex(), 0);

    PresetEntry entry;
    // Alpha takes 32, so beta sits at 33 and holds its single stored value.
    ASSERT_TRUE (presets.getPreset (33, entry));
    EXPECT_EQ (entry.name, "beta");
    EXPECT_EQ (entry.category, "User");
    EXPECT_EQ (entry.file, folder.getChildFile ("beta.tmpreset").getFullPathName());
    EXPECT_EQ (entry.values, (ParameterValues { { "threshold", -20.0f } }));
}

TEST (UserPresetFiles, ReadingAFileKeepsOnlyUsableValues)
{
    TempFolder home;
    // Only threshold's -8 and release's +1.5E2, read as 150, survive; a word, an empty value, an
    // empty id, nan, the overflowing 1e400 and hex text are dropped.
    const auto file = writePresetFile ("Mixed.tmpreset",
                                       presetFileText ("Mixed", { { "threshold", "-8" }, { "ratio", "strong" }, { "range", "" },
                                                                  { "", "3" }, { "hold", "nan" }, { "attack", "1e400" },
                                                                  { "release", "+1.5E2" }, { "mode", "0x1" } }));
    PresetEntry entry;
    entry.category = "User";
    // readPresetFile is called without a manager; the test sets the category itself and checks
    // that isFactory comes back false.
    ASSERT_TRUE (PresetManager::readPresetFile (file, entry));
    EXPECT_EQ (entry.values, (ParameterValues { { "threshold", -8.0f }, { "release", 150.0f } }));
    EXPECT_FALSE (entry.isFactory);

    PresetEntry untouched;
    // A missing file and a directory both make the read fail.
    EXPECT_FALSE (PresetManager::readPresetFile (file.getSiblingFile ("absent.tmpreset"), untouched));
    EXPECT_FALSE (PresetManager::readPresetFile (file.getParentDirectory(), untouched));
}

TEST (UserPresetFiles, LoadingAUserPresetDefaultsWhatItLacks)
{
    ProcessorInTempHome fixture (false);
    // ratio's text is not a number, so threshold is the only usable value in this file.
    writePresetFile ("Sparse.tmpreset", presetFileText ("Sparse", { { "threshold", "-25" }, { "ratio", "not a number" } }));
    fixture.recreate();
    auto& processor = *fixture.processor;

    // ratio and frequency are moved away first, so the load visibly resets them to their defaults,
    // 4 and 3000 in the expectations below.
    setParameter (processor, "ratio", 12.0f);
    setParameter (processor, "frequency", 7000.0f);
    ASSERT_TRUE (fixture.presets().loadPreset (32));
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -25.0f);
    EXPECT_FLOAT_EQ (realValue (processor, "ratio"), 4.0f);
    EXPECT_FLOAT_EQ (realValue (processor, "frequency"), 3000.0f);
    EXPECT_EQ (fixture.presets().getCurrentPresetName(), "Sparse");
}

TEST (UserPresetFiles, RescanKeepsTheCurrentIndexOnTheCurrentPreset)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    auto& presets = fixture.presets();

    // A, B and C take indices 32, 33 and 34 in sorted order.
    for (const char* name : { "A", "B", "C" })
        ASSERT_TRUE (presets.saveUserPreset (name));
    ASSERT_TRUE (presets.loadPreset (34));
    ASSERT_EQ (presets.getCurrentPresetName(), "C");

    // A file before it goes: the index follows "C" to its new place.
    ASSERT_TRUE (userPresetFolder().getChildFile ("A.tmpreset").deleteFile());
    // With A gone, C moves to 33, and getCurrentProgram, which the host reads, follows it.
    presets.rescanUserPresets();
    EXPECT_EQ (presets.getCurrentIndex(), 33);
    EXPECT_EQ (presets.getPresetName (presets.getCurrentIndex()), "C");
    EXPECT_EQ (processor.getCurrentProgram(), 33);

    // A file sorted before it arrives.
    writePresetFile ("0 First.tmpreset", presetFileText ("0 First", {}));
    // "0 First" sorts before B and C, pushing C back to 34.
    presets.rescanUserPresets();
    EXPECT_EQ (presets.getCurrentIndex(), 34);
    EXPECT_EQ (presets.getPresetName (34), "C");

    // Its own file goes: the settings match no entry, and the host sees a valid program.
    ASSERT_TRUE (userPresetFolder().getChildFile ("C.tmpreset").deleteFile());
    // 34 entries remain, 32 factory plus 0 First and B; the host's program falls back to 0 while
    // the name C is kept.
    presets.rescanUserPresets();
    EXPECT_EQ (presets.getCurrentIndex(), -1);
    EXPECT_EQ (presets.getCurrentPresetName(), "C");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (presets.getNumPresets(), 34);

    // Factory presets keep their place whatever the folder holds.
    ASSERT_TRUE (presets.loadPreset (10));
    userPresetFolder().deleteRecursively();
    // A factory index does not depend on the user folder, so deleting the folder keeps 10 and
    // drops the count to 32.
    presets.rescanUserPresets();
    EXPECT_EQ (presets.getCurrentIndex(), 10);
    EXPECT_EQ (presets.getNumPresets(), 32);
}

TEST (UserPresetFiles, StateNamingAUserPresetFindsItsEntry)
{
    ProcessorInTempHome fixture;
    ASSERT_TRUE (fixture.presets().saveUserPreset ("Mine"));
    juce::MemoryBlock block;
    // The state saved with Mine current carries that name, and a second processor finds the entry
    // by it on restore.
    fixture.processor->getStateInformation (block);

    TemolanAudioProcessor other (false);
    other.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (other.getPresetManager().getCurrentIndex(), 32);
    EXPECT_EQ (other.getPresetManager().getCurrentPresetName(), "Mine");

    // Renamed inside its file: the name stays, the index no longer stands.
    userPresetFolder().getChildFile ("Mine.tmpreset").replaceWithText (presetFileText ("Yours", {}));
    // The file is still Mine.tmpreset but now stores Yours, so a lookup by stored name rather than
    // file name finds nothing.
    TemolanAudioProcessor third (false);
    third.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (third.getPresetManager().getCurrentIndex(), -1);
    EXPECT_EQ (third.getPresetManager().getCurrentPresetName(), "Mine");
}
} // namespace
