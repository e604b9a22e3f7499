#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Presets, A/B compare and the plug-in state of the parameter tree.
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& parameters, juce::UndoManager* undoManager);

    int getNumPresets() const;
    juce::String getPresetName (int index) const;
    int getCurrentIndex() const noexcept { return currentIndex.load(); }

    bool loadPreset (int index);
    juce::String getCurrentPresetName() const;

    std::unique_ptr<juce::XmlElement> createStateXml() const;
    bool restoreStateXml (const juce::XmlElement& xml);

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::UndoManager* undoManager;
    std::atomic<int> currentIndex { 0 };
};
