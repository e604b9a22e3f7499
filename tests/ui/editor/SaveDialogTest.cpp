/*
 * Drives the header bar's save-preset dialog as a real modal alert window on a display. Each test
 * opens it through savePreset, the preset menu or the browser, then fills in or cancels the name
 * field. It then checks what the preset manager lists and which preset files land anywhere under
 * the temporary home. The fixture owns the bar and gives it fixed bounds. Its teardown closes
 * every modal component still open, so one test's dialog or message box cannot reach the next.
 * Throughout, ending the modal state with 1 confirms the dialog and 0 dismisses it.
 */
#include "HeaderBarTestAccess.h"
#include "PresetBrowserTestAccess.h"
#include "PresetUiTestSupport.h"

#include "ui/editor/HeaderBar.h"
#include "ui/editor/PresetBrowser.h"

namespace temolan
{
namespace
{
using test::PresetUiTest;

/** The save dialog is a window on the desktop, so these tests need a display (xvfb). */
class SaveDialogTest : public PresetUiTest
{
protected:
    // X errors are ignored before any window opens. The bar gets fixed bounds so its buttons have
    // a size before a test clicks them or opens a menu under them.
    SaveDialogTest()
    {
        test::ignoreXErrors();
        bar->setBounds (0, 0, 1392, 62);
    }

    // Closing one modal component can leave another current, such as a failure box, so this loops
    // until none is left and pumps after each so it can delete itself.
    ~SaveDialogTest() override
    {
        // Nothing modal may outlive the test.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            modal->exitModalState (0);
            pump();
        }
    }

    // Null both when nothing is modal and when the modal component is not an alert window, such as
    // a popup menu; tests use null to show that a dialog has gone.
    static juce::AlertWindow* openWindow()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** The message of an alert window, read from the label it keeps for screen readers
        (which starts with the title). */
    static juce::String messageOf (juce::AlertWindow& window)
    {
        // Takes the first Label child. fromFirstOccurrenceOf yields an empty string when the title
        // prefix is absent, so a label without it compares unequal instead of passing.
        for (auto* child : window.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText().fromFirstOccurrenceOf (window.getName() + ". ", false, false);
        return {};
    }

    /** Opens the dialog, types the name and presses Save; the dialog's own result path. */
    void saveAs (const juce::String& name)
    {
        bar->savePreset();
        auto* dialog = openWindow();
        // ASSERT_NE inside this void helper returns only from saveAs, not from the calling test,
        // so the caller's own expectations still run and fail afterwards.
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (name);
        // The file is written by the dialog's result callback, not here; pump lets that callback
        // run and lets the dialog delete itself.
        dialog->exitModalState (1);
        pump();
    }

    /** Every preset file anywhere in the temporary home. */
    juce::Array<juce::File> presetFilesInHome() const
    {
        // Searches recursively, so a file written outside the presets folder but still inside the
        // home is found too; the awkward-names test relies on this.
        return look.home.getFolder().findChildFiles (juce::File::findFiles, true,
                                                     "*.tmpreset");
    }

    // Held in a unique_ptr so tests can destroy the bar while its dialog or menu is still open.
    std::unique_ptr<HeaderBar> bar { std::make_unique<HeaderBar> (*processor) };
};

TEST_F (SaveDialogTest, TheNameFieldHasTheKeyboardWithItsProposalSelected)
{
    // Index 0 named Init gives the proposal "Init Copy", so the selection checked below is not
    // empty.
    presets().setCurrentPreset (0, "Init");
    bar->savePreset();
    auto* dialog = openWindow();
    ASSERT_NE (dialog, nullptr);
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), field);
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getTotalNumChars()));

    // What a person types right away replaces the proposal.
    field->insertTextAtCaret ("Booth");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Booth");
}

