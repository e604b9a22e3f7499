/*
 * Tests the editor's keyboard handling: a table of presses checked for whether keyPressed consumes
 * them and whether they start playback (a file request from the source bar) or toggle recording,
 * across standalone and plug-in editors and with the search box focused. Then it checks that a
 * held R toggles recording once per physical press. Each of these tests swaps in a key query
 * through setKeyQuery, so the test decides whether the key reads as down; keyStateChanged and
 * repeated keyPressed calls then simulate holds, auto-repeat and late events, and recordKeyHeld
 * shows when a hold ends. A last test routes presses through a window's peer, so a press reaches
 * the editor only in the top-level window that currently holds it.
 */
#include "PresetBrowserTestAccess.h"
#include "support/EditorTestSupport.h"
#include "support/KeyboardFocus.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

namespace temolan::test
{
namespace
{
using Access = EditorTestAccess;

// Key query that answers "up" for every key, never "no answer", so each table case's release at
// the end really ends the hold and the next press counts as a new one.
std::optional<bool> keyUp (juce::juce_wchar) { return false; }

// How each case shows its effect: play as exactly one file request from the source bar, record as
// a change in the recorder's state.
enum class Action { none, play, record };

struct KeyCase
{
    const char* name;
    juce::KeyPress key;
    bool standalone;
    bool searchBoxFocused;
    // The value keyPressed must return for this case.
    bool consumed;
    Action action;
};

// Modifier sets for building presses; none is default-constructed and so carries no modifier.
const juce::ModifierKeys none, shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier),
    alt (juce::ModifierKeys::altModifier);
} // namespace

TEST (EditorKeys, Table)
{
    ignoreXErrors();
    const KeyCase cases[] = {
        { "Space", juce::KeyPress (juce::KeyPress::spaceKey, none, ' '), true, false, true, Action::play },
        { "r", juce::KeyPress ('r', none, 'r'), true, false, true, Action::record },
        { "Shift+R", juce::KeyPress ('R', shift, 'R'), true, false, true, Action::record },
        { "R code without text", juce::KeyPress ('R'), true, false, true, Action::record },
        { "Cyrillic KA", juce::KeyPress (0x041a, shift, 0x041a), true, false, true, Action::record },
        { "Cyrillic ka", juce::KeyPress (0x043a, none, 0x043a), true, false, true, Action::record },
        { "Ctrl+R", juce::KeyPress ('r', ctrl, 'r'), true, false, false, Action::none },
        { "Alt+R", juce::KeyPress ('r', alt, 'r'), true, false, false, Action::none },
        { "Ctrl+Cyrillic ka", juce::KeyPress (0x043a, ctrl, 0x043a), true, false, false, Action::none },
        { "t", juce::KeyPress ('t', none, 't'), true, false, false, Action::none },
        { "Shift+Space", juce::KeyPress (juce::KeyPress::spaceKey, shift, ' '), true, false, true, Action::play },
        { "Space in the search box", juce::KeyPress (juce::KeyPress::spaceKey, none, ' '), true, true, false, Action::none },
        { "r in the search box", juce::KeyPress ('r', none, 'r'), true, true, false, Action::none },
        { "Space in a plug-in", juce::KeyPress (juce::KeyPress::spaceKey, none, ' '), false, false, false, Action::none },
        { "r in a plug-in", juce::KeyPress ('r', none, 'r'), false, false, false, Action::none },
        { "Tab", juce::KeyPress (juce::KeyPress::tabKey), true, false, false, Action::none },
    };

    // One rig per mode; the loop at the next level runs only the cases whose standalone flag
    // matches it.
    for (bool standalone : { false, true })
    {
        EditorRig rig ({ standalone });
        auto& editor = *rig.editor;
        // On the desktop and visible, so grabKeyboardFocus and takeKeyboardFocus can actually move
        // focus.
        editor.addToDesktop (0);
        editor.setVisible (true);
        Access::setKeyQuery (editor, keyUp);
        auto& bar = Access::sourceBar (editor);
        int fileRequests = 0;
        // Counts requests and answers each one as cancelled, so no dialog opens; Space's play
        // action is seen only through this count.
        bar.chooseFile = [&fileRequests] (const SourceBar::FileRequest&, SourceBar::FileAnswer answer)
        {
            ++fileRequests;
            answer ({});   // cancelled
        };
        auto& searchBox = PresetBrowserTestAccess (Access::presetBrowser (editor)).searchBox;

        for (const auto& c : cases)
        {
            if (c.standalone != standalone)
                continue;
            SCOPED_TRACE (c.name);

            if (c.searchBoxFocused)
            {
                ASSERT_TRUE (takeKeyboardFocus (searchBox));
            }
            else
            {
                editor.grabKeyboardFocus();
            }

            // In plug-in mode both recording flags stay false, so no plug-in case can expect
            // Action::record.
            const bool wasRecording = standalone && rig.processor->getRecorder()->isRecording();
            fileRequests = 0;
            EXPECT_EQ (static_cast<juce::Component&> (editor).keyPressed (c.key), c.consumed);
            const bool recordToggled = standalone && rig.processor->getRecorder()->isRecording() != wasRecording;
            EXPECT_EQ (fileRequests, c.action == Action::play ? 1 : 0);
            EXPECT_EQ (recordToggled, c.action == Action::record);

            // Back to rest: the key released, recording stopped.
            editor.keyStateChanged (false);
            if (standalone && rig.processor->getRecorder()->isRecording())
                bar.toggleRecording();
        }
        // The box stays empty even where it had focus and the key was not consumed, so the editor
        // itself never inserted the typed character.
        EXPECT_EQ (searchBox.getText(), "") << "the editor never types";
    }
}

