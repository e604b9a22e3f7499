// Loads the built TEMOLAN.vst3 through JUCE's VST3 hosting, as a VST3 host would, and checks
// that a state saved by the CLAP plug-in restores in the VST3 plug-in and back.

#include "host/ClapHost.h"
#include "host/Vst3PluginLoading.h"
#include "support/TempFolder.h"
#include "support/XErrors.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
const juce::StringArray parameterNames { "Threshold", "Frequency", "Band Top", "Range", "Mode", "Listen", "Ratio",
                                         "Attack", "Release", "Hold", "Stereo", "Phase", "Output", "Bypass" };

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    return temolan::test::loadTemolanVst3 (sampleRate, blockSize);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

// The plug-in reports a new latency through restartComponent from its own message thread; the
// host hears of it on its message thread, so a host gives it a moment.
bool latencySettlesAt (juce::AudioPluginInstance& plugin, int expected)
{
    // Each pass runs the message loop for 5 ms and stops once the latency matches, so the wait
    // lasts about three seconds at most (600 × 5 ms).
    for (int attempt = 0; attempt < 600 && plugin.getLatencySamples() != expected; ++attempt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // The latency is checked again after the loop, so running out of attempts returns false rather
    // than the last loop test.
    return plugin.getLatencySamples() == expected;
}

// The time comes from the absolute frame firstFrame + i, so consecutive blocks join into one
// continuous signal with no jump at block edges.
void fillSignal (juce::AudioBuffer<float>& buffer, int firstFrame, double sampleRate)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (firstFrame + i) / sampleRate;
            // There are two sines: a low one of 220 Hz plus 30 Hz per channel (220 on channel 0,
            // 250 on channel 1) at 0.3, and 7 kHz at 0.2, so channels differ and both low and high
            // content is present.
            float x = (float) (0.3 * std::sin (2.0 * M_PI * (220.0 + 30.0 * c) * t) + 0.2 * std::sin (2.0 * M_PI * 7000.0 * t));
            // A 0.5 step is added on one frame in every 401, at frames 17, 418, 819 and so on,
            // which gives the plug-in short transients; the sum can reach 1.0.
            if ((firstFrame + i) % 401 == 17)
                x += 0.5f;
            buffer.setSample (c, i, x);
        }
}

// Runs blocks of a continuous signal and returns input and output, one vector per channel.
void run (juce::AudioPluginInstance& plugin, int channels, int blocks, int blockSize, double sampleRate,
          std::vector<std::vector<float>>& input, std::vector<std::vector<float>>& output,
          const std::function<void (int)>& beforeBlock = {})
{
    // Both result vectors are reset, so a caller that passes the same input twice gets it
    // overwritten with the same deterministic signal.
    input.assign ((size_t) channels, {});
    output.assign ((size_t) channels, {});
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // The callback runs before the block is filled and processed, so a change made for block b
        // takes effect from sample b × blockSize on.
        if (beforeBlock)
            beforeBlock (b);
        fillSignal (buffer, b * blockSize, sampleRate);
        for (int c = 0; c < channels; ++c)
            input[(size_t) c].insert (input[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < channels; ++c)
            output[(size_t) c].insert (output[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
    }
}

// This reverses hostStateFromComponentState: it parses JUCE's host XML and base64-decodes its
// IComponent child. A missing XML, a missing child or failed decoding all give an empty vector,
// which callers test for.
std::vector<uint8_t> componentStateOf (const juce::MemoryBlock& hostState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr)
        return {};
    auto* component = xml->getChildByName ("IComponent");
    juce::MemoryBlock bytes;
    if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
        return {};
    auto* data = static_cast<const uint8_t*> (bytes.getData());
    return { data, data + bytes.getSize() };
}

// Raw component bytes are wrapped as base64 in an IComponent child of a VST3PluginState element,
// the framing JUCE's VST3 host reads back in setStateInformation; no controller state is added.
juce::MemoryBlock hostStateFromComponentState (const std::vector<uint8_t>& bytes)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}
} // namespace

