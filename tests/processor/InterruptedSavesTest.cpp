// Saves that a kill interrupts: the user preset folder and the settings file after a kill at
// any moment of a save, and what the next start makes of what was left.

#include <gtest/gtest.h>

#include "PresetTestSupport.h"

#include "platform/ReplacedFiles.h"
#include "ui/toolkit/SettingsFile.h"
#include "ui/toolkit/UiSettings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace temolan::test
{
namespace
{
namespace replaced = bmc::platform::replacedFiles;

// Every file in the folder that is no preset, settings file or set-aside copy: what a save
// left on its way.
juce::StringArray temporariesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (name.contains (".saving-") || name.contains ("_temp"))
            names.add (name);
    }
    return names;
}

// What a program does with the files when it starts: the processor's preset list, and the
// interface's settings.
struct Start
{
    TemolanAudioProcessor processor { false };
    SettingsFile settings { UiSettings::getSettingsFile(), 0 };

    PresetManager& presets() { return processor.getPresetManager(); }
};

juce::String presetText (float threshold)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TEMOLAN version=\"1\" preset=\"Keep\">\r\n"
           "  <PARAM id=\"threshold\" value=\"" + juce::String (threshold) + "\"/>\r\n</TEMOLAN>\r\n";
}
} // namespace

// A child saves two presets and the settings in a loop and is killed after a random number
// of rounds, 20 times, each time starting again on what the last one left.
TEST (InterruptedSaves, AKillAtAnyMomentLeavesEachPresetOnceAndNoTemporaryAfterTheNextStart)
{
    TempFolder home;
    const auto settingsFile = UiSettings::getSettingsFile();
    juce::Random random (52);
    int leftAfterKills = 0;

    for (int kill = 0; kill < 20; ++kill)
    {
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray { TEMOLAN_SAVING_CHILD, settingsFile.getFullPathName() },
                                  juce::ChildProcess::wantStdOut));

        // Killed once it has reported a random number of rounds: the kill lands wherever the
        // child stands when the parent reads that line.
        const int rounds = 1 + random.nextInt (12);
        for (int reported = 0; reported < rounds;)
        {
            char character = 0;
            ASSERT_EQ (child.readProcessOutput (&character, 1), 1) << "the child ended at kill " << kill;
            if (character == '\n')
                ++reported;
        }

        ASSERT_TRUE (child.kill());
        child.waitForProcessToFinish (10000);

        leftAfterKills += temporariesIn (PresetManager::getPresetsFolder()).size()
                        + temporariesIn (settingsFile.getParentDirectory()).size();

        Start next;
        EXPECT_EQ (userPresetNames (next.presets()), (juce::StringArray { "Keep", "Other" })) << "kill " << kill;
        EXPECT_EQ (temporariesIn (PresetManager::getPresetsFolder()), juce::StringArray()) << "kill " << kill;
        EXPECT_EQ (temporariesIn (settingsFile.getParentDirectory()), juce::StringArray()) << "kill " << kill;
        EXPECT_TRUE (next.settings.containsKey ("round")) << "kill " << kill;
        EXPECT_FALSE (SettingsFile::getSetAsideFile (settingsFile).exists()) << "kill " << kill;
    }

    std::printf ("20 kills left %d temporaries for the next start to tidy\n", leftAfterKills);
}

