// Loads the built TEMOLAN.clap the way a CLAP host does and checks what a host sees.

#include "host/ClapHost.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

using temolan::testhost::ClapInstance;
using temolan::testhost::builtModule;
using temolan::testhost::ParameterChange;

namespace
{
using Channels = std::vector<std::vector<float>>;

// A voice-like test signal: a low tone, a high tone and a few clicks, different per channel.
Channels makeSignal (int channels, int frames, double sampleRate, int firstFrame = 0)
{
    // Each channel starts as `frames` zeros; the loop below then overwrites every sample.
    Channels signal ((size_t) channels, std::vector<float> ((size_t) frames));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            // Time counts from the absolute frame `firstFrame + i`, so blocks made with firstFrame
            // = block * frames join into one continuous signal with no jump at block edges.
            const double t = (firstFrame + i) / sampleRate;
            // The low tone moves by 30 Hz per channel (220 Hz on channel 0, 250 Hz on channel 1),
            // so swapped channels would show in the output; the 7000 Hz tone is the same on every
            // channel.
            float x = (float) (0.3 * std::sin (2.0 * M_PI * (220.0 + 30.0 * c) * t)
                               + 0.2 * std::sin (2.0 * M_PI * 7000.0 * t));
            // A click lands wherever the absolute frame leaves remainder 17 when divided by 401:
            // frames 17, 418, 819 and so on. Because it uses the absolute frame, the clicks also
            // keep their spacing across blocks.
            if ((firstFrame + i) % 401 == 17)
                x += 0.5f;
            signal[(size_t) c][(size_t) i] = x;
        }
    return signal;
}

// Concatenates each channel of `block` onto the matching channel of `all`. An empty `all` takes
// its channel count from the first block appended to it.
void append (Channels& all, const Channels& block)
{
    if (all.empty())
        all.resize (block.size());
    for (size_t c = 0; c < block.size(); ++c)
        all[c].insert (all[c].end(), block[c].begin(), block[c].end());
}

// A host that answers every extension query with null and ignores restart, process and callback
// requests. Because it is static, the returned pointer stays valid for as long as any plug-in
// created with it.
const clap_host_t* bareHost()
{
    // Fields follow clap_host_t's order: version, host_data, name, vendor, url, version string,
    // get_extension, then request_restart, request_process and request_callback.
    static const clap_host_t host {
        CLAP_VERSION, nullptr, "bare host", "", "", "1",
        [] (const clap_host_t*, const char*) -> const void* { return nullptr; },
        [] (const clap_host_t*) {}, [] (const clap_host_t*) {}, [] (const clap_host_t*) {}
    };
    return &host;
}

// A plug-in brought to the active stage in the order a host uses: construct, flush any changes on
// the main thread, then activate. Changes passed as beforeActivation are therefore already applied
// when the first block runs.
struct ActiveInstance
{
    ActiveInstance (double sampleRate, uint32_t maxFrames, const std::vector<ParameterChange>& beforeActivation = {})
        : instance (builtModule())
    {
        // An invalid instance is left inactive, so a caller's isActive assertion fails instead of
        // flush running on a missing plug-in.
        if (! instance.isValid())
            return;
        // activate's result is not checked here; each test asserts isActive itself.
        instance.flush (beforeActivation);
        instance.activate (sampleRate, maxFrames);
    }

    clap_id id (const char* name) const { return instance.parameterId (name); }

    ClapInstance instance;
};
} // namespace