TEST (Vst3Host, FindsTheOnePluginWithItsIdentity)
{
    // findTemolanVst3 gives null unless the bundle yields exactly one description, so a bundle
    // holding several plug-ins fails here too.
    auto description = temolan::test::findTemolanVst3();
    ASSERT_NE (description, nullptr) << "no plug-in found in " << TEMOLAN_VST3_PATH;
    EXPECT_EQ (description->name, "TEMOLAN");
    EXPECT_EQ (description->manufacturerName, "BRINDLEMOSSCOVE");
    EXPECT_EQ (description->version, "1.1.0");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->category, "Fx|Dynamics");
    EXPECT_FALSE (description->isInstrument);
}

TEST (Vst3Host, SeesTheFourteenParametersInOrder)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names;
    for (auto* p : plugin->getParameters())
        if (p->getName (100) != "Program") // JUCE's VST3 client adds one for the program list
            names.add (p->getName (100));
    // StringArray equality compares count and order, so an extra, missing or moved parameter fails
    // this check.
    EXPECT_EQ (names, parameterNames);
    // The result is used without a null check, so this line relies on "Attack" being found.
    EXPECT_EQ (findParameter (*plugin, "Attack")->getLabel(), "ms");
}

TEST (Vst3Host, ReportsTheLatencyOfEachRate)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // The expected counts scale with the rate: doubling it from 48 kHz to 96 kHz doubles 72 to
    // 144.
    const std::pair<double, int> cases[] = { { 48000.0, 72 }, { 44100.0, 66 }, { 96000.0, 144 } };
    for (const auto& [rate, latency] : cases)
    {
        plugin->prepareToPlay (rate, 512);
        EXPECT_TRUE (latencySettlesAt (*plugin, latency)) << rate << " Hz: " << plugin->getLatencySamples();
        // Resources are released between rates so that each prepareToPlay starts from an
        // unprepared plug-in.
        plugin->releaseResources();
    }
}

// Parameterised by channel count; the instantiation below supplies 2 and 1.
class Vst3Channels : public ::testing::TestWithParam<int> {};

// The plug-in with matching mono or stereo buses; null when it is missing or refuses them.
std::unique_ptr<juce::AudioPluginInstance> loadPluginWithChannels (int channels)
{
    auto plugin = loadPlugin();
    if (plugin == nullptr)
        return {};

    // The same set is used for the one input bus and the one output bus, so input and output
    // channel counts always match.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // A false return means the plug-in refused the layout; the null returned then fails the
    // caller's ASSERT_NE.
    if (! plugin->setBusesLayout (layout))
        return {};
    return plugin;
}

TEST_P (Vst3Channels, BypassedAudioIsTheInputDelayedByTheLatency)
{
    const int channels = GetParam();
    auto plugin = loadPluginWithChannels (channels);
    ASSERT_NE (plugin, nullptr);

    // Bypass is switched on before prepareToPlay; a normalised 1.0 is its on position.
    findParameter (*plugin, "Bypass")->setValue (1.0f);
    plugin->prepareToPlay (48000.0, 512);
    // This is an ASSERT because the comparison below uses an offset of exactly 72 samples.
    ASSERT_TRUE (latencySettlesAt (*plugin, 72)) << plugin->getLatencySamples();

    std::vector<std::vector<float>> input, output;
    // Eight blocks of 512 give 4096 samples. Comparing from sample 2048 keeps i − 72 inside the
    // input and leaves four blocks for the switch's ramp. The equality is exact, bit for bit.
    run (*plugin, channels, 8, 512, 48000.0, input, output);

    // The switch may reach the plug-in with the first block: judge after its ramp.
    for (int c = 0; c < channels; ++c)
        for (size_t i = 2048; i < output[(size_t) c].size(); ++i)
            ASSERT_EQ (output[(size_t) c][i], input[(size_t) c][i - 72]) << "channel " << c << " sample " << i;

    plugin->releaseResources();
}

