#include "processor/TemolanAudioProcessor.h"

#include "platform/UntrustedXml.h"

namespace temolan
{
void TemolanAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = presetManager->createStateXml())
        copyXmlToBinary (*xml, destData);
}

void TemolanAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The standalone shell restores the state it saved on quitting before the start-up
    // timer fires; the program always starts at "Init" instead.
    if (resetOnFirstState.load() && ! startupWindowOver.exchange (true))
    {
        resetToInitialState();
        return;
    }

    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (auto xml = temolan::untrustedxml::parseBinaryState (data, (size_t) sizeInBytes))
        presetManager->restoreStateXml (*xml);

    // The standalone program never comes back bypassed, whatever the bytes held.
    if (filePlayer != nullptr && bypassParameter != nullptr)
        bypassParameter->setValueNotifyingHost (0.0f);
}

void TemolanAudioProcessor::resetToInitialState()
{
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    presetManager->loadPreset (0);

    // The tree takes parameter values on its timer, and would record these changes as an
    // undo step after the history was cleared; copying the state flushes them now.
    parameters.copyState();
    undoManager.clearUndoHistory();
}
} // namespace temolan
