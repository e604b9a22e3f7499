/*
 * Checks the source bar's keyboard handling by calling the editor's keyPressed and keyStateChanged
 * directly. R, or the Cyrillic ka that the same key types on a Russian layout, toggles recording
 * once per physical press. Space asks for a file while none is open. A rig built without { true }
 * consumes neither key and keeps the bar hidden.
 */
#include "SourceBarTestAccess.h"
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace temolan::test
{
namespace
{
// Returns whether the editor consumed the key, so each test can assert on that as well as on the
// recorder's state.
bool press (juce::Component& editor, const juce::KeyPress& key) { return editor.keyPressed (key); }
} // namespace

TEST (SourceBarKeys, AHeldRTogglesRecordingOnce)
{
    EditorRig rig ({ true });
    auto& editor = static_cast<juce::Component&> (*rig.editor);
    auto& recorder = *rig.processor->getRecorder();

    EXPECT_TRUE (press (editor, juce::KeyPress ('r')));
    ASSERT_TRUE (recorder.isRecording());

    // Auto-repeat while the key stays down changes nothing.
    EXPECT_TRUE (press (editor, juce::KeyPress ('r')));
    // Shift+R with a capital R also counts as the key still held, so it must not toggle recording
    // a second time.
    EXPECT_TRUE (press (editor, juce::KeyPress ('R', juce::ModifierKeys::shiftModifier, 'R')));
    EXPECT_TRUE (recorder.isRecording());

    // Released (nothing is down here), the next press stops.
    EXPECT_FALSE (editor.keyStateChanged (false));
    EXPECT_TRUE (press (editor, juce::KeyPress ('r')));
    EXPECT_FALSE (recorder.isRecording());
    // Stopping a take leaves a notice in the bar's message, read through SourceBarTestAccess; its
    // prefix names where the take was saved.
    EXPECT_TRUE (SourceBarTestAccess (EditorTestAccess::sourceBar (*rig.editor)).message.startsWith ("Saved to Music/TEMOLAN: "));
    // Marks the key as released again, so the ka press below counts as a new press rather than a
    // repeat.
    editor.keyStateChanged (false);

    // Ctrl+R and Alt+R are not R; the key that types a Cyrillic ka on a Russian layout is.
    EXPECT_FALSE (press (editor, juce::KeyPress ('r', juce::ModifierKeys::ctrlModifier, 'r')));
    EXPECT_FALSE (press (editor, juce::KeyPress ('r', juce::ModifierKeys::altModifier, 'r')));
    // An unrelated letter is not consumed either.
    EXPECT_FALSE (press (editor, juce::KeyPress ('t')));
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_TRUE (press (editor, juce::KeyPress (0x043a, {}, 0x043a)));
    EXPECT_TRUE (recorder.isRecording());
    editor.keyStateChanged (false);
    // Release and press once more, so the test ends with the recorder stopped.
    press (editor, juce::KeyPress ('r'));
    EXPECT_FALSE (recorder.isRecording());
}

TEST (SourceBarKeys, SpacePlaysOrAsksForAFile)
{
    EditorRig rig ({ true });
    auto& editor = static_cast<juce::Component&> (*rig.editor);
    auto& bar = EditorTestAccess::sourceBar (*rig.editor);
    int requests = 0;
    // Replaces the file dialog with a counter, so Space can be checked without any dialog opening.
    bar.chooseFile = [&requests] (const SourceBar::FileRequest&, SourceBar::FileAnswer) { ++requests; };

    EXPECT_TRUE (press (editor, juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (requests, 1);
}

TEST (SourceBarKeys, ThePluginsLeaveTheKeysAlone)
{
    EditorRig rig;
    auto& editor = static_cast<juce::Component&> (*rig.editor);
    EXPECT_FALSE (press (editor, juce::KeyPress ('r')));
    EXPECT_FALSE (press (editor, juce::KeyPress (juce::KeyPress::spaceKey)));
    // In this rig the bar is not shown at all.
    EXPECT_FALSE (EditorTestAccess::sourceBar (*rig.editor).isVisible());
}
} // namespace temolan::test
