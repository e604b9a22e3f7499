/*
 * Tests that the UI settings store reads, defaults, saves and repairs its file. Each test gets a
 * fresh temporary home, so the store's file lands inside it. A test may first plant raw text or a
 * PROPERTIES document there, then build UiSettings and check what it reads. Changes reach the disk
 * only when the store is destroyed or its save delay runs out, so tests close a block to force a
 * write before reopening.
 */
#include "ui/toolkit/SettingsFile.h"
#include "ui/toolkit/UiSettings.h"
#include "ui/toolkit/Translation.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace
{
using namespace temolan;

// Each test constructs its own fixture, so the TempFolder home is new and empty every time; as the
// first test shows, the settings file resolves inside it, and no test sees another's file.
class UiSettingsStore : public ::testing::Test
{
protected:
    // Asked for again on each call rather than cached, so it always reflects the temporary home in
    // place for the running test.
    juce::File settingsFile() const { return UiSettings::getSettingsFile(); }

    void writeSettingsFile (const juce::String& text)
    {
        // A fresh home has no config folders yet, and replaceWithText cannot create them, so the
        // parent is made first.
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (text));
    }

    // Builds the PROPERTIES/VALUE layout with name and val attributes; for example, {{"skin",
    // "3"}} gives one VALUE element with name="skin" val="3" under PROPERTIES.
    static juce::String fileWithValues (std::initializer_list<std::pair<const char*, const char*>> values)
    {
        juce::XmlElement doc ("PROPERTIES");
        for (const auto& [name, value] : values)
        {
            auto* e = doc.createNewChildElement ("VALUE");
            e->setAttribute ("name", name);
            e->setAttribute ("val", value);
        }
        return doc.toString();
    }

    // A member, so it exists before the test body builds any UiSettings and is removed only after
    // the body's stores are gone and have written.
    test::TempFolder home;
};

TEST_F (UiSettingsStore, FileLiesUnderTheUsersConfigFolder)
{
    const auto expected = home.getFolder().getChildFile (".config/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings");
    EXPECT_EQ (settingsFile().getFullPathName(), expected.getFullPathName());
}

// The hint is consumed here, yet no file exists at the end: the change is still pending, because
// the store is alive and its delay has not passed.
TEST_F (UiSettingsStore, EveryKeyHasItsDefaultWithoutAFile)
{
    UiSettings settings;
    EXPECT_TRUE (settings.favourites.isEmpty());
    EXPECT_FALSE (settings.isFavourite ("Init"));
    EXPECT_EQ (settings.getLanguage(), getSystemLanguageCode());
    EXPECT_EQ (settings.getSkin(), 0);
    EXPECT_TRUE (settings.isMicrophoneOn());
    EXPECT_EQ (settings.getUpdateSkipVersion(), "");
    EXPECT_EQ (settings.getUpdateLastCheck(), "");
    EXPECT_TRUE (settings.getUpdateAutoCheck());
    EXPECT_EQ (settings.getRecordFormat(), 0);
    EXPECT_EQ (settings.getModuleLayout(), "deess:1,advanced:1");
    EXPECT_TRUE (settings.isPresetPanelVisible());
    EXPECT_TRUE (settings.consumeMicrophoneHint());  // "microphoneHintShown" starts false
    EXPECT_FALSE (settingsFile().exists());
}

// The inner block ends before the checks, so the second store reads only what the first one's
// destruction wrote; the hint reading false after reopening shows its flag was saved too.
TEST_F (UiSettingsStore, EveryKeyRoundTripsThroughTheFile)
{
    {
        UiSettings settings;
        settings.toggleFavourite ("Soft Voice");
        settings.toggleFavourite ("Podcast");
        settings.setLanguage ("ru");
        settings.setMicrophoneOn (false);
        settings.setUpdateSkipVersion ("1.2.0");
        settings.setUpdateLastCheck ("2026-12-14");
        settings.setUpdateAutoCheck (false);
        settings.setRecordFormat (2);
        settings.setModuleLayout ("advanced:0,deess:1");
        settings.setPresetPanelVisible (false);
        EXPECT_TRUE (settings.consumeMicrophoneHint());
    }  // destruction writes the pending changes

    ASSERT_TRUE (settingsFile().existsAsFile());

    UiSettings settings;
    EXPECT_EQ (settings.favourites, juce::StringArray ({ "Soft Voice", "Podcast" }));
    EXPECT_EQ (settings.getLanguage(), "ru");
    EXPECT_FALSE (settings.isMicrophoneOn());
    EXPECT_EQ (settings.getUpdateSkipVersion(), "1.2.0");
    EXPECT_EQ (settings.getUpdateLastCheck(), "2026-12-14");
    EXPECT_FALSE (settings.getUpdateAutoCheck());
    EXPECT_EQ (settings.getRecordFormat(), 2);
    EXPECT_EQ (settings.getModuleLayout(), "advanced:0,deess:1");
    EXPECT_FALSE (settings.isPresetPanelVisible());
    EXPECT_FALSE (settings.consumeMicrophoneHint());
}

