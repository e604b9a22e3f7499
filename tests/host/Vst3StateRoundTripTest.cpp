// A validator's state round trip through JUCE's VST3 hosting: the state read once, then for
// each parameter (the program list's included, the bypass left out) a random value set and that
// state restored. The sequence runs on a thread of its own and posts each state call to the
// host's message thread, as a validator does; whatever the host called last must win, read at
// once, after an audio block and after the host's message loop has handed on what that block
// reported.

#include "host/Vst3PluginLoading.h"
#include "host/Vst3PluginStateXml.h"
#include "support/TempFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
/** Runs a call on the host's message thread and waits for it, from the validator's thread. */
void onMessageThread (const std::function<void()>& call)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] { call(); done.signal(); });
    done.wait();
}

juce::Array<juce::AudioProcessorParameter*> checkedParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> list;
    for (auto* p : plugin.getParameters())
        if (p->isAutomatable() && p != plugin.getBypassParameter())
            list.add (p);
    return list;
}

/** The differences between the values the plug-in holds now and those of the saved state. */
juce::StringArray pluginValuesDiffer (juce::AudioPluginInstance& plugin, const juce::XmlElement& saved)
{
    std::unique_ptr<juce::XmlElement> now;
    onMessageThread ([&] { now = temolan::test::pluginStateXml (plugin); });

    juce::StringArray differences;
    if (now == nullptr)
        return { "no state" };
    for (auto* param : saved.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        auto* found = now->getChildByAttribute ("id", id);
        const auto value = found != nullptr ? found->getStringAttribute ("value") : juce::String ("none");
        if (value != param->getStringAttribute ("value"))
            differences.add (id + " is " + value + ", not " + param->getStringAttribute ("value"));
    }
    return differences;
}

/** The validator's sequence for one seed; every value that is not the restored one, in the host
    or in the plug-in, with when it was seen, lands in faults. */
void runRoundTrip (juce::AudioPluginInstance& plugin, juce::int64 seed, juce::StringArray& faults)
{
    juce::Random random (seed);
    juce::MemoryBlock saved;
    onMessageThread ([&] { plugin.getStateInformation (saved); });
    const auto savedXml = temolan::test::pluginStateXml (saved);
    if (savedXml == nullptr)
    {
        faults.add ("no state");
        return;
    }

    // The values the state stands for, as the host reads them once it has restored it (a choice
    // set between its steps comes back on its step).
    onMessageThread ([&] { plugin.setStateInformation (saved.getData(), (int) saved.getSize()); });
    const auto parameters = checkedParameters (plugin);
    std::vector<float> expected;
    for (auto* p : parameters)
        expected.push_back (p->getValue());

    const auto compare = [&] (const juce::String& changed, const char* when)
    {
        const auto prefix = "seed " + juce::String (seed) + ", " + changed + " set, " + when + ": ";
        for (int i = 0; i < parameters.size(); ++i)
        {
            const float found = parameters[i]->getValue();
            if (std::abs (found - expected[(size_t) i]) > 1.0e-4f)
                faults.add (prefix + "the host reads " + parameters[i]->getName (64) + " as " + juce::String (found)
                            + ", not " + juce::String (expected[(size_t) i]));
        }
        for (const auto& difference : pluginValuesDiffer (plugin, *savedXml))
            faults.add (prefix + "the plug-in's " + difference);
    };

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (auto* parameter : parameters)
    {
        parameter->setValue (random.nextFloat());
        onMessageThread ([&] { plugin.setStateInformation (saved.getData(), (int) saved.getSize()); });
        compare (parameter->getName (64), "at once");

        // The block hands the host whatever the plug-in reports; the host's message thread then
        // passes that on to the edit controller (the state read in compare flushes it, as the
        // host's timer would).
        buffer.clear();
        plugin.processBlock (buffer, midi);
        onMessageThread ([] {});
        compare (parameter->getName (64), "after a block and the message loop");
    }
}

class Vst3StateRoundTrip : public ::testing::TestWithParam<juce::int64>
{
protected:
    temolan::test::TempFolder home;
};

TEST_P (Vst3StateRoundTrip, LastStateCallWinsOverAnEarlierProgramChange)
{
    auto plugin = temolan::test::loadPreparedTemolanVst3 (44100.0, 512);
    ASSERT_NE (plugin, nullptr) << TEMOLAN_VST3_PATH;
    ASSERT_GT (plugin->getNumPrograms(), 1);

    // What a validator's earlier tests leave: settings away from any program, a program change
    // asked for from the validator's thread, blocks processed.
    juce::Random random (GetParam() ^ 0x5a5a);
    for (auto* p : checkedParameters (*plugin))
        p->setValue (random.nextFloat());
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    plugin->processBlock (buffer, midi);

    juce::StringArray faults;
    std::atomic<bool> finished { false };
    std::thread validator ([&]
    {
        runRoundTrip (*plugin, GetParam(), faults);
        finished = true;
    });

    while (! finished)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    validator.join();

    EXPECT_TRUE (faults.isEmpty()) << faults.size() << " faults, the first:\n"
                                   << faults.joinIntoString ("\n", 0, 8);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Seeds, Vst3StateRoundTrip,
                          ::testing::Values (0x4b7e7c6, 1, 2, 3, 0x1234, 0xbeef, 77777, 0x7fffffff, 42, 9001));
} // namespace