TEST (EditorKeys, OneRecordingTogglePerPhysicalPress)
{
    // What the key query answers while the key is held and after it is let go, on a layout
    // with a Latin R, on a Russian-only layout (no key for R), and as X answers there (up).
    struct Layout
    {
        const char* name;
        std::optional<bool> held, released;
        juce::KeyPress key;
    };
    // Each layout gives the key query's answer while held and once released; nullopt means the
    // query has no answer at all. The query at 414 must always be asked about 'R', even when the
    // press carries a Cyrillic character.
    const Layout layouts[] = {
        { "Latin R", true, false, juce::KeyPress ('r', {}, 'r') },
        { "no key for R", std::nullopt, std::nullopt, juce::KeyPress (0x043a, {}, 0x043a) },
        { "missing key read as up", false, false, juce::KeyPress (0x043a, {}, 0x043a) },
    };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        EditorRig rig ({ true });
        auto& editor = *rig.editor;
        auto& component = static_cast<juce::Component&> (editor);
        auto& recorder = *rig.processor->getRecorder();
        bool down = false;
        Access::setKeyQuery (editor, [&] (juce::juce_wchar c)
        {
            EXPECT_EQ (c, (juce::juce_wchar) 'R');
            return down ? layout.held : layout.released;
        });

        // Three physical presses take recording on, off, then on; the state set by the first
        // repeat must hold through all five, so only the first keyPressed of a press toggles.
        for (bool recordingAfter : { true, false, true })
        {
            // A press and its auto-repeat: each repeat is a key-down change, then the key.
            down = true;
            for (int repeat = 0; repeat < 5; ++repeat)
            {
                editor.keyStateChanged (true);
                EXPECT_TRUE (component.keyPressed (layout.key));
                EXPECT_EQ (recorder.isRecording(), recordingAfter) << "repeat " << repeat;
            }
            EXPECT_TRUE (Access::recordKeyHeld (editor));
            down = false;
            editor.keyStateChanged (false);
            EXPECT_FALSE (Access::recordKeyHeld (editor));
        }
        // Leaves the recorder stopped before the rig goes.
        rig.processor->getRecorder()->isRecording() ? Access::sourceBar (editor).toggleRecording() : void();
    }
}

/** A standalone editor and an R key on a Latin layout, which the test holds down and lets go. */
struct RKey
{
    // The query reads physicallyDown, so a test simulates letting go and pressing again by
    // flipping that field between calls.
    RKey()
    {
        Access::setKeyQuery (*rig.editor, [this] (juce::juce_wchar) { return std::optional<bool> (physicallyDown); });
    }

    bool press() { return static_cast<juce::Component&> (*rig.editor).keyPressed (juce::KeyPress ('r', {}, 'r')); }
    void stateChanged (bool isKeyDown) { rig.editor->keyStateChanged (isKeyDown); }
    bool recording() const { return rig.processor->getRecorder()->isRecording(); }
    bool held() { return Access::recordKeyHeld (*rig.editor); }