TEST (ClapEntry, ModuleLoadsAndDescribesTheOnePlugin)
{
    auto& module = builtModule();
    ASSERT_TRUE (module.isLoaded()) << module.getError();

    // The entry must report CLAP version 1.2.7 exactly.
    EXPECT_EQ (module.entry->clap_version.major, 1u);
    EXPECT_EQ (module.entry->clap_version.minor, 2u);
    EXPECT_EQ (module.entry->clap_version.revision, 7u);
    // An unknown factory id must give null, not some other factory.
    EXPECT_EQ (module.entry->get_factory ("clap.no-such-factory"), nullptr);

    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);
    // Index 1 is one past the single plug-in, so it must give null.
    EXPECT_EQ (module.factory->get_plugin_descriptor (module.factory, 1), nullptr);
    const auto* d = module.factory->get_plugin_descriptor (module.factory, 0);
    ASSERT_NE (d, nullptr);

    EXPECT_EQ (d->clap_version.major, 1u);
    EXPECT_EQ (d->clap_version.minor, 2u);
    EXPECT_EQ (d->clap_version.revision, 7u);
    EXPECT_STREQ (d->id, "com.brindlemosscove.temolan");
    EXPECT_STREQ (d->name, "TEMOLAN");
    EXPECT_STREQ (d->description, "De-esser for voice: sibilance found by its band, turned down ahead of time");
    EXPECT_STREQ (d->vendor, "BRINDLEMOSSCOVE");
    EXPECT_STREQ (d->version, "1.1.0");

    std::vector<std::string> features;
    // features is a null-terminated array of strings. The null check on `d->features` also covers
    // a descriptor that gives no array at all.
    for (auto** f = d->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "de-esser", "stereo", "mono" }));

    // The three links all lead to the vendor's site over a secure connection.
    for (const char* link : { d->url, d->manual_url, d->support_url })
    {
        ASSERT_NE (link, nullptr);
        // rfind starting at position 0 matches only at the start of the string, so this is a
        // prefix test.
        EXPECT_EQ (std::string (link).rfind ("https://", 0), 0u) << link;
        EXPECT_GT (std::strlen (link), std::strlen ("https://x"));
    }
}

TEST (ClapEntry, RefusesAnUnknownPluginId)
{
    auto& module = builtModule();
    ASSERT_TRUE (module.isLoaded()) << module.getError();
    // The factory must refuse an id it does not describe, which leaves plugin null.
    ClapInstance unknown (module, "com.brindlemosscove.other");
    EXPECT_EQ (unknown.plugin, nullptr);
}

//==============================================================================
struct RateCase
{
    // The rate passed to activate.
    double sampleRate;
    // The latency in samples the plug-in must report at that rate.
    uint32_t latency;
};

// gtest uses this to print a case, and NamedAfterPrintTo uses it to name the instantiated tests.
void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz";
}

class ClapActivation : public ::testing::TestWithParam<RateCase> {};

