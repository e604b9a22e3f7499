/*
 * Checks the editor's settings menu in the standalone program and in the plug-ins. Each menu is
 * walked into text lines and compared whole with an expected list built from the same options.
 * Every item id is fed to chooseSettingsItem to see its effect, and ids the current build does not
 * show must change nothing. Folder items run against a fake xdg-open put first on PATH. It logs
 * the arguments it receives, so tests see exactly which path was passed and how a failing or
 * absent opener is reported. Item ids are fixed: 100-104 for sizes, 300-302 for recording formats,
 * 400-402 for languages.
 */
#include "UpdateOverlayTestAccess.h"
#include "processor/PresetManager.h"
#include "processor/Recorder.h"
#include "SourceBarTestAccess.h"
#include "platform/DesktopCalls.h"
#include "support/EditorTestSupport.h"
#include "support/MenuWalk.h"
#include "support/MessagePump.h"
#include "support/XErrors.h"
#include "ui/toolkit/Translation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace temolan::test
{
namespace
{
using Access = EditorTestAccess;
using Editor = TemolanAudioProcessorEditor;

// 40 ms of message dispatch, enough for one asynchronous step.
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (40); }

// A menu opens asynchronously; on a loaded machine one short pump may not be enough.
void pumpUntilAMenuIsOpen()
{
    // At most 100 pumps of 40 ms, about four seconds, stopping as soon as anything is modal.
    for (int i = 0; i < 100 && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; ++i)
        pump();
}

/** The menu as one text line per entry ("Title|id|ticked", sub-menus indented), so a whole
    menu compares at once and a failure shows where it differs. */
juce::StringArray describe (const std::vector<MenuLine>& lines, const juce::String& indent = {})
{
    juce::StringArray out;
    for (const auto& line : lines)
    {
        // Separators and headers carry no id, so they are written as "---" and "[text]". Other
        // entries give text, id, "|x" when ticked and "|off" when disabled; a ticked English entry
        // with id 400 gives "English|400|x".
        if (line.separator)
            out.add (indent + "---");
        else if (line.header)
            out.add (indent + "[" + line.text + "]");
        else
            out.add (indent + line.text + "|" + juce::String (line.id) + (line.ticked ? "|x" : "") + (line.enabled ? "" : "|off"));
        // Sub-menu lines follow their parent, two more spaces deep per level; an entry without a
        // sub-menu adds nothing here.
        out.addArray (describe (line.subMenu, indent + "  "));
    }
    return out;
}

juce::StringArray menuOf (Editor& editor) { return describe (walk (editor.buildSettingsMenu())); }

// Builds the exact lines describe() gives for one case. Only the ticked size, the ticked format
// and the auto-check tick vary; English is always ticked here.
juce::StringArray expectedMenu (bool standalone, bool packaged, const juce::String& tickedSize, int recordFormat, bool autoCheck)
{
    // Parents of sub-menus, like headers, have id 0 because choosing them does nothing.
    juce::StringArray lines { "[TEMOLAN 1.1.0]", "Language|0", "  English|400|x", juce::String::fromUTF8 ("  Русский|401"),
                              juce::String::fromUTF8 ("  Español|402"), "Interface Size|0" };
    // Ids 100-104 are 75 % to 150 %. tickedSize is compared by text, so an empty string ticks no
    // size.
    for (auto [id, text] : { std::pair { 100, "75 %" }, { 101, "90 %" }, { 102, "100 %" }, { 103, "125 %" }, { 104, "150 %" } })
        lines.add ("  " + juce::String (text) + "|" + juce::String (id) + (tickedSize == text ? "|x" : ""));
    lines.add ("Show Tooltips|1|x");
    lines.add ("Reset Module Layout|4");
    if (standalone)
    {
        lines.add ("Recording Format|0");
        // Formats take ids 300 + index, so recordFormat 2 ticks "OGG|302".
        const char* formats[] = { "WAV (24 bit)", "FLAC", "OGG" };
        for (int i = 0; i < 3; ++i)
            lines.add ("  " + juce::String (formats[i]) + "|" + juce::String (300 + i) + (recordFormat == i ? "|x" : ""));
        lines.add ("Open Recordings Folder|5");
    }
    lines.add ("---");
    lines.add ("Open User Preset Folder|2");
    // A packaged install loses both update items.
    if (! packaged)
    {
        lines.add ("Check for updates...|9");
        lines.add ("Check for updates automatically|10" + juce::String (autoCheck ? "|x" : ""));
    }
    lines.add ("About TEMOLAN|3");
    return lines;
}

/** xdg-open on a PATH of its own that writes each argument it gets on a line of a file and
    ends with the status given: 3 is xdg-open's answer on a desktop without a file manager. */
class FakeFileBrowser
{
public:
    explicit FakeFileBrowser (int exitStatus = 0)
    {
        auto script = folder.getFolder().getChildFile ("xdg-open");
        // Each argument goes on its own line into a ".part" file, which is then renamed to the
        // log. The log therefore appears only when complete, and the script exits with exitStatus.
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + log.getFullPathName()
                                    + ".part\"\nmv \"" + log.getFullPathName() + ".part\" \"" + log.getFullPathName() + "\"\nexit "
                                    + juce::String (exitStatus) + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        // Prepending the folder puts this xdg-open ahead of any other; the destructor restores the
        // old PATH.
        setenv ("PATH", (folder.getFolder().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeFileBrowser() { setenv ("PATH", oldPath.toRawUTF8(), 1); }

    /** The arguments of the one start, or nothing after two seconds. */
    juce::StringArray arguments()
    {
        // Polls every 5 ms for up to two seconds. If the log never appears, the result is empty.
        // Deleting the log lets the next start be read on its own.
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (! log.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        lines.removeEmptyStrings();
        log.deleteFile();
        return lines;
    }

private:
    // Owns the script and the log, so both go when the fake does.
    TempFolder folder;
    juce::File log { folder.getFolder().getChildFile ("opened.txt") };
    juce::String oldPath;
};
} // namespace

TEST (SettingsMenu, ItemsInThePluginsAndTheStandaloneProgramPackagedOrNot)
{
    struct Case
    {
        bool standalone, packaged;
    };
    // All four combinations of standalone and packaged.
    for (auto c : { Case { false, false }, Case { false, true }, Case { true, false }, Case { true, true } })
    {
        EditorRig rig ({ c.standalone });
        auto& editor = *rig.editor;
        if (c.packaged)
            Access::updateOverlay (editor).installKind = bmc::update::InstallKind::packaged;
        // 1296 is the 90 % width, so that size is the one ticked.
        editor.setSize (1296, 810);
        EXPECT_EQ (menuOf (editor), expectedMenu (c.standalone, c.packaged, "90 %", 0, false))
            << "standalone " << c.standalone << ", packaged " << c.packaged;
    }
}

TEST (SettingsMenu, TicksFollowTheWindowTheSettingsAndTheLanguage)
{
    EditorRig rig ({ true });
    auto& editor = *rig.editor;

    // A width equal to a size's width ticks that size; 1400 and 1320 lie between sizes and tick
    // none. Height is width * 10 / 16, so 1296 gives 810.
    for (auto [width, ticked] : { std::pair { 1080, "75 %" }, { 1296, "90 %" }, { 1440, "100 %" }, { 1800, "125 %" },
                                  { 2160, "150 %" }, { 1400, "" }, { 1320, "" } })
    {
        editor.setSize (width, width * 10 / 16);
        EXPECT_EQ (menuOf (editor), expectedMenu (true, false, ticked, 0, false)) << width;
    }

    editor.setSize (1296, 810);
    // Format 2 and automatic checks are switched on to move those two ticks.
    rig.settings->setRecordFormat (2);
    rig.settings->setUpdateAutoCheck (true);
    EXPECT_EQ (menuOf (editor), expectedMenu (true, false, "90 %", 2, true));

    // Translated texts, untranslated names; the tick moves to the language in use.
    setCurrentLanguage ("es");
    const auto lines = walk (editor.buildSettingsMenu());
    // walk gives the raw header text, without describe's brackets.
    EXPECT_EQ (lines[0].text, "TEMOLAN 1.1.0");
    EXPECT_EQ (lines[1].text, tr ("Language"));
    EXPECT_NE (lines[1].text, "Language");
    // In the language sub-menu, index 2 is the Spanish entry and index 0 the English one.
    EXPECT_TRUE (lines[1].subMenu[2].ticked);
    EXPECT_FALSE (lines[1].subMenu[0].ticked);
    // Size texts are the same in every language.
    EXPECT_EQ (lines[2].subMenu[1].text, "90 %");
}

TEST (SettingsMenu, EveryResult)
{
    EditorRig rig ({ true });
    auto& editor = *rig.editor;
    auto& updates = Access::updateOverlay (editor);
    editor.setSize (1296, 810);

    // Tooltips off and on again; nothing stored.
    EXPECT_TRUE (Access::tooltips (editor).isShown());
    editor.chooseSettingsItem (Editor::showTooltipsItem);
    EXPECT_FALSE (Access::tooltips (editor).isShown());
    // Turning tooltips off removes their window entirely, not only hides it.
    EXPECT_EQ (Access::tooltips (editor).getWindow(), nullptr);
    editor.chooseSettingsItem (Editor::showTooltipsItem);
    EXPECT_TRUE (Access::tooltips (editor).isShown());

    editor.chooseSettingsItem (Editor::aboutItem);
    EXPECT_TRUE (Access::aboutOverlay (editor).isVisible());
    Access::aboutOverlay (editor).setVisible (false);

    auto& rack = Access::rack (editor);
    rack.applyLayoutString ("advanced:0,deess:1");
    // onLayoutChanged is called by hand so the changed layout reaches the settings; the ASSERT
    // then shows the reset has something to change in both places.
    rack.onLayoutChanged();
    ASSERT_NE (rig.settings->getModuleLayout(), "deess:1,advanced:1");
    editor.chooseSettingsItem (Editor::resetLayoutItem);
    EXPECT_EQ (rack.getLayoutString(), "deess:1,advanced:1");
    EXPECT_EQ (rig.settings->getModuleLayout(), "deess:1,advanced:1");

    editor.chooseSettingsItem (Editor::checkForUpdatesItem);
    // One check starts a check in flight but does not switch on automatic checks.
    EXPECT_TRUE (UpdateOverlayTestAccess (updates).checkInFlight);
    EXPECT_FALSE (rig.settings->getUpdateAutoCheck());
    editor.chooseSettingsItem (Editor::autoCheckItem);
    EXPECT_TRUE (rig.settings->getUpdateAutoCheck());
    editor.chooseSettingsItem (Editor::autoCheckItem);
    EXPECT_FALSE (rig.settings->getUpdateAutoCheck());

    // Ids 100, 104 and 102 give widths 1080, 2160 and 1440; ending on 100 % restores a common
    // size.
    for (auto [id, width] : { std::pair { 100, 1080 }, { 104, 2160 }, { 102, 1440 } })
    {
        editor.chooseSettingsItem (id);
        EXPECT_EQ (editor.getWidth(), width) << id;
        EXPECT_EQ (editor.getHeight(), width * 10 / 16) << id;
    }

    // Format 0 comes last so the settings end where they began.
    for (int format : { 1, 2, 0 })
    {
        editor.chooseSettingsItem (300 + format);
        EXPECT_EQ (rig.settings->getRecordFormat(), format);
    }

    // Language: stored and set at once; the interface follows at the next tick.
    juce::Component::SafePointer<HeaderBar> oldBar (&Access::headerBar (editor));
    editor.chooseSettingsItem (401);
    EXPECT_EQ (rig.settings->getLanguage(), "ru");
    EXPECT_EQ (getCurrentLanguage(), "ru");
    EXPECT_NE (oldBar, nullptr);
    rig.tick();
    EXPECT_EQ (oldBar, nullptr) << "rebuilt";

    // The same language again is stored again but rebuilds nothing.
    rig.settings->setLanguage ("en");
    oldBar = &Access::headerBar (editor);
    const int changes = getLanguageChangeCount();
    editor.chooseSettingsItem (401);
    rig.tick();
    EXPECT_EQ (rig.settings->getLanguage(), "ru");
    EXPECT_EQ (getLanguageChangeCount(), changes);
    EXPECT_NE (oldBar, nullptr) << "not rebuilt";
}

TEST (SettingsMenu, ZeroUnknownAndHiddenIdsDoNothing)
{
    for (bool standalone : { false, true })
    {
        EditorRig rig ({ standalone });
        auto& editor = *rig.editor;
        auto& updates = Access::updateOverlay (editor);
        editor.setSize (1296, 810);
        rig.settings->setRecordFormat (1);
        const auto layout = Access::rack (editor).getLayoutString();

        // Ids beside each real range: 6-8 and 11 between the single items, 99 and 105 around
        // sizes, 299 and 303 around formats, 399 and 403 around languages. 0, -1, 500 and the
        // largest int are included too.
        juce::Array<int> ids { 0, -1, 6, 7, 8, 11, 99, 105, 299, 303, 399, 403, 500, 0x7fffffff };
        if (! standalone)
            ids.addArray ({ 5, 300, 302 });   // the plug-ins show no recording items
        for (int id : ids)
            editor.chooseSettingsItem (id);

        // A packaged copy shows no update items, so their ids mean nothing there either.
        updates.installKind = bmc::update::InstallKind::packaged;
        editor.chooseSettingsItem (Editor::checkForUpdatesItem);
        editor.chooseSettingsItem (Editor::autoCheckItem);

        // Every state an id could touch is compared with its value before the loop.
        EXPECT_EQ (editor.getWidth(), 1296);
        EXPECT_EQ (rig.settings->getRecordFormat(), 1);
        EXPECT_EQ (getCurrentLanguage(), "en");
        EXPECT_TRUE (Access::tooltips (editor).isShown());
        EXPECT_FALSE (Access::aboutOverlay (editor).isVisible());
        EXPECT_FALSE (UpdateOverlayTestAccess (updates).checkInFlight);
        EXPECT_FALSE (rig.settings->getUpdateAutoCheck());
        EXPECT_EQ (Access::rack (editor).getLayoutString(), layout);
    }
}

TEST (SettingsMenu, FoldersOpenWithTheirPathAsOneArgument)
{
    // The fake opener is on PATH before the rig exists.
    FakeFileBrowser browser;
    EditorRig rig ({ true });
    auto& editor = *rig.editor;

    // A home whose name a shell would run.
    const auto home = rig.home.getFolder().getChildFile ("it's $(touch pwned) `id` \"x\"");
    ASSERT_TRUE (home.createDirectory());
    const auto oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const auto oldConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // Both variables move so the preset and recordings folders resolve under the odd-named home,
    // as the two ASSERTs check.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);

    const auto presets = PresetManager::getPresetsFolder();
    const auto recordings = recordingsFolder();
    ASSERT_TRUE (presets.isAChildOf (home));
    ASSERT_TRUE (recordings.isAChildOf (home));
    // The preset folder does not exist yet, so choosing the item must create it.
    ASSERT_FALSE (presets.exists());

    editor.chooseSettingsItem (Editor::openPresetFolderItem);
    // Exactly one argument equal to the full path: the quotes, "$()" and backticks reach the
    // opener unsplit and unexpanded.
    EXPECT_EQ (browser.arguments(), juce::StringArray (presets.getFullPathName()));
    EXPECT_TRUE (presets.isDirectory());

    editor.chooseSettingsItem (Editor::openRecordingsFolderItem);
    EXPECT_EQ (browser.arguments(), juce::StringArray (recordings.getFullPathName()));
    EXPECT_TRUE (recordings.isDirectory());

    // Had a shell run the name, its touch command would have made this file in the working
    // directory or the home.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (home.getChildFile ("pwned").exists());

    // No folder: nothing is started, and it is said so.
    std::optional<bool> shown;
    // An empty folder starts nothing, but the callback still comes, asynchronously, with false.
    bmc::platform::openFolderInFileBrowser ({}, [&shown] (bool wasShown) { shown = wasShown; });
    ASSERT_TRUE (pumpMessagesUntil ([&shown] { return shown.has_value(); }));
    EXPECT_FALSE (*shown);

    setenv ("HOME", oldHome.toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", oldConfig.toRawUTF8(), 1);
}

// Without a file manager the folder cannot be shown: the notice line (the standalone program's
// source bar) or, in a plug-in, a box names the folder in full, in the language in use.
TEST (SettingsMenu, AFolderThatCannotBeShownIsNamedInFull)
{
    ignoreXErrors();
    struct Opener { const char* name; bool present; int exitStatus; };
    // Each opener is tried with each item and language: 2 × 3 × 3 = 18 runs.
    const Opener openers[] = { { "no xdg-open", false, 0 }, { "xdg-open fails", true, 3 } };
    struct Item { const char* name; bool standalone; int id; };
    const Item items[] = { { "presets, standalone", true, Editor::openPresetFolderItem },
                           { "recordings, standalone", true, Editor::openRecordingsFolderItem },
                           { "presets, plug-in", false, Editor::openPresetFolderItem } };

    for (const auto& opener : openers)
        for (const auto& item : items)
            for (const char* language : { "en", "ru", "es" })
            {
                SCOPED_TRACE (juce::String (opener.name) + ", " + item.name + ", " + language);
                TempFolder emptyPath;
                const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
                // A PATH naming only an empty folder means no xdg-open can be found.
                if (! opener.present)
                    setenv ("PATH", emptyPath.getFolder().getFullPathName().toRawUTF8(), 1);
                // Optional, so the fake exists only when an opener is present and can be destroyed
                // before PATH is restored below.
                std::optional<FakeFileBrowser> browser;
                if (opener.present)
                    browser.emplace (opener.exitStatus);

                EditorRig rig ({ item.standalone });
                auto& editor = *rig.editor;
                // A change of language rebuilds the interface, its source bar too, at the next tick.
                setCurrentLanguage (language);
                rig.tick();
                juce::String boxText;
                // showBox is replaced so a plug-in's box records its text instead of opening a
                // window.
                Access::sourceBar (editor).showBox = [&boxText] (const juce::MessageBoxOptions& options, SourceBar::BoxAnswer)
                {
                    boxText = options.getMessage();
                };
                auto& notice = SourceBarTestAccess (Access::sourceBar (editor)).message;

                editor.chooseSettingsItem (item.id);
                const auto folder = item.id == Editor::openPresetFolderItem ? PresetManager::getPresetsFolder() : recordingsFolder();
                const auto expected = tr ("The folder could not be shown. It is here: {path}", { { "path", folder.getFullPathName() } });
                auto& said = item.standalone ? notice : boxText;
                // The wait covers the opener's answer time plus five seconds, because the message
                // comes only after the opener is done.
                EXPECT_TRUE (pumpMessagesUntil ([&said] { return said.isNotEmpty(); }, bmc::platform::openerAnswerMs + 5000));
                EXPECT_EQ (said, expected);
                EXPECT_TRUE (said.contains (folder.getFullPathName()));
                // In a translated language the message must not start with the English words.
                if (juce::String (language) != "en")
                    EXPECT_FALSE (said.startsWith ("The folder")) << "not translated: " << said;
                if (opener.present)
                    EXPECT_EQ (browser->arguments(), juce::StringArray (folder.getFullPathName())) << "the opener was asked";

                // Undone in this order so the next run starts with the original PATH and in
                // English.
                browser.reset();
                setenv ("PATH", oldPath.toRawUTF8(), 1);
                setCurrentLanguage ("en");
            }
}

TEST (SettingsMenu, AChoiceAfterTheEditorClosedIsDropped)
{
    ignoreXErrors();
    EditorRig rig ({ true });
    auto& editor = *rig.editor;
    editor.addToDesktop (0);
    editor.setVisible (true);

    editor.showSettingsMenu (&Access::headerBar (editor));
    pumpUntilAMenuIsOpen();
    // dismissAllActiveMenus returns true only when a menu was dismissed, so it also shows the menu
    // had opened.
    ASSERT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu was open";
    pump();

    editor.showSettingsMenu (&Access::headerBar (editor));
    pumpUntilAMenuIsOpen();
    rig.editor.reset();   // closes the open menu first: it paints with the editor's look
    pump();
    // False here means the editor's reset already closed the second menu.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu outlives the editor";
}
} // namespace temolan::test
