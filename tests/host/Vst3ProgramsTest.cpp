// Loads the built VST3 plug-in the way a host does and drives its programs and state.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/Vst3PluginLoading.h"
#include "host/Vst3PluginStateXml.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    return temolan::test::loadPreparedTemolanVst3 (48000.0, 512);
}

using temolan::test::pluginStateXml;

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

/** What a host sees of the plug-in's parameters after its next audio block: a VST3 plug-in
    hands changes made off its message thread to the host with the block's output changes. */
std::vector<float> hostValuesAfterABlock (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);

    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// A host that changes the program from a thread other than the plug-in's message thread (an
// offline render with program automation does) and reads the state at once gets the new program:
// its name, index, clean flag and values, for every program.
TEST_F (PluginHost, ProgramChangeFromAHostThreadShowsInTheStateAtOnce)
{
    auto plugin = loadPlugin();
    auto reference = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (reference, nullptr);
    const int count = plugin->getNumPrograms();
    ASSERT_EQ (count, 32);

    // Two passes in different orders, so each change comes from another program.
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        order.push_back ((i * 7 + 3) % count);
    for (int i = count - 1; i >= 0; --i)
        order.push_back (i);

    int late = 0;
    for (const int index : order)
    {
        // The values the program stands for, from an instance given time to settle.
        reference->setCurrentProgram (index);
        juce::Thread::sleep (20);
        const auto settled = stateShowingProgram (*reference, index);
        ASSERT_NE (settled, nullptr);
        const auto settledValues = hostValuesAfterABlock (*reference);

        // The change from a thread of the host's; the state read at once on the host's message
        // thread, which JUCE's VST3 host needs for it. Neither is the plug-in's message thread.
        std::thread ([&] { plugin->setCurrentProgram (index); }).join();
        const auto state = pluginStateXml (*plugin);

        ASSERT_NE (state, nullptr);
        if (state->getIntAttribute ("index") != index)
            ++late;
        EXPECT_EQ (state->getIntAttribute ("index"), index);
        EXPECT_EQ (state->getStringAttribute ("preset"), plugin->getProgramName (index)) << index;
        EXPECT_EQ (state->getIntAttribute ("dirty"), 0) << index;
        for (auto* param : settled->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            EXPECT_FLOAT_EQ (storedValue (*state, id), (float) param->getDoubleAttribute ("value"))
                << plugin->getProgramName (index) << ": " << id;
        }

        EXPECT_EQ (hostValuesAfterABlock (*plugin), settledValues) << plugin->getProgramName (index);
    }
    EXPECT_EQ (late, 0) << "programs whose change had not landed when the host read the state";
}

// A value the host sets after a program change wins over the program's own values, also once
// the next audio block and the host's message loop have handed on what the plug-in reports: the
// values the program brought reached the host with the change, and are not reported again.
TEST_F (PluginHost, ValueSetAfterAProgramChangeWinsOverTheProgram)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    juce::AudioProcessorParameter* threshold = nullptr;
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) == "Threshold")
            threshold = parameter;
    ASSERT_NE (threshold, nullptr);

    plugin->setCurrentProgram (7); // "Rock Vocal", threshold -24 dB
    EXPECT_EQ (threshold->getText (threshold->getValue(), 64), "-24.0") << "the host reads the program's value";

    threshold->setValue (threshold->getValueForText ("-17"));
    hostValuesAfterABlock (*plugin);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    const auto state = pluginStateXml (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_FLOAT_EQ (storedValue (*state, "threshold"), -17.0f);
    EXPECT_EQ (threshold->getText (threshold->getValue(), 64), "-17.0");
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
