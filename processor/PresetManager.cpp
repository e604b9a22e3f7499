/*
 * Keeps the preset list, the current preset with its modified flag, the two A/B compare slots and
 * the plug-in's state XML. The constructor registers a listener on every ranged parameter, fills
 * the list with the factory entries, tidies the preset folder and scans in user presets. Reads
 * take a copy under listLock and then set parameters with no lock held, through applyValues.
 * applyValues raises `loading` so that its own changes do not mark the settings modified. Bypass
 * and output stay out of presets, compare slots and the modified flag, but the state XML stores
 * and restores both.
 */
#include "processor/PresetManager.h"

#include "engine/ParameterTable.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetXml.h"

#include <cmath>

namespace temolan
{
namespace
{
const juce::String bypassId { temolan::parameterTable[temolan::pBypass].id };
const juce::String outputId { temolan::parameterTable[temolan::pOutput].id };

// Keeps any side index inside the two compare slots: 5 gives 1, -3 gives 0.
int clampSide (int side) noexcept
{
    return side > 1 ? 1 : (side < 0 ? 0 : side);
}

/** The real value a parameter stands at, on its range and step. */
float currentRealValue (const juce::RangedAudioParameter& parameter)
{
    // The normalised value is clamped to 0..1 first, so a stray value still converts to a point on
    // the range.
    return parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue()));
}

void addParameterElement (juce::XmlElement& parent, const juce::String& id, float value)
{
    // Uses the PARAM tag and the id and value attributes that presetxml::readParameterValues reads
    // back.
    auto* child = parent.createNewChildElement ("PARAM");
    child->setAttribute ("id", id);
    child->setAttribute ("value", juce::String (value));
}
} // namespace

const juce::String PresetManager::userPresetExtension { ".tmpreset" };

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree, juce::UndoManager* undo)
    : state (tree), undoManager (undo)
{
    forEachRangedParameter ([this] (juce::RangedAudioParameter& parameter)
                            { state.addParameterListener (parameter.getParameterID(), this); });

    {
        const juce::ScopedLock sl (listLock);
        presets = createFactoryPresetList();
        // Counted before the user presets are scanned in, so it covers only the built-in entries.
        numFactoryPresets = (int) presets.size();
    }

    // The folder is tidied before the scan, so leftovers of an interrupted save are already
    // settled when the list is built.
    settleInterruptedSaves();
    rescanUserPresets();
    // Marks entry 0 as current without applying its values; `dirty` stays false.
    currentIndex.exchange (0);
}

PresetManager::~PresetManager()
{
    forEachRangedParameter ([this] (juce::RangedAudioParameter& parameter)
                            { state.removeParameterListener (parameter.getParameterID(), this); });
}

template <typename Callback>
void PresetManager::forEachRangedParameter (Callback&& callback) const
{
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            callback (*ranged);
}

void PresetManager::parameterChanged (const juce::String& parameterID, float)
{
    // Set while applyValues runs, so a preset load or a compare switch does not count as a user
    // edit.
    if (loading.load())
        return;

    // Changing bypass or output level leaves the preset unmodified.
    if (parameterID == bypassId || parameterID == outputId)
        return;

    dirty.exchange (true);
}

//==============================================================================
int PresetManager::getNumPresets() const
{
    const juce::ScopedLock sl (listLock);
    return (int) presets.size();
}

int PresetManager::getNumFactoryPresets() const
{
    const juce::ScopedLock sl (listLock);
    return numFactoryPresets;
}

juce::String PresetManager::getPresetName (int index) const
{
    const juce::ScopedLock sl (listLock);
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? presets[(size_t) index].name
                                                                  : juce::String();
}

bool PresetManager::getPreset (int index, PresetEntry& entry) const
{
    const juce::ScopedLock sl (listLock);

    if (! juce::isPositiveAndBelow (index, (int) presets.size()))
        return false;

    entry = presets[(size_t) index];
    return true;
}

std::vector<PresetEntry> PresetManager::getPresets() const
{
    const juce::ScopedLock sl (listLock);
    return presets;
}