// 50 ms of message loop is far below the 3000 ms delay, so the change must still be pending, not
// written.
TEST_F (UiSettingsStore, AChangeReachesTheDiskThreeSecondsLater)
{
    UiSettings settings;
    EXPECT_EQ (settings.properties->getSaveDelayMs(), 3000);
    settings.setRecordFormat (1);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_TRUE (settings.properties->needsToBeSaved());
}

TEST_F (UiSettingsStore, TheFileIsWrittenOneDelayAfterTheLastChange)
{
    // The store's rule on a settings file of a shorter delay, so that the test need not wait
    // out the store's three seconds. JUCE's timer thread counts down in steps of up to 100 ms,
    // and a restarted timer loses the step under way: a write may come that much early.
    constexpr int delayMs = 1000, timerStepMs = 150;
    // Uses SettingsFile directly, because it takes a delay while UiSettings fixes it at three
    // seconds.
    const auto file = home.getFolder().getChildFile ("delayed.settings");
    SettingsFile settings (file, delayMs);
    auto* const messages = juce::MessageManager::getInstance();

    settings.setValue ("recordFormat", 1);
    // 300 ms is under the 1000 ms delay, so the first change alone must not have been written yet.
    messages->runDispatchLoopUntil (300);
    EXPECT_FALSE (file.exists());

    // A second change starts the wait again.
    settings.setValue ("language", "ru");
    const auto lastChange = juce::Time::getMillisecondCounterHiRes();
    // Polls in 5 ms slices with a 10 s cap, so a timer that never fires fails the test instead of
    // hanging it.
    while (! file.exists() && juce::Time::getMillisecondCounterHiRes() - lastChange < 10000)
        messages->runDispatchLoopUntil (5);
    const auto waitedMs = juce::Time::getMillisecondCounterHiRes() - lastChange;

    ASSERT_TRUE (file.existsAsFile());
    // If the second change had not restarted the wait, the write would come about 700 ms after
    // lastChange (1000 minus the 300 already spent), below the 850 ms allowed, and this check
    // would fail.
    EXPECT_GE (waitedMs, delayMs - timerStepMs);
    EXPECT_TRUE (file.loadFileAsString().contains ("recordFormat"));
    EXPECT_TRUE (file.loadFileAsString().contains ("language"));
    EXPECT_FALSE (settings.needsToBeSaved());
}

// SharedResourcePointer hands both holders one instance, and the file is written only when the
// last holder lets go.
TEST_F (UiSettingsStore, SharedHoldersSeeOneStoreThatTheLastOneWrites)
{
    {
        juce::SharedResourcePointer<UiSettings> first;
        {
            juce::SharedResourcePointer<UiSettings> second;
            EXPECT_EQ (&*first, &*second);
            second->setModuleLayout ("deess:0");
            EXPECT_EQ (first->getModuleLayout(), "deess:0");
        }
        EXPECT_FALSE (settingsFile().exists());  // still held
    }

    EXPECT_TRUE (settingsFile().existsAsFile());
    juce::SharedResourcePointer<UiSettings> reopened;
    EXPECT_EQ (reopened->getModuleLayout(), "deess:0");
}

// Duplicates in the file are kept as read; toggling a present name removes every copy, and
// toggling an absent one appends it, stored joined by newlines.
TEST_F (UiSettingsStore, TogglingRemovesEveryOccurrenceAndAppendsAtTheEnd)
{
    writeSettingsFile (fileWithValues ({ { "favourites", "A\nB\nA\nC" } }));
    UiSettings settings;
    ASSERT_EQ (settings.favourites, juce::StringArray ({ "A", "B", "A", "C" }));

    settings.toggleFavourite ("A");
    EXPECT_EQ (settings.favourites, juce::StringArray ({ "B", "C" }));
    EXPECT_FALSE (settings.isFavourite ("A"));

    settings.toggleFavourite ("A");
    EXPECT_EQ (settings.favourites, juce::StringArray ({ "B", "C", "A" }));
    EXPECT_EQ (settings.properties->getValue ("favourites"), "B\nC\nA");

    // Names match exactly, case included.
    EXPECT_FALSE (settings.isFavourite ("a"));
    settings.toggleFavourite ("a");
    EXPECT_EQ (settings.favourites, juce::StringArray ({ "B", "C", "A", "a" }));
}