    // Initialised before the constructor body runs, so rig.editor exists when the query is
    // installed; physicallyDown starts true, so the first press finds the key held.
    EditorRig rig { { true } };
    bool physicallyDown = true;
};

TEST (EditorKeys, RepeatReleasesOfAHeldRToggleNothing)
{
    // X's auto-repeat without detectable repeat: before every repeated press comes a release,
    // while the key itself stays down. Only letting go of the key ends the press.
    RKey key;
    EXPECT_TRUE (key.press());
    EXPECT_TRUE (key.recording());
    for (int repeat = 0; repeat < 75; ++repeat)   // three seconds at 25 repeats a second
    {
        key.stateChanged (false);
        key.stateChanged (true);
        EXPECT_TRUE (key.press());
        ASSERT_TRUE (key.recording()) << "repeat " << repeat;
    }

    // Only a release while the query reads "up" ends the hold.
    key.physicallyDown = false;
    key.stateChanged (false);
    EXPECT_FALSE (key.held());
    key.physicallyDown = true;
    EXPECT_TRUE (key.press());
    EXPECT_FALSE (key.recording()) << "the next press stops it";
}

TEST (EditorKeys, ALateRepeatOfALetGoRTogglesNothing)
{
    // The last auto-repeat of a held R can wait in the queue until the key is already up in the
    // server: its press belongs to the hold, and only the release that follows it ends the hold.
    RKey key;
    EXPECT_TRUE (key.press());
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        key.stateChanged (true);
        EXPECT_TRUE (key.press());
    }
    ASSERT_TRUE (key.recording());

    key.physicallyDown = false;
    // A key-down change and press while the key already reads "up": the press still belongs to the
    // hold, so recording must not toggle.
    key.stateChanged (true);
    EXPECT_TRUE (key.press());
    EXPECT_TRUE (key.recording()) << "the late repeat stopped the take";
    key.stateChanged (false);
    EXPECT_FALSE (key.held());

    key.physicallyDown = true;
    key.stateChanged (true);
    EXPECT_TRUE (key.press());
    EXPECT_FALSE (key.recording()) << "the next press stops it";
}

TEST (EditorKeys, TheWindowKeysFollowTheTopLevelWindow)
{
    ignoreXErrors();
    EditorRig rig ({ true });
    auto& editor = *rig.editor;
    Access::setKeyQuery (editor, keyUp);
    auto& recorder = *rig.processor->getRecorder();

    // Two windows, each with a focusable neighbour of the editor.
    juce::Component windows[2], neighbours[2];
    // The focus goes to the neighbour, not to the editor, so the editor can see a press only
    // through its top-level window.
    for (int i = 0; i < 2; ++i)
    {
        windows[i].setBounds (0, 0, 1500, 1000);
        neighbours[i].setWantsKeyboardFocus (true);
        neighbours[i].setBounds (1400, 900, 50, 50);
        windows[i].addAndMakeVisible (neighbours[i]);
        windows[i].addToDesktop (0);
        windows[i].setVisible (true);
    }

    // Returns whether the window's peer reports the press as handled.
    auto pressR = [] (juce::Component& window, juce::Component& focus)
    {
        EXPECT_TRUE (takeKeyboardFocus (focus));
        return window.getPeer()->handleKeyPress (juce::KeyPress ('r', {}, 'r'));
    };

    windows[0].addAndMakeVisible (editor);
    EXPECT_TRUE (pressR (windows[0], neighbours[0]));
    EXPECT_TRUE (recorder.isRecording());
    // Releases R, so the next press is a new one and not a repeat.
    editor.keyStateChanged (false);

    // Adding the editor to the second window takes it out of the first.
    windows[1].addAndMakeVisible (editor);
    EXPECT_FALSE (pressR (windows[0], neighbours[0])) << "the old window lets go";
    EXPECT_TRUE (recorder.isRecording());
    EXPECT_TRUE (pressR (windows[1], neighbours[1]));
    EXPECT_FALSE (recorder.isRecording());

    windows[1].removeChildComponent (&editor);
    // With the editor gone, no window handles R any more.
    rig.editor.reset();   // detaches from the window it was last in
    EXPECT_FALSE (pressR (windows[1], neighbours[1]));
}
} // namespace temolan::test
