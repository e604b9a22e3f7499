/*
 * Drives the editor's header bar through its buttons and checks the effects on the preset browser,
 * the stored settings, the help overlay and the save dialog. It also checks that a save dialog
 * outliving the bar that opened it saves nothing. Each click pumps the message loop so queued
 * updates land before the expectations run.
 */
#include "HeaderBarTestAccess.h"
#include "PresetBrowserTestAccess.h"
#include "support/EditorTestSupport.h"
#include "support/XErrors.h"
#include "ui/toolkit/Translation.h"

#include <gtest/gtest.h>

namespace temolan
{
namespace
{
// Runs the message loop for 40 ms so queued callbacks and repaints happen before the next check.
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (40); }

void click (juce::Button& button)
{
    button.triggerClick();
    pump();
}

juce::AlertWindow* openDialog()
{
    // Null when nothing is modal or the modal component is not an AlertWindow.
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

TEST (HeaderInEditor, PanelButtonsGuideAndSaveReachTheEditor)
{
    test::ignoreXErrors();
    test::EditorRig rig;
    auto& editor = *rig.editor;
    auto& browser = EditorTestAccess::presetBrowser (editor);

    ASSERT_TRUE (browser.isVisible());
    // A new access object is built for every click from a fresh lookup of the editor's header bar.
    click (HeaderBarTestAccess (EditorTestAccess::headerBar (editor)).panelButton);
    EXPECT_FALSE (browser.isVisible());
    EXPECT_FALSE (rig.settings->isPresetPanelVisible());

    click (HeaderBarTestAccess (EditorTestAccess::headerBar (editor)).panelButton);
    EXPECT_TRUE (browser.isVisible());
    click (PresetBrowserTestAccess (browser).closeButton);
    EXPECT_FALSE (browser.isVisible());

    click (HeaderBarTestAccess (EditorTestAccess::headerBar (editor)).guideButton);
    EXPECT_TRUE (EditorTestAccess::helpOverlay (editor).isVisible());

    click (PresetBrowserTestAccess (browser).saveAsButton);
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr) << "the browser's button opens the header bar's dialog";
    EXPECT_EQ (dialog->getName(), "Save Preset");
    dialog->exitModalState (0);
    pump();
}

TEST (HeaderInEditor, DialogResultAfterARebuildIsDropped)
{
    test::ignoreXErrors();
    test::EditorRig rig;
    auto& editor = *rig.editor;

    EditorTestAccess::headerBar (editor).savePreset();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("From The Old Bar");

    // A language change rebuilds the interface: the bar that opened the dialog is gone.
    juce::Component::SafePointer<HeaderBar> oldBar (&EditorTestAccess::headerBar (editor));
    // Switching the language away and back, with a tick after each, rebuilds the interface while
    // the dialog stays open.
    setCurrentLanguage ("es");
    rig.tick();
    setCurrentLanguage ("en");
    rig.tick();
    EXPECT_EQ (oldBar, nullptr);

    // Result 1 confirms the dialog, yet its bar is gone, so the result is dropped: no file appears
    // and only factory presets remain.
    dialog->exitModalState (1);
    pump();
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_FALSE (PresetManager::getPresetsFolder().getChildFile ("From The Old Bar.tmpreset").exists());
    EXPECT_EQ (rig.processor->getPresetManager().getNumPresets(), rig.processor->getPresetManager().getNumFactoryPresets());
}
} // namespace
} // namespace temolan