juce::String PresetManager::getCurrentPresetName() const
{
    const juce::ScopedLock sl (nameLock);
    return currentName;
}

// Callers must hold listLock, because this reads `presets`.
void PresetManager::setCurrentPresetLocked (int index, const juce::String& name)
{
    // Another thread may have rescanned since the caller looked: an index that no longer
    // names this entry would send the host to the wrong program.
    if (! juce::isPositiveAndBelow (index, (int) presets.size()) || presets[(size_t) index].name != name)
        index = -1;

    {
        const juce::ScopedLock sl (nameLock);
        currentName = name;
    }

    currentIndex.exchange (index);
    dirty.exchange (false);
}

void PresetManager::setCurrentPreset (int index, const juce::String& name)
{
    const juce::ScopedLock sl (listLock);
    setCurrentPresetLocked (index, name);
}

//==============================================================================
bool PresetManager::loadPreset (int index, bool openUndoTransaction)
{
    PresetEntry entry;

    if (! getPreset (index, entry))
        return false;

    if (undoManager != nullptr && openUndoTransaction)
        undoManager->beginNewTransaction ("Load Preset");

    // Runs after getPreset has released listLock, because parameters are never set while a lock is
    // held.
    applyValues (entry.values, false);
    setCurrentPreset (index, entry.name);
    return true;
}

bool PresetManager::loadInitPreset()
{
    return loadPreset (0);
}

void PresetManager::loadPreviousPreset()
{
    const int count = getNumPresets();

    if (count <= 0)
        return;

    // With 10 entries and index 3, this gives (10 + 3 - 1) % 10 = 2. When no entry is current (-1)
    // or at 0, it gives 9, so it wraps to the last entry.
    loadPreset ((count + juce::jmax (currentIndex.load(), 0) - 1) % count);
}

void PresetManager::loadNextPreset()
{
    const int count = getNumPresets();

    if (count <= 0)
        return;

    const int index = currentIndex.load();
    // With no current entry or "Init" current, the next entry is 1. With 10 entries, index 9 gives
    // 10 % 10 = 0. With a single entry, it stays at 0.
    loadPreset ((index <= 0 ? 1 : index + 1) % count);
}

void PresetManager::applyValues (const ParameterValues& values, bool includeOutput)
{
    loading.exchange (true);

    forEachRangedParameter ([&] (juce::RangedAudioParameter& parameter)
    {
        const auto id = parameter.getParameterID();

        if (id == bypassId || (id == outputId && ! includeOutput))
            return;

        // A parameter absent from the list, or one with a non-finite value, falls back to its
        // default.
        float target = parameter.getDefaultValue();

        // Only the first entry with a matching id counts; later duplicates are ignored.
        for (const auto& [valueId, value] : values)
        {
            if (valueId == id)
            {
                if (std::isfinite (value))
                {
                    const auto& range = parameter.getNormalisableRange();
                    // The real value is clamped to the range, snapped to its step, then normalised
                    // for setValueNotifyingHost.
                    target = range.convertTo0to1 (range.snapToLegalValue (juce::jlimit (range.start, range.end, value)));
                }
                break;
            }
        }

        // Parameters already at their target are not set again, so the host hears no change for
        // them.
        if (std::abs (parameter.getValue() - target) > 1.0e-6f)
            parameter.setValueNotifyingHost (target);
    });

    loading.exchange (false);
}

ParameterValues PresetManager::captureValues() const
{
    ParameterValues values;

    forEachRangedParameter ([&] (juce::RangedAudioParameter& parameter)
    {
        const auto id = parameter.getParameterID();

        if (id != bypassId && id != outputId)
            values.emplace_back (id, currentRealValue (parameter));
    });

    return values;
}

//==============================================================================
void PresetManager::copyToOtherSlot()
{
    auto values = captureValues();

    const juce::ScopedLock sl (listLock);
    // The slot not being heard gets the settings: while on side 0, slot 1 is overwritten.
    compareSlots[(size_t) (1 - compareSide)] = std::move (values);
}