// What earlier kills left, from the naming this program uses now and from the one it used
// before (JUCE's "<name>_temp<hex>"), and what the next start does with each.
TEST (InterruptedSaves, TheNextStartRemovesCopiesAndEmptyFilesAndSetsAsideTheRest)
{
    TempFolder home;
    const auto keep = writePresetFile ("Keep.tmpreset", presetText (-20.0f));
    const auto folder = keep.getParentDirectory();

    struct Case
    {
        const char* name;
        juce::String content;
        bool removed;     // else set aside or kept
        bool listed;      // shows in the preset list as a preset of its own
    };
    const Case cases[] = {
        { "Keep_temp1a2b3c.tmpreset", presetText (-20.0f), true, false },       // a copy of Keep
        { "Keep_tempab.tmpreset", presetText (-30.0f), false, false },           // another save of Keep
        { "Keep_temp9.tmpreset", "", true, false },                              // nothing written yet
        { "Keep_temp77.tmpreset", presetText (-30.0f).substring (0, 60), false, false }, // cut off
        { "Keep.tmpreset.saving-0123abcd", presetText (-20.0f), true, false },
        { "Keep.tmpreset.saving-89abcdef", presetText (-40.0f), false, false },
        { "Keep.tmpreset.saving-00000000", "", true, false },
    };

    for (const auto& c : cases)
        ASSERT_TRUE (folder.getChildFile (c.name).replaceWithText (c.content)) << c.name;

    // A user's own preset whose name looks like such a file is a preset.
    writePresetFile ("Vocal_temp1.tmpreset", presetText (-10.0f).replace ("preset=\"Keep\"", "preset=\"Vocal_temp1\""));

    // A save in progress in another program holds its file locked: it is left alone.
    const auto running = folder.getChildFile ("Other.tmpreset.saving-fedcba98");
    ASSERT_TRUE (running.replaceWithText (presetText (-5.0f)));
    const int lock = ::open (running.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (lock, 0);
    ASSERT_EQ (::flock (lock, LOCK_EX), 0);

    Start next;
    ::close (lock);

    EXPECT_EQ (userPresetNames (next.presets()), (juce::StringArray { "Keep", "Vocal_temp1" }));
    EXPECT_EQ (keep.loadFileAsString(), presetText (-20.0f));
    EXPECT_TRUE (running.existsAsFile());

    for (const auto& c : cases)
        EXPECT_FALSE (folder.getChildFile (c.name).exists()) << c.name;

    // The three that hold something else are kept for the user, under names no scan lists.
    juce::StringArray setAside;
    for (int number = 1; number <= replaced::maximumSetAsideFiles; ++number)
        if (const auto f = replaced::getSetAsideFile (keep, number); f.existsAsFile())
            setAside.add (f.loadFileAsString());
    setAside.sort (false);
    juce::StringArray expected { presetText (-30.0f), presetText (-30.0f).substring (0, 60), presetText (-40.0f) };
    expected.sort (false);
    EXPECT_EQ (setAside, expected);
    EXPECT_EQ (replaced::getSetAsideFile (keep).getFileName(), "Keep.tmpreset.interrupted");
}

TEST (InterruptedSaves, TheSettingsFileKeepsItsPlaceAndItsLeftoversAreSettledAtTheNextStart)
{
    TempFolder home;
    const auto file = UiSettings::getSettingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    {
        SettingsFile settings (file, 0);
        settings.setValue ("round", 7);
    }
    const auto saved = file.loadFileAsString();
    ASSERT_TRUE (saved.contains ("round")) << saved;

    const auto sibling = [&] (const char* name) { return file.getSiblingFile (name); };
    ASSERT_TRUE (sibling ("TEMOLAN_temp5f3e.settings").replaceWithText (saved));            // a copy
    ASSERT_TRUE (sibling ("TEMOLAN_temp1.settings").replaceWithText (""));                  // empty
    ASSERT_TRUE (sibling ("TEMOLAN.settings.saving-0000abcd").replaceWithText ("<PROP"));   // cut off
    // Not this file's: another program's file of a like name stays.
    ASSERT_TRUE (sibling ("OTHER_temp12.settings").replaceWithText ("x"));

    SettingsFile settings (file, 0);
    EXPECT_EQ (settings.getIntValue ("round"), 7);
    EXPECT_EQ (temporariesIn (file.getParentDirectory()), juce::StringArray { "OTHER_temp12.settings" });
    EXPECT_EQ (replaced::getSetAsideFile (file).loadFileAsString(), "<PROP");
}

// The save itself: the temporary is never a name the scan lists, and a save replaces the
// file in one step.
TEST (InterruptedSaves, ASaveLeavesOnlyTheTargetAndReplacesItWhole)
{
    TempFolder home;
    const auto target = home.getFolder().getChildFile ("Mix.tmpreset");
    ASSERT_TRUE (target.replaceWithText ("old"));

    const juce::String text ("new text");
    ASSERT_TRUE (replaced::replaceWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8()));
    EXPECT_EQ (target.loadFileAsString(), "new text");
    EXPECT_EQ (home.getFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    // A name at the file system's limit still has a temporary that fits.
    const auto longTarget = home.getFolder().getChildFile (juce::String::repeatedString ("n", 246) + ".tmpreset");
    EXPECT_TRUE (replaced::replaceWithData (longTarget, "x", 1));
    EXPECT_EQ (longTarget.loadFileAsString(), "x");
    EXPECT_TRUE (replaced::temporaryPrefixFor (longTarget).getNumBytesAsUTF8() + 8 <= 255);
    EXPECT_FALSE (replaced::temporaryPrefixFor (target).endsWith (PresetManager::userPresetExtension));

    // Into a folder that cannot be written: false, nothing else.
    const auto blocked = home.getFolder().getChildFile ("Mix.tmpreset").getChildFile ("x.tmpreset");
    EXPECT_FALSE (replaced::replaceWithData (blocked, "x", 1));
}
} // namespace temolan::test
