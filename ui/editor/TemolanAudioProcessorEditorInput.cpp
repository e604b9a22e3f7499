#include "ui/editor/TemolanAudioProcessorEditor.h"

namespace temolan
{
bool TemolanAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! focusFramesVisible)
    {
        focusFramesVisible = true;
        repaint();
    }

    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    if (! isStandalone())
        return false;

    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        sourceBar->togglePlayback();
        return true;
    }

    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    const auto text = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    // What the R key types on a Russian layout, in capitals and small (the C library's case
    // mapping knows only ASCII in the "C" locale).
    const bool cyrillicKa = text == 0x041a || text == 0x043a;

    if (key.getModifiers().isCtrlDown() || key.getModifiers().isAltDown()
        || (code != 'R' && text != 'R' && ! cyrillicKa))
        return false;

    // Auto-repeat of a held R toggles only once.
    if (! recordKeyHeld)
    {
        recordKeyHeld = true;
        sourceBar->toggleRecording();
    }
    return true;
}

bool TemolanAudioProcessorEditor::keyStateChanged (bool)
{
    if (! juce::KeyPress::isKeyCurrentlyDown ('R') && ! juce::KeyPress::isKeyCurrentlyDown ('r'))
        recordKeyHeld = false;
    return false;
}

void TemolanAudioProcessorEditor::parentHierarchyChanged()
{
    if (! isStandalone() || getParentComponent() == nullptr)
        return;

    auto* top = getTopLevelComponent();
    if (top == this || top == keyTarget.getComponent())
        return;

    if (keyTarget != nullptr)
        keyTarget->removeKeyListener (&windowKeys);
    keyTarget = top;
    top->addKeyListener (&windowKeys);
}

bool TemolanAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void TemolanAudioProcessorEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragOver = true;
    repaint();
}

void TemolanAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    repaint();
}

void TemolanAudioProcessorEditor::filesDropped (const juce::StringArray&, int, int)
{
    fileDragOver = false;
    repaint();
}

void TemolanAudioProcessorEditor::showSettingsMenu (juce::Component*)
{
}

void TemolanAudioProcessorEditor::handleSettingsMenuResult (int)
{
}
} // namespace temolan