// Empty lines, whitespace-only lines and the trailing newline are all dropped on load, so the next
// save writes only real names.
TEST_F (UiSettingsStore, BlankFavouriteLinesAreDroppedAndRewrittenWithoutThem)
{
    writeSettingsFile (fileWithValues ({ { "favourites", "A\n\n   \nB\n" } }));
    UiSettings settings;
    EXPECT_EQ (settings.favourites, juce::StringArray ({ "A", "B" }));

    settings.toggleFavourite ("C");
    EXPECT_EQ (settings.properties->getValue ("favourites"), "A\nB\nC");
}

// Each listed stored value, negative ones included, must read back as skin 0.
TEST_F (UiSettingsStore, StoredSkinIsClampedToTheTable)
{
    for (const char* stored : { "3", "5", "-3", "0" })
    {
        writeSettingsFile (fileWithValues ({ { "skin", stored } }));
        UiSettings settings;
        EXPECT_EQ (settings.getSkin(), 0) << stored;
    }
}

// The first store consumes the hint, and after that every reopening of the same file finds it
// already shown.
TEST_F (UiSettingsStore, MicrophoneHintIsShownOncePerSettingsFile)
{
    {
        UiSettings settings;
        EXPECT_TRUE (settings.consumeMicrophoneHint());
        EXPECT_FALSE (settings.consumeMicrophoneHint());
    }
    for (int reopen = 0; reopen < 2; ++reopen)
    {
        UiSettings settings;
        EXPECT_FALSE (settings.consumeMicrophoneHint());
    }
}

// An empty code removes the key instead of storing an empty value, so getLanguage falls back to
// the system language.
TEST_F (UiSettingsStore, EmptyLanguageRemovesTheKeySoTheSystemLanguageApplies)
{
    UiSettings settings;
    settings.setLanguage ("es");
    EXPECT_EQ (settings.getLanguage(), "es");
    settings.setLanguage ({});
    EXPECT_FALSE (settings.properties->containsKey ("language"));
    EXPECT_EQ (settings.getLanguage(), getSystemLanguageCode());
}

// Three ways to fail: text that is not XML, XML cut off mid-element, and a well-formed document
// with the wrong root. Each must give every default.
TEST_F (UiSettingsStore, CorruptFilesReadAsDefaults)
{
    const juce::String corruptFiles[] = {
        "this is not a settings file",
        "<PROPERTIES><VALUE name=\"recordFormat\" val=\"2\"",              // cut off
        "<OTHER><VALUE name=\"recordFormat\" val=\"2\"/></OTHER>",          // wrong document
    };

    for (const auto& text : corruptFiles)
    {
        writeSettingsFile (text);
        UiSettings settings;
        EXPECT_EQ (settings.getRecordFormat(), 0) << text;
        EXPECT_TRUE (settings.isMicrophoneOn());
        EXPECT_EQ (settings.getModuleLayout(), "deess:1,advanced:1");
        EXPECT_TRUE (settings.favourites.isEmpty());
    }
}

// Raw bytes that are not text come first, then a zero-length file; both must read as defaults.
TEST_F (UiSettingsStore, BinaryJunkAndEmptyFilesReadAsDefaults)
{
    const unsigned char junk[] = { 0xff, 0xfe, 0x01, 0x00, 0x9c, 0x7f, 0x00, 0x00, 0x41 };
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithData (junk, sizeof (junk)));
    {
        UiSettings settings;
        EXPECT_EQ (settings.getRecordFormat(), 0);
        EXPECT_TRUE (settings.isMicrophoneOn());
    }

    writeSettingsFile ({});
    UiSettings settings;
    EXPECT_TRUE (settings.isPresetPanelVisible());
    EXPECT_TRUE (settings.getUpdateAutoCheck());
}

