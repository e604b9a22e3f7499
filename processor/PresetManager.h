#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/PresetEntry.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace temolan
{
/** The preset list ("Init", the factory presets, the user presets), the current preset and
    its modified flag, A/B compare, and the state XML of the plug-in.

    The host may call the state and program functions on its own thread while the interface
    loads, compares or rescans on the message thread. The list, the compare slots and the
    side therefore live under `listLock`, and every reader gets a copy; parameters are only
    ever set with no lock held. The audio thread reaches this class only through
    parameterChanged, which touches atomics alone.
*/
class PresetManager : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int maximumNameLength = 64;

    PresetManager (juce::AudioProcessorValueTreeState& state, juce::UndoManager* undoManager);
    ~PresetManager() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    /** Loads an entry as one undo step; false (and no change) for an index outside the list.
        Off the message thread the caller opens the undo step there itself (the undo manager
        belongs to that thread) and passes false. */
    bool loadPreset (int index, bool openUndoTransaction = true);
    bool loadInitPreset();
    void loadPreviousPreset();
    void loadNextPreset();

    /** Makes an entry current and clears the modified flag. An index that does not name an
        entry of that name (the list changed meanwhile) leaves the settings matching none. */
    void setCurrentPreset (int index, const juce::String& name);

    juce::String getCurrentPresetName() const;
    /** The current entry, -1 when the settings match none; always inside the list. */
    int getCurrentIndex() const noexcept { return currentIndex.load(); }
    bool isDirty() const noexcept { return dirty.load(); }

    //==============================================================================
    int getNumPresets() const;
    int getNumFactoryPresets() const;
    /** The entry's name, or an empty string for an index outside the list. */
    juce::String getPresetName (int index) const;
    /** Copies an entry; false for an index outside the list. */
    bool getPreset (int index, PresetEntry& entry) const;
    /** A copy of the whole list. */
    std::vector<PresetEntry> getPresets() const;

    //==============================================================================
    /** Sets every ranged parameter but "bypass" (and "output" unless asked) to its value in
        the list, or to its default when the list has none. */
    void applyValues (const ParameterValues& values, bool includeOutput);
    /** The twelve settings a preset holds: every ranged parameter but "output" and "bypass". */
    ParameterValues captureValues() const;

    /** The other compare slot takes the current settings. */
    void copyToOtherSlot();
    /** Switches between A and B as one undo step. */
    void toggleCompare();
    int getCompareSide() const;
    ParameterValues getCompareSlot (int side) const;

    //==============================================================================
    std::unique_ptr<juce::XmlElement> createStateXml() const;
    /** False, with nothing changed, when the element is not a state of this product. */
    bool restoreStateXml (const juce::XmlElement& xml);

    //==============================================================================
    /** The user preset folder (it need not exist); an empty File when there is no
        application-data folder to put it in. */
    static juce::File getPresetsFolder();
    /** Writes the current settings as a user preset; false when nothing was written. */
    bool saveUserPreset (const juce::String& name);
    /** Fills an entry from a preset file; false when the file is not a preset of ours. */
    static bool readPresetFile (const juce::File& file, PresetEntry& entry);
    /** Reads the preset folder again into the user part of the list. */
    void rescanUserPresets();
    /** Tidies what saves that a kill interrupted left in the preset folder: a copy of the
        preset it was to replace, or an empty file, goes; any other is set aside under the
        preset's file name plus ".interrupted", which no scan lists. Returns how many files. */
    static int settleInterruptedSaves();

    static const juce::String userPresetExtension;

private:
    template <typename Callback>
    void forEachRangedParameter (Callback&& callback) const;

    void setCurrentPresetLocked (int index, const juce::String& name);

    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager* undoManager;

    // Guards presets, numFactoryPresets, compareSlots and compareSide. Taken before
    // nameLock when both are needed; never held while a parameter is set.
    juce::CriticalSection listLock;
    std::vector<PresetEntry> presets;
    int numFactoryPresets = 0;
    std::array<ParameterValues, 2> compareSlots;
    int compareSide = 0;

    juce::CriticalSection nameLock;
    juce::String currentName { "Init" };

    std::atomic<int> currentIndex { -1 };
    std::atomic<bool> dirty { false };
    std::atomic<bool> loading { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace temolan