TEST_P (Vst3Channels, AutomationReachesTheSound)
{
    const int channels = GetParam();
    std::vector<std::vector<float>> input, automated, untouched;

    // Each pass uses a fresh instance fed the same signal, so any difference between the two
    // outputs comes from the automated change alone.
    for (bool automate : { true, false })
    {
        auto plugin = loadPluginWithChannels (channels);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 512);

        auto* output = findParameter (*plugin, "Output");
        ASSERT_NE (output, nullptr);
        // Output is set to −12 just before block 3 is filled, so samples 0 to 1535 are produced
        // before the change.
        run (*plugin, channels, 6, 512, 48000.0, input, automate ? automated : untouched,
             [&] (int block) { if (automate && block == 3) output->setValue (output->getValueForText ("-12")); });

        if (automate)
            EXPECT_EQ (output->getText (output->getValue(), 100), "-12.0");
        plugin->releaseResources();
    }

    // Identical until the change, quieter after it.
    for (int c = 0; c < channels; ++c)
    {
        // The first three blocks (3 × 512 = 1536 samples) precede the change and must match
        // exactly.
        for (size_t i = 0; i < 3 * 512; ++i)
            ASSERT_EQ (automated[(size_t) c][i], untouched[(size_t) c][i]) << i;
        double automatedEnergy = 0.0, untouchedEnergy = 0.0;
        // Energy is measured over block 5 only (samples 2560 to 3071), giving the change two
        // blocks to settle.
        for (size_t i = 5 * 512; i < 6 * 512; ++i)
        {
            automatedEnergy += automated[(size_t) c][i] * automated[(size_t) c][i];
            untouchedEnergy += untouched[(size_t) c][i] * untouched[(size_t) c][i];
        }
        // A −12 dB gain scales energy by 10^(−12/10) ≈ 0.0631, the same as amplitude 10^(−12/20)
        // squared; the tolerance is an absolute 0.01.
        EXPECT_NEAR (automatedEnergy / untouchedEnergy, std::pow (10.0, -12.0 / 10.0), 0.01);
    }
}

// Stereo runs first; the name generator turns the parameters 2 and 1 into the readable suffixes
// Stereo and Mono.
INSTANTIATE_TEST_SUITE_P (StereoAndMono, Vst3Channels, ::testing::Values (2, 1),
                          [] (const auto& info) { return std::string (info.param == 2 ? "Stereo" : "Mono"); });

TEST (Vst3Host, ValueTextsAndParsingAreTheProcessorsOwn)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    struct Case { const char* name; const char* typed; const char* shown; };
    // The text shown can differ from the text typed: "25k" for Band Top shows 20000, and "1k" for
    // Frequency shows 2000. Parsing accepts a k suffix, a unit and surrounding spaces, as " 3.5
    // kHz " showing 3500 does.
    const Case cases[] = {
        { "Band Top", "7k", "7000" }, { "Band Top", "25k", "20000" }, { "Frequency", "1k", "2000" },
        { "Frequency", " 3.5 kHz ", "3500" }, { "Threshold", "-20", "-20.0" }, { "Attack", "0.5", "0.50" },
        { "Ratio", "4", "4.0" }, { "Mode", "Wide", "Wide" }, { "Listen", "Removed", "Removed" },
    };
    for (const auto& c : cases)
    {
        auto* p = findParameter (*plugin, c.name);
        ASSERT_NE (p, nullptr) << c.name;
        EXPECT_EQ (p->getText (p->getValueForText (c.typed), 100), c.shown) << c.name << " " << c.typed;
    }

    auto* threshold = findParameter (*plugin, "Threshold");
    // −12.0 is the default, and the hostile-state test below relies on it.
    EXPECT_EQ (threshold->getText (threshold->getDefaultValue(), 100), "-12.0");
}

