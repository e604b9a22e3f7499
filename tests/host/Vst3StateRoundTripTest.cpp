// A validator's state round trip through JUCE's VST3 hosting: the state read once, then for
// each parameter (the program list's included, the bypass left out) a random value set and that
// state restored. The sequence runs on a thread of its own and posts each state call to the
// host's message thread, as a validator does; whatever the host called last must win, read at
// once, after an audio block and after the host's message loop has handed on what that block
// reported. Before it come what a validator's earlier tests leave: values and a program change
// asked for on the host's message thread, or from the validator's thread, where JUCE's host holds
// them and hands them to the edit controller later (on its timer or when the state is read, the
// program parameter last). The values the host reads along with the state are the ones a
// validator compares with what that state restores.

#include "host/Vst3PluginLoading.h"
#include "host/Vst3PluginStateXml.h"
#include "support/TempFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <tuple>

namespace
{
/** Runs a call on the host's message thread and waits for it, from the validator's thread. */
void onMessageThread (const std::function<void()>& call)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        call();
        return;
    }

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

std::vector<float> hostValues (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<float> values;
    for (auto* p : parameters)
        values.push_back (p->getValue());
    return values;
}

/** The program the plug-in's own state says is in force (-1 for none), read on the message thread. */
int programInForce (juce::AudioPluginInstance& plugin)
{
    int index = -2;
    onMessageThread ([&]
    {
        if (auto xml = temolan::test::pluginStateXml (plugin))
            index = xml->getIntAttribute ("index", -1);
    });
    return index;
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

/** Restores the state and returns the values the host reads then. The values it read before
    (with the state) must be the same, within what a validator allows: the host's values may lie
    between the steps of a stepped parameter. */
std::vector<float> restoreAndCompare (juce::AudioPluginInstance& plugin,
                                      const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                      const juce::MemoryBlock& state, const juce::String& prefix,
                                      juce::StringArray& faults)
{
    constexpr float validatorTolerance = 0.1f;
    const auto before = hostValues (parameters);
    onMessageThread ([&] { plugin.setStateInformation (state.getData(), (int) state.getSize()); });
    const auto restored = hostValues (parameters);

    for (int i = 0; i < parameters.size(); ++i)
        if (std::abs (before[(size_t) i] - restored[(size_t) i]) > validatorTolerance)
            faults.add (prefix + "the host read " + parameters[i]->getName (64) + " as " + juce::String (before[(size_t) i])
                        + " with the state, which restores " + juce::String (restored[(size_t) i]));
    return restored;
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
    const auto parameters = checkedParameters (plugin);
    const auto expected = restoreAndCompare (plugin, parameters, saved, "seed " + juce::String (seed) + ", the state read: ", faults);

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

    // A program the host asks for after the restores wins, read at once with the state and
    // after a block and the message loop.
    const int numPrograms = plugin.getNumPrograms();
    const int next = (juce::jmax (0, programInForce (plugin)) + 1 + random.nextInt (numPrograms - 1)) % numPrograms;
    plugin.setCurrentProgram (next);
    juce::MemoryBlock changed;
    onMessageThread ([&] { plugin.getStateInformation (changed); });
    const auto changedXml = temolan::test::pluginStateXml (changed);
    if (changedXml == nullptr || changedXml->getIntAttribute ("index", -1) != next)
        faults.add ("seed " + juce::String (seed) + ": program " + juce::String (next) + " asked for after the restores is not in the state read next");
    restoreAndCompare (plugin, parameters, changed, "seed " + juce::String (seed) + ", program " + juce::String (next) + " asked for: ", faults);

    buffer.clear();
    plugin.processBlock (buffer, midi);
    onMessageThread ([] {});
    if (programInForce (plugin) != next)
        faults.add ("seed " + juce::String (seed) + ": program " + juce::String (next) + " is not in force after a block and the message loop");
}

/** Where a validator's earlier test asked for its values and its program change. */
enum class EarlierCalls
{
    onMessageThread,  // each one reaches the edit controller at once
    fromOwnThread     // JUCE's host holds them for its message thread
};

/** What a validator's earlier tests leave: settings away from any program and a program change
    to a program that is not in force, asked for last. */
void leaveEarlierChanges (juce::AudioPluginInstance& plugin, juce::int64 seed)
{
    juce::Random random (seed ^ 0x5a5a);
    const int numPrograms = plugin.getNumPrograms();
    const int other = (juce::jmax (0, programInForce (plugin)) + 1 + random.nextInt (numPrograms - 1)) % numPrograms;

    for (auto* p : checkedParameters (plugin))
        p->setValue (random.nextFloat());
    plugin.setCurrentProgram (other);
}

std::string caseName (const ::testing::TestParamInfo<std::tuple<juce::int64, EarlierCalls>>& info)
{
    return "seed" + std::to_string (std::get<0> (info.param))
           + (std::get<1> (info.param) == EarlierCalls::onMessageThread ? "_onMessageThread" : "_fromOwnThread");
}

class Vst3StateRoundTrip : public ::testing::TestWithParam<std::tuple<juce::int64, EarlierCalls>>
{
protected:
    temolan::test::TempFolder home;
};

TEST_P (Vst3StateRoundTrip, LastStateCallWinsOverAnEarlierProgramChange)
{
    const auto [seed, earlier] = GetParam();
    auto plugin = temolan::test::loadPreparedTemolanVst3 (44100.0, 512);
    ASSERT_NE (plugin, nullptr) << TEMOLAN_VST3_PATH;
    ASSERT_GT (plugin->getNumPrograms(), 1);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    if (earlier == EarlierCalls::onMessageThread)
    {
        leaveEarlierChanges (*plugin, seed);
        buffer.clear();
        plugin->processBlock (buffer, midi);
    }

    juce::StringArray faults;
    std::atomic<bool> finished { false };
    std::thread validator ([&]
    {
        if (earlier == EarlierCalls::fromOwnThread)
            leaveEarlierChanges (*plugin, seed);
        runRoundTrip (*plugin, seed, faults);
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
                          ::testing::Combine (::testing::Values (0x4b7e7c6, 1, 2, 3, 0x1234, 0xbeef, 77777, 0x7fffffff, 42, 9001),
                                              ::testing::Values (EarlierCalls::onMessageThread, EarlierCalls::fromOwnThread)),
                          caseName);
} // namespace