// Loading moves the unreadable file to the .bad name, which leaves no settings file, and saving
// afterwards writes a new file without touching that copy.
TEST_F (UiSettingsStore, UnreadableFileIsKeptAsideAndTheDefaultsAreWrittenBesideIt)
{
    const juce::String bad ("<PROPERTIES><VALUE name=\"recordFormat\" val=\"2\"/>&#x");
    writeSettingsFile (bad);
    const auto aside = SettingsFile::getSetAsideFile (settingsFile());
    EXPECT_EQ (aside.getFileName(), "TEMOLAN.settings.bad");

    {
        UiSettings settings;
        EXPECT_EQ (settings.getRecordFormat(), 0);
        EXPECT_FALSE (settingsFile().exists());
        EXPECT_EQ (aside.loadFileAsString(), bad);
        settings.setModuleLayout ("deess:0");
    }

    EXPECT_EQ (aside.loadFileAsString(), bad);
    UiSettings settings;
    EXPECT_EQ (settings.getModuleLayout(), "deess:0");
}

// Three unreadable files in turn get .bad, .bad.2 and .bad.3; getSetAsideFile with number 1 gives
// the unnumbered name.
TEST_F (UiSettingsStore, EachUnreadableFileIsKeptUnderItsOwnNumber)
{
    const juce::String bad[] = { "<PROPERTIES>&#x", "not a settings file", "<PROPERTIES><VALUE name=\"a\">" };
    const char* const names[] = { "TEMOLAN.settings.bad", "TEMOLAN.settings.bad.2", "TEMOLAN.settings.bad.3" };

    for (const auto& text : bad)
    {
        writeSettingsFile (text);
        UiSettings settings;
        settings.setRecordFormat (1);
    }

    for (int i = 0; i < 3; ++i)
    {
        const auto aside = SettingsFile::getSetAsideFile (settingsFile(), i + 1);
        EXPECT_EQ (aside.getFileName(), names[i]);
        EXPECT_EQ (aside.loadFileAsString(), bad[i]);
    }
    EXPECT_EQ (UiSettings().getRecordFormat(), 1);
}

// With every set-aside name taken by a folder, the move fails. The store still keeps the value in
// memory, but it never writes over the unreadable file.
TEST_F (UiSettingsStore, FileThatCannotBeMovedAsideIsNeverOverwritten)
{
    const juce::String bad ("not a settings file");
    writeSettingsFile (bad);
    // Folders where every kept-aside copy could go make the move fail.
    for (int number = 1; number <= SettingsFile::maximumSetAsideFiles; ++number)
        ASSERT_TRUE (SettingsFile::getSetAsideFile (settingsFile(), number).getChildFile ("x").createDirectory());

    {
        UiSettings settings;
        settings.setRecordFormat (1);
        EXPECT_EQ (settings.getRecordFormat(), 1);
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), bad);
}

// TEMOLAN_UNTRUSTED_FIXTURES names a fixture folder outside the tree's source; a file with a
// processing instruction must still be read, and no set-aside copy may be made.
TEST_F (UiSettingsStore, ProcessingInstructionReproducerReadsItsValue)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (TEMOLAN_UNTRUSTED_FIXTURES).getChildFile ("settings-processing-instruction.settings")
                     .copyFileTo (settingsFile()));
    UiSettings settings;
    EXPECT_EQ (settings.getLanguage(), "es");
    EXPECT_FALSE (SettingsFile::getSetAsideFile (settingsFile()).exists());
}

TEST_F (UiSettingsStore, ValuesThatLookLikeXmlAreStoredAsText)
{
    // A preset name is whatever a preset file said; JUCE's store would parse it as XML on save.
    const juce::String names[] = { "<a><?pi?>x</a>", "<b>&#x", "<c/>" };
    {
        UiSettings settings;
        for (const auto& name : names)
            settings.toggleFavourite (name);
    }

    // The name is saved as escaped text, not as markup, so the literal element text must not
    // appear in the file.
    EXPECT_FALSE (settingsFile().loadFileAsString().contains ("<c/>"));
    UiSettings settings;
    EXPECT_EQ (settings.favourites, juce::StringArray (names, 3));
}

// Older files may hold child elements inside VALUE instead of a val attribute; these are read back
// as their XML text.
TEST_F (UiSettingsStore, ElementValuesFromOlderFilesReadAsTheirXmlText)
{
    writeSettingsFile ("<PROPERTIES><VALUE name=\"favourites\"><b>x</b></VALUE>"
                       "<VALUE name=\"mixed\"><a>t<b><c/></b></a></VALUE></PROPERTIES>");
    UiSettings settings;
    EXPECT_EQ (settings.properties->getValue ("favourites"), "<b>x</b>");
    // Text followed by an element with children: JUCE's single-line writer crashed on it.
    EXPECT_EQ (settings.properties->getValue ("mixed").removeCharacters (" "), "<a>t<b><c/></b></a>");
}
} // namespace