TEST_F (SaveDialogTest, ProposesACopyOfAFactoryPresetAndAUserPresetItself)
{
    addUserPresets ({ "Desk Voice" });

    struct Case { const char* what; juce::String current; int index; juce::String proposal; };
    // The last factory index is the boundary case: the next index would be the first user preset.
    const int lastFactory = presets().getNumFactoryPresets() - 1;
    // A factory preset is proposed with " Copy" appended (index 3 named N gives "N Copy"). A user
    // preset keeps its own name, so saving replaces it. Index -1 keeps the current name.
    const Case cases[] = {
        { "Init", "Init", 0, "Init Copy" },
        { "factory preset", presets().getPresetName (3), 3, presets().getPresetName (3) + " Copy" },
        { "last factory preset", presets().getPresetName (lastFactory), lastFactory, presets().getPresetName (lastFactory) + " Copy" },
        { "user preset", "Desk Voice", indexOf ("Desk Voice"), "Desk Voice" },
        { "settings that match no preset", "Desk Voice", -1, "Desk Voice" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets().setCurrentPreset (c.index, c.current);
        // The proposal is checked directly and again in the dialog's field, so both routes must
        // agree.
        EXPECT_EQ (bar->proposedPresetName(), c.proposal);

        bar->savePreset();
        auto* dialog = openWindow();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Save Preset");
        EXPECT_EQ (messageOf (*dialog), "Name for the new user preset:");
        EXPECT_EQ (dialog->getTextEditorContents ("name"), c.proposal);
        // The name dialog has two buttons, unlike the one-button failure box checked elsewhere.
        EXPECT_EQ (dialog->getNumButtons(), 2);
        dialog->exitModalState (0);
        pump();
        EXPECT_EQ (openWindow(), nullptr) << "the dialog deletes itself";
    }
}

TEST_F (SaveDialogTest, SavedPresetIsListedAndCurrent)
{
    // A parameter is changed before saving, so the not-dirty expectation below is checked after an
    // edit.
    test::setParameter (*processor, "threshold", -33.0f);
    const int count = presets().getNumPresets();

    saveAs ("Evening Show");

    EXPECT_TRUE (PresetManager::getPresetsFolder().getChildFile ("Evening Show.tmpreset").existsAsFile());
    ASSERT_EQ (presets().getNumPresets(), count + 1);
    EXPECT_EQ (presets().getCurrentIndex(), indexOf ("Evening Show"));
    EXPECT_FALSE (presets().isDirty());
    EXPECT_EQ (openWindow(), nullptr) << "no message after a successful save";

    // The preset button text is read only after tick, which the test needs for the new name to
    // show.
    bar->tick();
    EXPECT_EQ (HeaderBarTestAccess (*bar).presetButton.getButtonText(), "Evening Show");

    // A browser made after the save must include the new current preset among its rows once it has
    // bounds.
    PresetBrowser browser (presets());
    browser.setBounds (0, 0, 226, 584);
    const auto& rows = browser.getRows();
    EXPECT_TRUE (std::any_of (rows.begin(), rows.end(), [&] (const PresetBrowser::Row& r)
                              { return r.entryIndex == presets().getCurrentIndex(); }))
        << "the browser opens the User category on the new current preset";

    // Saving again under the proposed (own) name replaces the preset.
    EXPECT_EQ (bar->proposedPresetName(), "Evening Show");
    // Saving under the same name keeps the count at count + 1 and leaves one file, so the user
    // preset is replaced, not duplicated.
    saveAs (bar->proposedPresetName());
    EXPECT_EQ (presets().getNumPresets(), count + 1);
    EXPECT_EQ (presetFilesInHome().size(), 1);
}

TEST_F (SaveDialogTest, CancelWritesNothing)
{
    bar->savePreset();
    auto* dialog = openWindow();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Never");
    dialog->exitModalState (0);
    pump();
    EXPECT_TRUE (presetFilesInHome().isEmpty());
}

TEST_F (SaveDialogTest, UnwritableFolderShowsWhereItFailed)
{
    // Root may write anywhere; a regular file where the folder belongs cannot be passed.
    auto folder = PresetManager::getPresetsFolder();
    // The parent is created so a plain text file can stand exactly where the presets folder must
    // be.
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    const auto before = presets().getCurrentPresetName();
    saveAs ("Blocked");

    auto* box = openWindow();
    ASSERT_NE (box, nullptr) << "a failed save is reported";
    EXPECT_EQ (box->getName(), "Save Preset");
    EXPECT_EQ (messageOf (*box), "The preset could not be saved to\n" + folder.getFullPathName());
    // Tying the literal text to saveFailureMessage shows the static message names the real folder
    // path.
    EXPECT_EQ (messageOf (*box), HeaderBar::saveFailureMessage());
    // One button marks a message box, not the name dialog again.
    EXPECT_EQ (box->getNumButtons(), 1);
    EXPECT_EQ (presets().getCurrentPresetName(), before);
    // After the failed save only factory presets are listed.
    EXPECT_EQ (presets().getNumPresets(), presets().getNumFactoryPresets());
}

TEST_F (SaveDialogTest, AwkwardNamesStayInsideThePresetFolder)
{
    struct Case { const char* what; juce::String typed; bool saved; juce::String listedAs; };
    const juce::String longName = juce::String::repeatedString ("x", 300);
    // Separators are dropped, not replaced: "Left/Right\Mid" becomes "LeftRightMid" and
    // "../../outside" becomes "....outside". Names that are empty, blank or only dots are refused
    // with the failure box. 300 characters are cut to the first 64.
    const Case cases[] = {
        // Listed under the name its file has.
        { "slashes", "Left/Right\\Mid", true, "LeftRightMid" },
        { "parent folder steps", "../../outside", true, "....outside" },
        { "dots only", "...", false, {} },
        { "empty", "", false, {} },
        { "blanks", "   ", false, {} },
        { "300 characters", longName, true, longName.substring (0, 64) },
        { "Cyrillic", juce::CharPointer_UTF8 ("\xd0\x93\xd0\xbe\xd0\xbb\xd0\xbe\xd1\x81"), true,
          juce::CharPointer_UTF8 ("\xd0\x93\xd0\xbe\xd0\xbb\xd0\xbe\xd1\x81") },
        { "right to left", juce::CharPointer_UTF8 ("\xd8\xb5\xd9\x88\xd8\xaa 2"), true,
          juce::CharPointer_UTF8 ("\xd8\xb5\xd9\x88\xd8\xaa 2") },
    };

    const auto folder = PresetManager::getPresetsFolder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases run one after another with no cleanup, so files accumulate and the final loop
        // checks all of them.
        saveAs (c.typed);

        auto* box = openWindow();
        EXPECT_EQ (box == nullptr, c.saved);
        if (box != nullptr)
        {
            EXPECT_EQ (messageOf (*box), HeaderBar::saveFailureMessage());
            box->exitModalState (0);
            pump();
        }
        else
        {
            EXPECT_EQ (presets().getCurrentPresetName(), c.listedAs);
            // An index at or past the factory count shows the name matched a user entry, not a
            // factory one.
            EXPECT_GE (indexOf (c.listedAs), presets().getNumFactoryPresets());
        }

        // Every preset file in the whole home must sit directly in the presets folder. A name that
        // built a subfolder or climbed out would be found by the recursive search and fail here.
        for (const auto& file : presetFilesInHome())
            EXPECT_EQ (file.getParentDirectory(), folder) << file.getFullPathName();
    }
}

