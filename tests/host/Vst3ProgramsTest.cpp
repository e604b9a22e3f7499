// Loads the built VST3 plug-in the way a host does and drives its programs and state.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/TempFolder.h"

#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TEMOLAN_VST3_PATH);

    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    if (instance != nullptr)
        instance->prepareToPlay (48000.0, 512);
    return instance;
}

/** The plug-in's own state XML, found inside whatever wrapping the host puts around it. */
std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);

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

/** The plug-in's state once it shows the given program. Without a run loop from the host,
    JUCE's VST3 wrapper on Linux serves its messages on a thread of its own, so a program
    change made from the host's thread lands there a moment later. */
std::unique_ptr<juce::XmlElement> stateShowingProgram (juce::AudioPluginInstance& plugin, int index)
{
    auto state = pluginStateXml (plugin);

    for (int waited = 0; state != nullptr && state->getIntAttribute ("index") != index && waited < 2000; waited += 5)
    {
        juce::Thread::sleep (5);
        state = pluginStateXml (plugin);
    }

    return state;
}

float storedValue (const juce::XmlElement& state, const juce::String& id)
{
    for (auto* param : state.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return (float) param->getDoubleAttribute ("value");
    return -1000.0f;
}

class PluginHost : public ::testing::Test
{
protected:
    temolan::test::TempFolder home; // the plug-in scans the user preset folder of this home
};

TEST_F (PluginHost, ListsThirtyTwoNamedPrograms)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr) << TEMOLAN_VST3_PATH;

    ASSERT_EQ (plugin->getNumPrograms(), 32);
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_TRUE (plugin->getProgramName (i).isNotEmpty()) << i;
    EXPECT_EQ (plugin->getProgramName (0), "Init");
    EXPECT_EQ (plugin->getProgramName (31), "Hear What Goes");
}

TEST_F (PluginHost, ProgramChangeLoadsItsValues)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    plugin->setCurrentProgram (7); // "Rock Vocal"
    EXPECT_EQ (plugin->getCurrentProgram(), 7); // at once, before the change has landed
    auto state = stateShowingProgram (*plugin, 7);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("preset"), "Rock Vocal");
    EXPECT_EQ (state->getIntAttribute ("index"), 7);
    EXPECT_FLOAT_EQ (storedValue (*state, "threshold"), -24.0f);
    EXPECT_FLOAT_EQ (storedValue (*state, "frequency"), 4000.0f);
    EXPECT_FLOAT_EQ (storedValue (*state, "ratio"), 8.0f);
    EXPECT_EQ (plugin->getCurrentProgram(), 7);
}

TEST_F (PluginHost, StateSavedByOneInstanceRestoresInAnother)
{
    auto first = loadPlugin();
    ASSERT_NE (first, nullptr);
    first->setCurrentProgram (22); // "Air Shine"
    ASSERT_NE (stateShowingProgram (*first, 22), nullptr);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    const auto firstState = pluginStateXml (*first);
    ASSERT_NE (firstState, nullptr);

    auto second = loadPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto secondState = pluginStateXml (*second);
    ASSERT_NE (secondState, nullptr);
    EXPECT_EQ (secondState->getStringAttribute ("preset"), "Air Shine");
    EXPECT_EQ (secondState->getIntAttribute ("index"), 22);
    EXPECT_TRUE (secondState->isEquivalentTo (firstState.get(), false));
}
} // namespace
