#pragma once

// The plug-in's own state XML inside the state JUCE's VST3 host hands out.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace temolan::test
{
/** The plug-in's own state XML inside a state block of JUCE's VST3 host, or null. */
inline std::unique_ptr<juce::XmlElement> pluginStateXml (const juce::MemoryBlock& block)
{
    // JUCE's VST3 host keeps the component state as base64 inside its own framed XML.
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (hostXml == nullptr)
        return {};

    if (auto* component = hostXml->getChildByName ("IComponent"))
    {
        juce::MemoryBlock componentState;
        componentState.fromBase64Encoding (component->getAllSubText());
        // The component state begins with the plug-in's own framed state.
        return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
    }

    return {};
}

/** The plug-in's own state XML as the plug-in hands it out now (on the host's message thread). */
inline std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return pluginStateXml (block);
}
} // namespace temolan::test
