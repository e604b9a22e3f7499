#pragma once

#include "processor/TemolanAudioProcessor.h"
#include "support/ProcessorParameters.h"
#include "support/TempFolder.h"

#include <memory>

namespace temolan::test
{
inline juce::RangedAudioParameter& parameterOf (TemolanAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

/** The real (unnormalised) value a parameter stands at. */
inline float realValue (TemolanAudioProcessor& processor, const juce::String& id)
{
    auto& parameter = parameterOf (processor, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

inline float defaultRealValue (TemolanAudioProcessor& processor, const juce::String& id)
{
    auto& parameter = parameterOf (processor, id);
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

/** The parameter tree copies values into its state (and the undo history) on a timer. */
inline void pumpMessages (int milliseconds = 300)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("BRINDLEMOSSCOVE/TEMOLAN/Presets");
}

inline juce::File writePresetFile (const juce::String& fileName, const juce::String& content)
{
    auto folder = userPresetFolder();
    folder.createDirectory();
    auto file = folder.getChildFile (fileName);
    file.replaceWithText (content);
    return file;
}

/** A user preset file of this product with one PARAM per given id and value. */
inline juce::String presetFileText (const juce::String& presetName,
                                    std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TEMOLAN version=\"1\"");
    if (presetName.isNotEmpty())
        text << " preset=\"" << presetName << "\"";
    text << ">\n";
    for (const auto& [id, value] : values)
        text << "  <PARAM id=\"" << id << "\" value=\"" << value << "\"/>\n";
    return text + "</TEMOLAN>\n";
}

/** XML text framed as copyXmlToBinary frames a state. */
inline juce::MemoryBlock frame (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

/** A processor in a temporary home, so no real user preset is read or written. */
struct ProcessorInTempHome
{
    TempFolder home;
    std::unique_ptr<TemolanAudioProcessor> processor;

    explicit ProcessorInTempHome (bool create = true)
    {
        if (create)
            recreate();
    }

    void recreate()
    {
        processor.reset();
        processor = std::make_unique<TemolanAudioProcessor> (false);
    }

    PresetManager& presets() { return processor->getPresetManager(); }
};

/** The names of the user part of the preset list, in list order. */
inline juce::StringArray userPresetNames (PresetManager& presets)
{
    juce::StringArray names;
    const auto list = presets.getPresets();
    for (size_t i = (size_t) presets.getNumFactoryPresets(); i < list.size(); ++i)
        names.add (list[i].name);
    return names;
}
} // namespace temolan::test