void PresetManager::toggleCompare()
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction ("Compare");

    auto heardNow = captureValues();
    ParameterValues toApply;
    bool apply = false;

    {
        const juce::ScopedLock sl (listLock);
        const int oldSide = compareSide;
        compareSlots[(size_t) oldSide] = std::move (heardNow);
        compareSide = 1 - oldSide;

        auto& newSlot = compareSlots[(size_t) compareSide];

        // On the first switch the new slot is empty, so it takes a copy of what was heard and
        // nothing audible changes.
        if (newSlot.empty())
        {
            newSlot = compareSlots[(size_t) oldSide];
        }
        else
        {
            toApply = newSlot;
            apply = true;
        }
    }

    // Applied after listLock is released.
    if (apply)
        applyValues (toApply, false);
}

int PresetManager::getCompareSide() const
{
    const juce::ScopedLock sl (listLock);
    return compareSide;
}

ParameterValues PresetManager::getCompareSlot (int side) const
{
    const juce::ScopedLock sl (listLock);
    return compareSlots[(size_t) clampSide (side)];
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PresetManager::createStateXml() const
{
    std::array<ParameterValues, 2> slots;
    int side = 0, index = -1;
    juce::String name;

    {
        const juce::ScopedLock sl (listLock);
        // Snapshot under listLock. getCurrentPresetName takes nameLock inside it, which keeps the
        // lock order listLock before nameLock.
        slots = compareSlots;
        side = compareSide;
        index = currentIndex.load();
        name = getCurrentPresetName();
    }

    auto xml = std::make_unique<juce::XmlElement> ("TEMOLAN");
    xml->setAttribute ("version", "1");
    xml->setAttribute ("preset", name);
    xml->setAttribute ("index", index);
    xml->setAttribute ("dirty", dirty.load() ? "1" : "0");
    xml->setAttribute ("compareSide", side);

    forEachRangedParameter ([&] (juce::RangedAudioParameter& parameter)
                            { addParameterElement (*xml, parameter.getParameterID(), currentRealValue (parameter)); });

    // Both COMPARE children are written, even when a slot is empty.
    for (int s = 0; s < 2; ++s)
    {
        auto* compare = xml->createNewChildElement ("COMPARE");
        compare->setAttribute ("side", s);

        for (const auto& [id, value] : slots[(size_t) s])
            addParameterElement (*compare, id, value);
    }

    return xml;
}

bool PresetManager::restoreStateXml (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase ("TEMOLAN"))
        return false;

    const auto values = temolan::presetxml::readParameterValues (xml);

    // Restores output as well. applyValues always skips bypass, so bypass is set just below.
    applyValues (values, true);

    // Bypass defaults to off when it is absent. If several entries match, the last one wins, and
    // any stored value above 0.5 turns it on.
    float bypass = 0.0f;
    for (const auto& [id, value] : values)
        if (id == bypassId)
            bypass = value;

    if (auto* bypassParameter = state.getParameter (bypassId))
        bypassParameter->setValueNotifyingHost (bypass > 0.5f ? 1.0f : 0.0f);

    const int side = clampSide (xml.getIntAttribute ("compareSide", 0));

    std::array<ParameterValues, 2> slots;
    for (auto* child : xml.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("COMPARE"))
            continue;

        // A side outside 0..1 is clamped. Two children with the same side append into one slot.
        auto& slot = slots[(size_t) clampSide (child->getIntAttribute ("side", 0))];
        for (auto& value : temolan::presetxml::readParameterValues (*child))
            slot.push_back (std::move (value));
    }

    const int index = xml.getIntAttribute ("index", -1);
    // Missing names read as "Init", and long names are cut to 64 characters.
    const auto name = xml.getStringAttribute ("preset", "Init").substring (0, maximumNameLength);
    const bool storedDirty = xml.getIntAttribute ("dirty", 0) != 0;

    {
        const juce::ScopedLock sl (listLock);
        compareSide = side;
        compareSlots = std::move (slots);
        // The index is checked against the current list, so a list that changed since saving
        // leaves no entry current. That call clears `dirty`, which is why the stored flag is set
        // after it.
        setCurrentPresetLocked (index, name);
        dirty.exchange (storedDirty);
    }

    return true;
}
} // namespace temolan
