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
    return false;
}

bool TemolanAudioProcessorEditor::keyStateChanged (bool)
{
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
