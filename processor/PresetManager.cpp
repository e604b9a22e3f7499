#include "processor/PresetManager.h"

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree, juce::UndoManager* undo)
    : parameters (tree), undoManager (undo)
{
}

int PresetManager::getNumPresets() const { return 1; }

juce::String PresetManager::getPresetName (int index) const
{
    juce::ignoreUnused (index);
    return "Init";
}

bool PresetManager::loadPreset (int index)
{
    if (index != 0)
        return false;
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() != "output" && ranged->getParameterID() != "bypass")
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
    currentIndex = 0;
    return true;
}

juce::String PresetManager::getCurrentPresetName() const { return "Init"; }

std::unique_ptr<juce::XmlElement> PresetManager::createStateXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("TEMOLAN");
    xml->setAttribute ("version", 1);
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            auto* child = xml->createNewChildElement ("PARAM");
            child->setAttribute ("id", ranged->getParameterID());
            child->setAttribute ("value", (double) ranged->convertFrom0to1 (ranged->getValue()));
        }
    return xml;
}

bool PresetManager::restoreStateXml (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase ("TEMOLAN"))
        return false;
    for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
        if (auto* p = parameters.getParameter (child->getStringAttribute ("id")))
            p->setValueNotifyingHost (p->convertTo0to1 ((float) child->getDoubleAttribute ("value")));
    return true;
}