TEST_F (SaveDialogTest, ResultAfterTheBarIsGoneDoesNothing)
{
    bar->savePreset();
    auto* dialog = openWindow();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Orphan");

    // The bar is destroyed while its dialog is still modal; the Save result that follows must
    // write nothing.
    bar.reset();
    dialog->exitModalState (1);
    pump();

    EXPECT_EQ (openWindow(), nullptr) << "the dialog still deletes itself";
    EXPECT_TRUE (presetFilesInHome().isEmpty());
}

TEST_F (SaveDialogTest, PresetMenuOpensUnderTheButtonAndDropsALateChoice)
{
    // The menu is a window on the desktop too; the keys pick its first item, "Init".
    const auto chooseFirstItem = []
    {
        auto* menu = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (menu, nullptr);
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pump();
    };

    // A real desktop window holds the bar because the menu opens under the button's position on
    // screen.
    juce::Component window;
    window.setBounds (0, 0, 1392, 62);
    window.addAndMakeVisible (*bar);
    window.addToDesktop (0);
    window.setVisible (true);
    // JUCE closes a menu of a process that is not in front when its timer first looks, 50 ms
    // after it opens: on a loaded machine that came before the test looked at the menu.
    window.toFront (true);
    // Waits up to 100 rounds of 10 ms for the process to reach the front.
    for (int i = 0; i < 100 && ! juce::Process::isForegroundProcess(); ++i)
        pump (10);
    ASSERT_TRUE (juce::Process::isForegroundProcess()) << "the test window is in front";

    // Preset 5 is loaded first so that choosing the first item, index 0, visibly changes the
    // current preset.
    ASSERT_TRUE (presets().loadPreset (5));
    click (HeaderBarTestAccess (*bar).presetButton);
    auto* menu = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr) << "the preset menu is open";
    EXPECT_GE (menu->getWidth(), HeaderBarTestAccess (*bar).presetButton.getWidth());
    chooseFirstItem();
    EXPECT_EQ (presets().getCurrentIndex(), 0);

    ASSERT_TRUE (presets().loadPreset (5));
    click (HeaderBarTestAccess (*bar).presetButton);
    window.removeChildComponent (bar.get());
    // The menu is still open when the bar goes; after the keys pick Init, the index must still be
    // 5.
    bar.reset();
    chooseFirstItem();
    EXPECT_EQ (presets().getCurrentIndex(), 5) << "a choice that arrives after the bar is gone does nothing";
}

TEST_F (SaveDialogTest, MenuAndBrowserReachTheSameDialog)
{
    // The menu's save item id leads to the same dialog as savePreset.
    bar->handlePresetMenuResult (HeaderBar::saveItemId);
    auto* dialog = openWindow();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Preset");
    dialog->exitModalState (0);
    pump();

    PresetBrowser browser (presets());
    // The browser does not know the bar; onSavePreset is how its Save As button reaches
    // savePreset.
    browser.onSavePreset = [this] { bar->savePreset(); };
    click (PresetBrowserTestAccess (browser).saveAsButton);
    // The dialog left open here is closed by the fixture's destructor.
    EXPECT_NE (openWindow(), nullptr);
}
} // namespace
} // namespace temolan
