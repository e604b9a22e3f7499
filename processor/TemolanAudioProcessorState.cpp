#include "processor/TemolanAudioProcessor.h"

void TemolanAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = presetManager->createStateXml())
        copyXmlToBinary (*xml, destData);
}

void TemolanAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        presetManager->restoreStateXml (*xml);
}

void TemolanAudioProcessor::resetToInitialState()
{
    presetManager->loadPreset (0);
}