TEST_P (ClapActivation, ReportsLatencyPortsAndParameters)
{
    ActiveInstance a (GetParam().sampleRate, 512);
    auto& plugin = a.instance;
    ASSERT_TRUE (plugin.isValid());
    ASSERT_TRUE (plugin.isActive());

    EXPECT_EQ (plugin.latency(), GetParam().latency);
    // One activation must report one latency change, no more.
    EXPECT_EQ (plugin.latencyChanges, 1);

    for (bool isInput : { true, false })
    {
        // The input and output sides are checked the same way: one stereo main port each, with
        // index 1 out of range.
        ASSERT_EQ (plugin.audioPortCount (isInput), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (plugin.audioPortInfo (isInput, 0, info));
        EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_FALSE (plugin.audioPortInfo (isInput, 1, info));
    }

    const auto infos = plugin.parameterInfos();
    // The names below are checked in order, so the parameter order is part of what a host sees.
    ASSERT_EQ (infos.size(), 14u);
    const std::vector<std::string> expectedNames { "Threshold", "Frequency", "Band Top", "Range", "Mode", "Listen", "Ratio",
                                                   "Attack", "Release", "Hold", "Stereo", "Phase", "Output", "Bypass" };
    std::set<clap_id> ids;
    for (size_t i = 0; i < infos.size(); ++i)
    {
        EXPECT_EQ (infos[i].name, expectedNames[i]);
        EXPECT_TRUE (infos[i].flags & CLAP_PARAM_IS_AUTOMATABLE) << infos[i].name;
        ids.insert (infos[i].id);
    }
    // A set of 14 ids means no two parameters share an id.
    EXPECT_EQ (ids.size(), 14u);
    EXPECT_EQ (ids.count (CLAP_INVALID_ID), 0u);

    // Real units, not normalised positions.
    EXPECT_EQ (infos[1].min_value, 2000.0);
    EXPECT_EQ (infos[1].max_value, 12000.0);
    EXPECT_EQ (infos[1].default_value, 3000.0);
    EXPECT_EQ (infos[0].default_value, -12.0);
    // Mode is stepped from 0 to 1, and Listen runs from 0 to 2.
    EXPECT_EQ (infos[4].max_value, 1.0);
    EXPECT_TRUE (infos[4].flags & CLAP_PARAM_IS_STEPPED);
    EXPECT_EQ (infos[5].max_value, 2.0);
    // Only the last parameter, Bypass, carries the bypass flag.
    EXPECT_TRUE (infos[13].flags & CLAP_PARAM_IS_BYPASS);
    EXPECT_FALSE (infos[0].flags & CLAP_PARAM_IS_BYPASS);
}

INSTANTIATE_TEST_SUITE_P (Rates, ClapActivation,
                          ::testing::Values (RateCase { 44100.0, 66 }, RateCase { 48000.0, 72 }),
                          temolan::test::NamedAfterPrintTo());

//==============================================================================
class ClapChannels : public ::testing::TestWithParam<int> {};

TEST_P (ClapChannels, BypassedAudioIsTheInputDelayedByTheLatency)
{
    const int channels = GetParam();
    // A separate instance used only to look up the Bypass id, since the change list has to exist
    // before ActiveInstance is constructed.
    ClapInstance probe (builtModule());
    ASSERT_TRUE (probe.isValid());
    // Bypass is set by the main-thread flush before activation, so even the first block is
    // bypassed.
    ActiveInstance a (48000.0, 256, { { 0, probe.parameterId ("Bypass"), 1.0 } });
    ASSERT_TRUE (a.instance.isActive());
    const int latency = (int) a.instance.latency();
    ASSERT_EQ (latency, 72);

    Channels input, output;
    // Four blocks of 256 give 1024 frames, so the delayed signal runs well past the 72-sample
    // latency.
    for (int block = 0; block < 4; ++block)
    {
        const auto in = makeSignal (channels, 256, 48000.0, block * 256);
        // process fills as many output channels as `out` has, so it is sized to the channel count
        // under test.
        Channels out ((size_t) channels);
        ASSERT_EQ (a.instance.process (in, out), CLAP_PROCESS_CONTINUE);
        append (input, in);
        append (output, out);
    }

    for (int c = 0; c < channels; ++c)
        for (size_t i = 0; i < output[(size_t) c].size(); ++i)
        {
            // The first 72 output samples must be zero, and every later sample i must equal input
            // sample i - 72; for example, output 100 equals input 28. The comparison is exact, so
            // bypass may not change a single value.
            const float expected = (int) i < latency ? 0.0f : input[(size_t) c][i - (size_t) latency];
            ASSERT_EQ (output[(size_t) c][i], expected) << "channel " << c << " sample " << i;
        }
}

// A value change at sample t of a block sounds exactly as if the host had cut the block at t.
TEST_P (ClapChannels, ParameterEventTakesEffectAtItsSampleOffset)
{
    const int channels = GetParam();
    const uint32_t blockSize = 512;

    // The offsets cover the first sample, the second, one in the middle and the last sample of the
    // block.
    for (uint32_t offset : { 0u, 1u, 200u, 511u })
    {
        SCOPED_TRACE ("offset " + std::to_string (offset));
        // Three fresh instances per offset, so no filter or parameter state carries over from an
        // earlier offset.
        ActiveInstance whole (48000.0, blockSize), split (48000.0, blockSize), untouched (48000.0, blockSize);
        const auto output = whole.id ("Output");
        const auto threshold = whole.id ("Threshold");
        ASSERT_NE (output, CLAP_INVALID_ID);

        // The first and second blocks form one continuous 1024-frame signal.
        const auto first = makeSignal (channels, (int) blockSize, 48000.0);
        const auto second = makeSignal (channels, (int) blockSize, 48000.0, (int) blockSize);
        Channels wholeOut, splitOut, untouchedOut, out ((size_t) channels);

        // Both changes are stamped at the same offset inside a single 512-frame block.
        whole.instance.process (first, out, { { offset, output, -12.0 }, { offset, threshold, -25.0 } });
        append (wholeOut, out);

        // At offset 0 there is no head to split off, so `split` runs the whole block with the
        // changes at frame 0.
        if (offset > 0)
        {
            Channels head ((size_t) channels), tail ((size_t) channels);
            for (int c = 0; c < channels; ++c)
            {
                // The head takes `offset` frames and the tail the rest; at offset 200 that is 200
                // and 312 frames.
                head[(size_t) c].assign (first[(size_t) c].begin(), first[(size_t) c].begin() + offset);
                tail[(size_t) c].assign (first[(size_t) c].begin() + offset, first[(size_t) c].end());
            }
            split.instance.process (head, out);
            append (splitOut, out);
            // Frame 0 of the tail is frame `offset` of the whole block, which is where `whole` saw
            // the same changes.
            split.instance.process (tail, out, { { 0, output, -12.0 }, { 0, threshold, -25.0 } });
            append (splitOut, out);
        }
        else
        {
            split.instance.process (first, out, { { 0, output, -12.0 }, { 0, threshold, -25.0 } });
            append (splitOut, out);
        }

        untouched.instance.process (first, out);
        append (untouchedOut, out);

        // All three get the same second block with no changes, so the comparison also covers what
        // the change does after the block it arrived in.
        for (auto* instance : { &whole.instance, &split.instance, &untouched.instance })
        {
            instance->process (second, out);
            // Appends to the output collection that belongs to this instance.
            append (instance == &whole.instance ? wholeOut : instance == &split.instance ? splitOut : untouchedOut, out);
        }

        // Cutting the block at the offset must give the same samples, bit for bit, as an event at
        // that offset.
        EXPECT_EQ (wholeOut, splitOut);

        bool differsAfter = false;
        for (int c = 0; c < channels; ++c)
        {
            // Before the offset, the changed instance must still sound exactly like the untouched
            // one.
            for (uint32_t i = 0; i < offset; ++i)
                ASSERT_EQ (wholeOut[(size_t) c][i], untouchedOut[(size_t) c][i]) << "changed before its time at " << i;
            for (size_t i = offset; i < wholeOut[(size_t) c].size(); ++i)
                differsAfter = differsAfter || wholeOut[(size_t) c][i] != untouchedOut[(size_t) c][i];
        }
        // At least one sample from the offset on must differ; otherwise the change was not heard
        // at all. At offset 511 only one sample of the first block and the whole second block
        // remain to show it.
        EXPECT_TRUE (differsAfter);

        // The main thread already reads the values set by events during process.
        EXPECT_DOUBLE_EQ (whole.instance.parameterValue (output), -12.0);
        EXPECT_DOUBLE_EQ (whole.instance.parameterValue (threshold), -25.0);
        // Applying a change in process made the plug-in ask for a main-thread callback. Running
        // that callback must not undo the value.
        EXPECT_GT (whole.instance.callbackRequests, 0);
        whole.instance.runMainThreadCallbacks();
        EXPECT_DOUBLE_EQ (whole.instance.parameterValue (output), -12.0);
    }
}

// Names the two instantiations Stereo and Mono instead of 2 and 1.
INSTANTIATE_TEST_SUITE_P (StereoAndMono, ClapChannels, ::testing::Values (2, 1),
                          [] (const auto& info) { return std::string (info.param == 2 ? "Stereo" : "Mono"); });

TEST (ClapProcess, HostileInputAndValuesStayHarmless)
{
    // The plug-in is promised at most 64 frames per block.
    ActiveInstance a (48000.0, 64);
    auto& plugin = a.instance;
    ASSERT_TRUE (plugin.isActive());
    const auto threshold = a.id ("Threshold");
    const auto ratio = a.id ("Ratio");

    // Out of range snaps into the range; not-a-number is ignored.
    Channels out (2);
    auto in = makeSignal (2, 64, 48000.0);
    // One NaN and one infinite input sample, on different channels.
    in[0][3] = std::numeric_limits<float>::quiet_NaN();
    in[1][9] = std::numeric_limits<float>::infinity();
    // The threshold is far above its range, the ratio value at frame 5 is NaN, and the ratio event
    // at frame 99 lies past the 64-frame block.
    EXPECT_EQ (plugin.process (in, out, { { 0, threshold, 1.0e9 }, { 5, ratio, std::nan ("") }, { 99, ratio, 8.0 } }),
               CLAP_PROCESS_CONTINUE);
    // 1e9 is clamped to the threshold's top, 0.
    EXPECT_DOUBLE_EQ (plugin.parameterValue (threshold), 0.0);
    EXPECT_NEAR (plugin.parameterValue (ratio), 8.0, 1.0e-6); // stamped past the block: kept for the next

    // A block longer than promised, an empty one, and no output events list at all.
    const auto longBlock = makeSignal (2, 300, 48000.0);
    // 300 frames is more than the 64 promised at activation.
    EXPECT_EQ (plugin.process (longBlock, out), CLAP_PROCESS_CONTINUE);
    // Two channels with zero frames make an empty block.
    EXPECT_EQ (plugin.process (Channels (2), out), CLAP_PROCESS_CONTINUE);

    // Checks whatever the last process call left in `out`.
    for (const auto& channel : out)
        for (float x : channel)
            ASSERT_TRUE (std::isfinite (x));

    Channels noInput;
    // No input channels at all, with 64 frames of stereo output offered.
    Channels silentOut (2, std::vector<float> (64));
    EXPECT_EQ (plugin.process (noInput, silentOut), CLAP_PROCESS_CONTINUE);
}

TEST (ClapProcess, ProcessBeforeActivationIsAnError)
{
    ClapInstance plugin (builtModule());
    ASSERT_TRUE (plugin.isValid());
    Channels out (2);
    // Before activate, process must give CLAP_PROCESS_ERROR instead of running.
    EXPECT_EQ (plugin.process (makeSignal (2, 32, 48000.0), out), CLAP_PROCESS_ERROR);
}

//==============================================================================
TEST (ClapParameters, ValueTextsAreTheProcessorsOwn)
{
    ClapInstance plugin (builtModule());
    ASSERT_TRUE (plugin.isValid());

    struct Case { const char* name; double value; const char* text; };
    // Each text must be exactly what the plug-in's own formatting gives for that value.
    const Case cases[] = {
        { "Threshold", -12.0, "-12.0" }, { "Band Top", 7000.0, "7000" }, { "Frequency", 3000.0, "3000" },
        { "Attack", 0.5, "0.50" },       { "Release", 50.0, "50" },      { "Ratio", 4.0, "4.0" },
        { "Mode", 1.0, "Wide" },         { "Listen", 2.0, "Removed" },   { "Stereo", 1.0, "Mid" },
        { "Phase", 0.0, "Auto" },        { "Output", 6.0, "6.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (plugin.valueToText (plugin.parameterId (c.name), c.value), c.text) << c.name;

    // A 4-byte buffer holds three characters plus the terminator. "12000" does not fit, yet the
    // call must still succeed with a cut text of length 3.
    char small[4];
    EXPECT_TRUE (plugin.params->value_to_text (plugin.plugin, plugin.parameterId ("Frequency"), 12000.0, small, sizeof (small)));
    EXPECT_EQ (std::strlen (small), 3u);
    // NaN gives no text, and an unknown id fails as well.
    EXPECT_FALSE (plugin.params->value_to_text (plugin.plugin, plugin.parameterId ("Frequency"), std::nan (""), small, sizeof (small)));
    EXPECT_FALSE (plugin.params->value_to_text (plugin.plugin, CLAP_INVALID_ID, 1.0, small, sizeof (small)));
}

TEST (ClapParameters, TextParsingUsesTheProcessorsParsers)
{
    ClapInstance plugin (builtModule());
    ASSERT_TRUE (plugin.isValid());

    struct Case { const char* name; const char* text; double value; };
    // "25k" clamps to Band Top's 20000, and "1k" clamps to Frequency's lowest value, 2000.
    // Unreadable "abc" also gives 2000, and "-99" clamps Threshold to -30. Spaces and Hz/kHz units
    // are accepted.
    const Case cases[] = {
        { "Band Top", "7k", 7000.0 },     { "Band Top", "25k", 20000.0 },  { "Frequency", "1k", 2000.0 },
        { "Frequency", " 3.5 kHz ", 3500.0 }, { "Frequency", "4500 Hz", 4500.0 }, { "Frequency", "abc", 2000.0 },
        { "Threshold", "-20", -20.0 },    { "Threshold", "-99", -30.0 },   { "Mode", "Wide", 1.0 },
        { "Listen", "Band", 1.0 },
    };
    for (const auto& c : cases)
    {
        // The value starts at -1, which no case expects, so a call that leaves it untouched fails
        // the check.
        double value = -1.0;
        ASSERT_TRUE (plugin.textToValue (plugin.parameterId (c.name), c.text, value)) << c.name << " " << c.text;
        EXPECT_NEAR (value, c.value, 1.0e-3) << c.name << " " << c.text;
    }

    double value = 0.0;
    // A null text pointer must be refused, not dereferenced.
    EXPECT_FALSE (plugin.params->text_to_value (plugin.plugin, plugin.parameterId ("Ratio"), nullptr, &value));
    EXPECT_FALSE (plugin.textToValue (CLAP_INVALID_ID, "1", value));
}

TEST (ClapParameters, MainThreadFlushSetsValuesWithoutEchoingThem)
{
    ClapInstance plugin (builtModule());
    ASSERT_TRUE (plugin.isValid());
    const auto bandTop = plugin.parameterId ("Band Top");
    const auto mode = plugin.parameterId ("Mode");

    // The flush happens on an instance that was never activated, the way a host sets values while
    // stopped.
    plugin.flush ({ { 0, bandTop, 7000.0 }, { 0, mode, 1.0 } });
    EXPECT_DOUBLE_EQ (plugin.parameterValue (bandTop), 7000.0);
    EXPECT_DOUBLE_EQ (plugin.parameterValue (mode), 1.0);

    // An empty flush still collects the plug-in's output events. It must send nothing back for
    // changes the host made itself.
    plugin.flush();
    EXPECT_TRUE (plugin.received.empty()) << "the host's own change came back to it";
}

//==============================================================================
TEST (ClapState, SavedStateRestoresInAFreshInstance)
{
    std::vector<uint8_t> saved;
    std::vector<double> values;
    {
        ClapInstance source (builtModule());
        ASSERT_TRUE (source.isValid());
        // Values for four parameters set before saving, so the state differs from the defaults.
        source.flush ({ { 0, source.parameterId ("Band Top"), 7000.0 },
                        { 0, source.parameterId ("Threshold"), -21.5 },
                        { 0, source.parameterId ("Stereo"), 2.0 },
                        { 0, source.parameterId ("Bypass"), 1.0 } });
        ASSERT_TRUE (source.saveState (saved));
        // The state must be longer than 9 bytes and start with the 4-byte tag "VC2!".
        ASSERT_GT (saved.size(), 9u);
        EXPECT_EQ (std::memcmp (saved.data(), "VC2!", 4), 0);
        // Values are recorded in parameterInfos order, and the target compares them by index,
        // relying on a fresh instance listing parameters in the same order.
        for (const auto& info : source.parameterInfos())
            values.push_back (source.parameterValue (info.id));
    }

    ClapInstance target (builtModule());
    ASSERT_TRUE (target.isValid());
    ASSERT_TRUE (target.activate (48000.0, 256)); // state may arrive while active
    ASSERT_TRUE (target.loadState (saved));
    const auto infos = target.parameterInfos();
    for (size_t i = 0; i < infos.size(); ++i)
        EXPECT_DOUBLE_EQ (target.parameterValue (infos[i].id), values[i]) << infos[i].name;

    // The host hears of the new values on its next main-thread callback, not inside its load.
    EXPECT_TRUE (target.rescans.empty());
    // Loading asked for a callback instead of sending a rescan straight away.
    EXPECT_GT (target.callbackRequests, 0);
    target.runMainThreadCallbacks();
    ASSERT_FALSE (target.rescans.empty());
    // The rescan sent from the callback must include CLAP_PARAM_RESCAN_VALUES.
    EXPECT_TRUE (target.rescans.back() & CLAP_PARAM_RESCAN_VALUES);
    // Collects any output events, to check that the load produced no parameter changes.
    target.flush();
    EXPECT_TRUE (target.received.empty()) << "a restored state is not automation";
}

// A host reopening a session loads the state and then applies its own saved values, and only then
// serves callbacks (Qtractor never does). Told of values in between, it would count the values it
// has not applied yet as changes and call the reopened session modified.
TEST (ClapState, SessionRestoreSeesNoChangeBeforeTheHostAppliedItsValues)
{
    std::vector<uint8_t> saved;
    // The host's own copy of every value, replayed as main-thread changes at time 0.
    std::vector<ParameterChange> hostSaved;
    {
        ClapInstance source (builtModule());
        ASSERT_TRUE (source.isValid());
        source.flush ({ { 0, source.parameterId ("Threshold"), -5.8 }, { 0, source.parameterId ("Ratio"), 9.0 } });
        ASSERT_TRUE (source.saveState (saved));
        for (const auto& info : source.parameterInfos())
            hostSaved.push_back ({ 0, info.id, source.parameterValue (info.id) });
    }

    // The same restore runs against a host that never serves callbacks and against one that does
    // after applying its values.
    for (const bool hostServesCallbacks : { false, true })
    {
        SCOPED_TRACE (hostServesCallbacks ? "host serves callbacks" : "host never serves callbacks");
        ClapInstance reopened (builtModule());
        ASSERT_TRUE (reopened.isValid());
        // Loads while inactive, as a host does when opening a session.
        ASSERT_TRUE (reopened.loadState (saved));
        EXPECT_TRUE (reopened.rescans.empty()) << "told of values inside the host's load";
        reopened.flush (hostSaved);
        if (hostServesCallbacks)
            reopened.runMainThreadCallbacks();

        for (const auto& value : hostSaved)
            EXPECT_DOUBLE_EQ (reopened.parameterValue (value.id), value.value);
        EXPECT_TRUE (reopened.received.empty()) << "the host's own values came back as changes";
        // Exactly one rescan when callbacks are served, and none when they are not.
        EXPECT_EQ (reopened.rescans.size(), hostServesCallbacks ? 1u : 0u);
    }
}

TEST (ClapState, BytesThatAreNoStateRestoreNothing)
{
    ClapInstance plugin (builtModule());
    ASSERT_TRUE (plugin.isValid());
    const auto bandTop = plugin.parameterId ("Band Top");
    plugin.flush ({ { 0, bandTop, 9000.0 } });

    // The bad states are: empty; the right tag with a zero length and no payload; a wrong fourth
    // tag byte with a 5-byte payload; and 100 bytes of 0xff.
    const std::vector<std::vector<uint8_t>> badStates {
        {},
        { 'V', 'C', '2', '!', 0, 0, 0, 0 },
        { 'V', 'C', '2', '?', 5, 0, 0, 0, '<', 'a', '/', '>', 0 },
        std::vector<uint8_t> (100, 0xff),
    };
    for (const auto& bytes : badStates)
        EXPECT_FALSE (plugin.loadState (bytes));

    // Every refused load leaves Band Top at its earlier 9000.
    EXPECT_DOUBLE_EQ (plugin.parameterValue (bandTop), 9000.0);
}

TEST (ClapState, HostileStatesAreRefusedOrReadWithoutHanging)
{
    ClapInstance plugin (builtModule());
    ASSERT_TRUE (plugin.isValid());
    const auto threshold = plugin.parameterId ("Threshold");

    // A missing fixture reads as an empty vector, which the size assertion below catches.
    const auto bytesOf = [] (const std::string& name)
    {
        std::ifstream in (std::string (TEMOLAN_UNTRUSTED_FIXTURES) + "/" + name, std::ios::binary);
        return std::vector<uint8_t> ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    };

    std::string deep = "<TEMOLAN>";
    // 26000 nested opening tags that are never closed. The payload is 9 + 3 * 26000 = 78009 bytes
    // long.
    for (int i = 0; i < 26000; ++i)
        deep += "<a>";
    std::vector<uint8_t> deepState { 'V', 'C', '2', '!' };
    // Writes the payload length as 4 bytes, lowest byte first, after the tag.
    for (int i = 0; i < 4; ++i)
        deepState.push_back ((uint8_t) ((deep.size() >> (8 * i)) & 0xff));
    deepState.insert (deepState.end(), deep.begin(), deep.end());

    for (const auto& bytes : { bytesOf ("state-cut-entity.bin"), bytesOf ("state-cut-utf8.bin"), deepState })
    {
        ASSERT_GT (bytes.size(), 9u);
        // Threshold is set to -30 before each load, so any value a refused load applied would show
        // up.
        plugin.flush ({ { 0, threshold, -30.0 } });
        // Each hostile state must be refused and must not hang.
        EXPECT_FALSE (plugin.loadState (bytes, 4096));
        EXPECT_DOUBLE_EQ (plugin.parameterValue (threshold), -30.0);
    }

    // Well-formed: a state that stores no parameter, so they all go to their defaults.
    EXPECT_TRUE (plugin.loadState (bytesOf ("state-processing-instruction.bin")));
    // The well-formed state stores no parameters, so Threshold returns to its default of -12.
    EXPECT_DOUBLE_EQ (plugin.parameterValue (threshold), -12.0);
}

//==============================================================================
TEST (ClapLifecycle, ReactivationAtAnotherRateReportsTheNewLatency)
{
    ClapInstance plugin (builtModule());
    ASSERT_TRUE (plugin.isValid());

    ASSERT_TRUE (plugin.activate (48000.0, 512));
    // At 48000 Hz the plug-in reports 72 samples, counted as one latency change.
    EXPECT_EQ (plugin.latency(), 72u);
    EXPECT_EQ (plugin.latencyChanges, 1);
    Channels out (2);
    plugin.process (makeSignal (2, 512, 48000.0), out);
    // Resets the plug-in before deactivating it, as a host does after stopping.
    plugin.plugin->reset (plugin.plugin);
    plugin.deactivate();

    ASSERT_TRUE (plugin.activate (44100.0, 128));
    EXPECT_EQ (plugin.latency(), 66u);
    EXPECT_EQ (plugin.latencyChanges, 2);
    // A new latency on reactivation is reported as a change, with no restart request.
    EXPECT_EQ (plugin.restartRequests, 0);
    plugin.process (makeSignal (2, 128, 44100.0), out);
    plugin.deactivate();

    // A rate the engine refuses passes the sound with no latency.
    ASSERT_TRUE (plugin.activate (32000.0, 128));
    // At a rate the engine refuses, latency drops to 0.
    EXPECT_EQ (plugin.latency(), 0u);
    const auto in = makeSignal (2, 128, 32000.0);
    plugin.process (in, out);
    // The output must equal the input exactly, with no delay and no processing.
    EXPECT_EQ (out, in);
    plugin.deactivate();

    // A sample rate of 0 or a maximum block of 0 frames must be refused.
    EXPECT_FALSE (plugin.plugin->activate (plugin.plugin, 0.0, 1, 128));
    EXPECT_FALSE (plugin.plugin->activate (plugin.plugin, 48000.0, 1, 0));
}

TEST (ClapLifecycle, DestroysCleanlyInEveryStage)
{
    auto& module = builtModule();
    ASSERT_TRUE (module.isLoaded()) << module.getError();

    // Created but never initialised.
    auto* raw = module.factory->create_plugin (module.factory, bareHost(), "com.brindlemosscove.temolan");
    ASSERT_NE (raw, nullptr);
    raw->destroy (raw);

    // Initialised against a host that offers no extensions at all.
    raw = module.factory->create_plugin (module.factory, bareHost(), "com.brindlemosscove.temolan");
    ASSERT_NE (raw, nullptr);
    // init, activate and deactivate must all succeed when every host extension query gives null.
    ASSERT_TRUE (raw->init (raw));
    ASSERT_TRUE (raw->activate (raw, 48000.0, 1, 64));
    raw->deactivate (raw);
    raw->destroy (raw);

    // Several live at once, one of them active.
    ClapInstance a (module), b (module);
    ASSERT_TRUE (a.isValid() && b.isValid());
    ASSERT_TRUE (a.activate (48000.0, 64));
}