TEST (Vst3Host, StateTravelsFromClapToVst3AndBack)
{
    // One module is loaded and shared by both CLAP instances, the first in the block below and the
    // second near the end.
    temolan::testhost::ClapModule module (TEMOLAN_CLAP_PATH);
    ASSERT_TRUE (module.isLoaded()) << module.getError();

    std::vector<uint8_t> clapState;
    std::vector<double> clapValues;
    {
        temolan::testhost::ClapInstance clap (module);
        ASSERT_TRUE (clap.isValid());
        // The events carry plain values at time 0. The table further down expects Mode 1.0 to show
        // as Wide and Stereo 2.0 as Side in the VST3.
        clap.flush ({ { 0, clap.parameterId ("Band Top"), 7000.0 }, { 0, clap.parameterId ("Threshold"), -21.5 },
                      { 0, clap.parameterId ("Mode"), 1.0 },        { 0, clap.parameterId ("Stereo"), 2.0 },
                      { 0, clap.parameterId ("Hold"), 12.5 },       { 0, clap.parameterId ("Output"), -3.0 } });
        // Values are recorded in the CLAP's own parameter order, and the comparison at the end
        // relies on the same order and count.
        ASSERT_TRUE (clap.saveState (clapState));
        for (const auto& info : clap.parameterInfos())
            clapValues.push_back (clap.parameterValue (info.id));
    }

    auto vst3 = loadPlugin();
    ASSERT_NE (vst3, nullptr);
    const auto hostState = hostStateFromComponentState (clapState);
    // The CLAP's raw bytes become the IComponent payload, so the VST3 reads them as its own
    // component state.
    vst3->setStateInformation (hostState.getData(), (int) hostState.getSize());

    const std::pair<const char*, const char*> shown[] = { { "Band Top", "7000" }, { "Threshold", "-21.5" }, { "Mode", "Wide" },
                                                         { "Stereo", "Side" },    { "Hold", "12.5" },       { "Output", "-3.0" },
                                                         { "Ratio", "4.0" } };
    for (const auto& [name, text] : shown)
    {
        auto* p = findParameter (*vst3, name);
        ASSERT_NE (p, nullptr) << name;
        EXPECT_EQ (p->getText (p->getValue(), 100), text) << name;
    }

    // Both plug-ins keep the processor's own bytes: the VST3 component state starts with
    // exactly what the CLAP saved for the same settings.
    juce::MemoryBlock unchangedState;
    vst3->getStateInformation (unchangedState);
    const auto unchangedComponentState = componentStateOf (unchangedState);
    ASSERT_GE (unchangedComponentState.size(), clapState.size());
    // Only a prefix is compared, since the VST3 component state may be longer than the CLAP state
    // (the ASSERT above allows that).
    EXPECT_TRUE (std::equal (clapState.begin(), clapState.end(), unchangedComponentState.begin()));

    // Change one value in the VST3, then take its state back to a fresh CLAP instance.
    auto* range = findParameter (*vst3, "Range");
    // Range is changed through the VST3 parameter, so the state read next must carry it as 9.5.
    range->setValue (range->getValueForText ("9.5"));
    juce::MemoryBlock vst3State;
    vst3->getStateInformation (vst3State);
    const auto componentState = componentStateOf (vst3State);
    ASSERT_FALSE (componentState.empty());

    temolan::testhost::ClapInstance clap (module);
    ASSERT_TRUE (clap.isValid());
    ASSERT_TRUE (clap.loadState (componentState, 4096));
    const auto infos = clap.parameterInfos();
    ASSERT_EQ (infos.size(), clapValues.size());
    for (size_t i = 0; i < infos.size(); ++i)
    {
        // Only Range should differ from the values recorded before; the 1e-4 tolerance covers the
        // round trip through normalised values.
        const double expected = std::string (infos[i].name) == "Range" ? 9.5 : clapValues[i];
        EXPECT_NEAR (clap.parameterValue (infos[i].id), expected, 1.0e-4) << infos[i].name;
    }
}

TEST (Vst3Host, HostileComponentStatesAreRefusedOrReadWithoutHanging)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    // Threshold shows whether a restore took effect: it is set away from its default before each
    // file.
    auto* threshold = findParameter (*plugin, "Threshold");
    ASSERT_NE (threshold, nullptr);

    // A missing fixture records a failure but still restores the empty state that results.
    const auto restoreFile = [&] (const char* name)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (juce::File (TEMOLAN_UNTRUSTED_FIXTURES).getChildFile (name).loadFileAsData (bytes)) << name;
        const auto* data = static_cast<const uint8_t*> (bytes.getData());
        const auto hostState = hostStateFromComponentState ({ data, data + bytes.getSize() });
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
    };

    // For these two files Threshold must still read −30.0 afterwards, meaning the whole state was
    // refused and nothing was half applied.
    for (const char* name : { "state-cut-entity.bin", "state-cut-utf8.bin" })
    {
        threshold->setValue (threshold->getValueForText ("-30"));
        restoreFile (name);
        EXPECT_EQ (threshold->getText (threshold->getValue(), 100), "-30.0") << name;
    }

    // This file is expected to be read: Threshold returns to its −12.0 default, away from the −30
    // left by the loop above.
    restoreFile ("state-processing-instruction.bin");
    EXPECT_EQ (threshold->getText (threshold->getValue(), 100), "-12.0");
}

TEST (Vst3Host, UnloadsCleanlyWhileOthersLive)
{
    // Two instances at different rates are alive at once, so the first is destroyed while the
    // second still uses the same bundle.
    auto first = loadPlugin();
    auto second = loadPlugin (44100.0, 64);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    first->prepareToPlay (48000.0, 256);
    // The first instance is destroyed while still prepared, without releaseResources.
    first.reset();

    second->prepareToPlay (44100.0, 64);
    std::vector<std::vector<float>> input, output;
    // Four stereo blocks of 64 frames; every output sample must be finite, which catches NaN or
    // infinity left by the other instance's teardown.
    run (*second, 2, 4, 64, 44100.0, input, output);
    for (const auto& channel : output)
        for (float x : channel)
            ASSERT_TRUE (std::isfinite (x));
    second->releaseResources();
}

// The editor opens at its designed size, and a host's resize requests go through the
// plug-in's size rules: the window keeps the canvas aspect within its limits.
TEST (Vst3Host, EditorKeepsItsSizeRulesInAHost)
{
    temolan::test::TempFolder home;
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // The editor is owned by this unique_ptr and destroyed only after its removal from the desktop
    // below.
    std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    // The default size 1296 × 810 has the 1.6 aspect checked after each request.
    EXPECT_EQ (window->getWidth(), 1296);
    EXPECT_EQ (window->getHeight(), 810);

    // Resize requests are checked against the plug-in only once the window is on screen.
    temolan::test::ignoreXErrors();
    window->addToDesktop (0);
    window->setVisible (true);
    // 200 ms of message loop lets the window reach the screen before any resize is asked for.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    struct Request { int width, height, grantedWidth, grantedHeight; };
    // The expected grants are: 1440 × 900 kept, 600 × 600 raised to 1008 × 630, 4000 × 2500 capped
    // at 2880 × 1800, and a return to the default. Every grant has a 1.6 aspect.
    const Request requests[] = {
        { 1440, 900, 1440, 900 },
        { 600, 600, 1008, 630 },
        { 4000, 2500, 2880, 1800 },
        { 1296, 810, 1296, 810 },
    };
    // A granted size larger than the screen is then fitted to the screen on the editor's next
    // tick: a window never outgrows the display it is on.
    const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds())->userArea;
    for (const auto& r : requests)
    {
        window->setSize (r.width, r.height);
        // 150 ms lets the request pass through the plug-in's size rules before the window size is
        // read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        // The exact size is compared only when the grant fits this screen; otherwise the
        // fit-to-screen tick changes it.
        if (r.grantedWidth <= screen.getWidth() && r.grantedHeight <= screen.getHeight())
        {
            EXPECT_EQ (window->getWidth(), r.grantedWidth) << r.width << " x " << r.height;
            EXPECT_EQ (window->getHeight(), r.grantedHeight) << r.width << " x " << r.height;
        }
        else
        {
            // A loaded machine may run the tick late: wait for it, two seconds at most.
            for (int wait = 0; wait < 40 && (window->getWidth() > screen.getWidth() || window->getHeight() > screen.getHeight()); ++wait)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            EXPECT_LE (window->getWidth(), screen.getWidth()) << r.width << " x " << r.height;
            EXPECT_LE (window->getHeight(), screen.getHeight()) << r.width << " x " << r.height;
            EXPECT_GT (window->getWidth(), 1296) << "the largest size that fits, not the default";
        }
        // The aspect is checked for every request, including those shrunk to the screen.
        EXPECT_NEAR ((double) window->getWidth() / window->getHeight(), 1.6, 0.005);
    }

    // JUCE's X embedding posts calls that hold a raw pointer to the host window: let them
    // run while it lives, and post none after it is gone.
    window->removeFromDesktop();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    window.reset();
}

// InitGoogleTest runs first so gtest removes its own flags. The JUCE initialiser keeps the message
// manager alive for every test, which the message-loop waits rely on.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
