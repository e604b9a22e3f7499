// The CLAP shell compiled into the test program, so that a test can act on the plug-in side
// (as the editor or a preset load would) and watch what reaches the host.

#include "deliverables/clap/TemolanClapGui.h"
#include "deliverables/clap/TemolanClapPlugin.h"
#include "engine/ParameterTable.h"
#include "host/ClapHost.h"
#include "processor/TemolanAudioProcessor.h"
#include "support/TempFolder.h"
#include "ui/editor/TemolanAudioProcessorEditor.h"
#include "ui/toolkit/RotaryControl.h"
#include "ui/toolkit/UiSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace temolan;

namespace
{
// Counts heap allocations of the thread that asked for it. JUCE allocates with malloc directly,
// so the count sits at malloc itself, which glibc lets a program interpose.
thread_local bool countingAllocations = false;
thread_local int allocationCount = 0;

struct AllocationCounter
{
    AllocationCounter() { allocationCount = 0; countingAllocations = true; }
    ~AllocationCounter() { countingAllocations = false; }
};
} // namespace

// A sanitizer owns malloc itself: a program that replaces it cannot start. The allocation
// checks skip themselves there (the plain build runs them).
#if ! TEMOLAN_SANITIZED
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

void* malloc (size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    return __libc_realloc (p, size);
}
}
#endif

using temolan::testhost::ClapInstance;
using temolan::testhost::ClapModule;
using temolan::testhost::ParameterChange;
using temolan::testhost::ReceivedEvent;

namespace
{
ClapModule& linkedModule()
{
    static ClapModule module (clap_entry);
    return module;
}

juce::AudioProcessor& processorOf (const ClapInstance& instance)
{
    return *static_cast<temolan::clap::Plugin*> (instance.plugin->plugin_data)->getProcessor();
}

juce::RangedAudioParameter& parameter (const ClapInstance& instance, const juce::String& id)
{
    for (auto* p : processorOf (instance).getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            return *ranged;
    throw std::runtime_error ("no parameter " + id.toStdString());
}

std::vector<std::vector<float>> silence (int channels, int frames)
{
    return std::vector<std::vector<float>> ((size_t) channels, std::vector<float> ((size_t) frames));
}

// A home of the test's own for the window's settings, with the automatic update check off.
struct QuietHome
{
    QuietHome() { settings->setUpdateAutoCheck (false); }
    temolan::test::TempFolder home;
    juce::SharedResourcePointer<UiSettings> settings;
};

// The plug-in, active or not, with its window made as a host makes it (no parent window: the
// knobs need none), and the window's Threshold knob.
struct PluginWithWindow
{
    explicit PluginWithWindow (bool activate = true)
    {
        if (! plugin.isValid() || (activate && ! plugin.activate (48000.0, 128)))
            return;
        created = plugin.gui != nullptr && plugin.gui->create (plugin.plugin, CLAP_WINDOW_API_X11, false);
        auto* gui = static_cast<temolan::clap::Plugin*> (plugin.plugin->plugin_data)->getGui();
        if (auto* editor = dynamic_cast<TemolanAudioProcessorEditor*> (gui != nullptr ? gui->getEditor() : nullptr))
            if (auto* control = dynamic_cast<RotaryControl*> (editor->findControl ("threshold")))
                thresholdKnob = &control->knob;
    }

    ~PluginWithWindow()
    {
        if (created)
            plugin.gui->destroy (plugin.plugin);
    }

    bool isReady() const { return created && thresholdKnob != nullptr; }

    const QuietHome quietHome;
    ClapInstance plugin { linkedModule() };
    bool created = false;
    juce::Slider* thresholdKnob = nullptr;
};

// Runs the host's timers, as its main loop would, until the condition holds or five seconds
// have passed; whether it holds.
bool runTimersUntil (ClapInstance& plugin, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        plugin.runTimers (std::chrono::milliseconds (5));
    }
    return true;
}

int valueRescans (const ClapInstance& plugin)
{
    return (int) std::count (plugin.rescans.begin(), plugin.rescans.end(), (uint32_t) CLAP_PARAM_RESCAN_VALUES);
}

struct CountingListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override
    {
        ++calls;
        lastValue = newValue;
    }
    void parameterGestureChanged (int, bool) override {}
    std::atomic<int> calls { 0 };
    std::atomic<float> lastValue { -1.0f };
};
} // namespace

TEST (ClapShell, PluginSideGesturesAndValuesReachTheHostInOrder)
{
    for (bool activeWhileChanging : { true, false })
    {
        SCOPED_TRACE (activeWhileChanging ? "active" : "inactive");
        ClapInstance plugin (linkedModule());
        ASSERT_TRUE (plugin.isValid());
        if (activeWhileChanging)
        {
            ASSERT_TRUE (plugin.activate (48000.0, 128));
        }

        auto& bandTop = parameter (plugin, "bandTop");
        const auto id = plugin.parameterId ("Band Top");

        // What the editor does when the band's top edge is dragged.
        bandTop.beginChangeGesture();
        bandTop.setValueNotifyingHost (bandTop.convertTo0to1 (7000.0f));
        bandTop.setValueNotifyingHost (bandTop.convertTo0to1 (7500.0f));
        bandTop.endChangeGesture();
        EXPECT_GT (plugin.flushRequests, 0);

        if (activeWhileChanging)
        {
            auto out = silence (2, 128);
            plugin.process (silence (2, 128), out);
        }
        else
        {
            plugin.flush();
        }

        ASSERT_EQ (plugin.received.size(), 4u);
        EXPECT_EQ (plugin.received[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
        EXPECT_EQ (plugin.received[1].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_DOUBLE_EQ (plugin.received[1].value, 7000.0);
        EXPECT_DOUBLE_EQ (plugin.received[2].value, 7500.0);
        EXPECT_EQ (plugin.received[3].type, CLAP_EVENT_PARAM_GESTURE_END);
        for (const auto& event : plugin.received)
            EXPECT_EQ (event.id, id);

        // Drained once: nothing is sent twice.
        plugin.flush();
        EXPECT_EQ (plugin.received.size(), 4u);
    }
}

TEST (ClapShell, HostAutomationReachesTheAudioAtOnceAndTheListenersOnTheMainThread)
{
    ClapInstance plugin (linkedModule());
    ASSERT_TRUE (plugin.isValid());
    ASSERT_TRUE (plugin.activate (48000.0, 128));

    auto& frequency = parameter (plugin, "frequency");
    auto* temolan = dynamic_cast<TemolanAudioProcessor*> (&processorOf (plugin));
    ASSERT_NE (temolan, nullptr);
    CountingListener listener;
    frequency.addListener (&listener);

    auto out = silence (2, 128);
    plugin.process (silence (2, 128), out, { { 64, plugin.parameterId ("Frequency"), 5000.0 } });

    // The audio code reads the raw value: it changed inside the block.
    EXPECT_FLOAT_EQ (temolan->getParameterTree().getRawParameterValue ("frequency")->load(), 5000.0f);
    EXPECT_EQ (listener.calls.load(), 0) << "listeners ran on the audio thread";
    EXPECT_GT (plugin.callbackRequests, 0);

    plugin.runMainThreadCallbacks();
    EXPECT_EQ (listener.calls.load(), 1);
    EXPECT_FLOAT_EQ (frequency.convertFrom0to1 (listener.lastValue.load()), 5000.0f);

    // The host's own change is not sent back to it.
    plugin.process (silence (2, 128), out);
    EXPECT_TRUE (plugin.received.empty());

    // A raw copy left behind by a late listener call is put right by the next block.
    temolan->getParameterTree().getRawParameterValue ("frequency")->store (3000.0f);
    plugin.process (silence (2, 128), out);
    EXPECT_FLOAT_EQ (temolan->getParameterTree().getRawParameterValue ("frequency")->load(), 5000.0f);

    frequency.removeListener (&listener);
}

TEST (ClapShell, HostAutomationMarksThePresetEdited)
{
    ClapInstance plugin (linkedModule());
    ASSERT_TRUE (plugin.isValid());
    ASSERT_TRUE (plugin.activate (48000.0, 128));
    auto* temolan = dynamic_cast<TemolanAudioProcessor*> (&processorOf (plugin));
    ASSERT_NE (temolan, nullptr);
    ASSERT_FALSE (temolan->getPresetManager().isDirty());

    auto out = silence (2, 128);
    plugin.process (silence (2, 128), out, { { 10, plugin.parameterId ("Output"), 3.0 } });
    plugin.runMainThreadCallbacks();
    EXPECT_FALSE (temolan->getPresetManager().isDirty()) << "the output level is not part of a preset";

    // Twice over: the parameter tree calls its listeners unconditionally only the first time.
    for (double threshold : { -20.0, -25.0 })
    {
        ASSERT_TRUE (temolan->getPresetManager().loadPreset (0));
        plugin.runMainThreadCallbacks();
        ASSERT_FALSE (temolan->getPresetManager().isDirty());

        plugin.process (silence (2, 128), out, { { 10, plugin.parameterId ("Threshold"), threshold } });
        plugin.runMainThreadCallbacks();
        EXPECT_TRUE (temolan->getPresetManager().isDirty()) << threshold;
    }
}

TEST (ClapShell, ProcessingWithEventsAllocatesNothing)
{
#if TEMOLAN_SANITIZED
    GTEST_SKIP() << "counts allocations by replacing malloc, which the sanitizer owns";
#endif
    {
        const AllocationCounter counter;
        void* volatile probe = std::malloc (16);
        std::free (probe);
        juce::HeapBlock<float> block (64);
        ASSERT_EQ (allocationCount, 2) << "the allocation count does not see allocations";
    }

    for (int channels : { 2, 1 })
    {
        ClapInstance plugin (linkedModule());
        ASSERT_TRUE (plugin.isValid());
        ASSERT_TRUE (plugin.activate (48000.0, 256));

        const auto output = plugin.parameterId ("Output");
        const auto bypass = plugin.parameterId ("Bypass");
        auto in = silence (channels, 256);
        in[0][10] = 0.5f;
        auto out = silence (channels, 256);
        plugin.process (in, out); // first block outside the count: the host's own vectors settle

        const std::vector<ParameterChange> list { { 3, output, -6.0 }, { 100, bypass, 1.0 }, { 200, output, 3.0 } };

        int allocations = -1;
        plugin.process (in, out, list);
        {
            // The same changes again, with every host-side list built beforehand: only the
            // plug-in's own calls are counted.
            clap_audio_buffer_t inBuffer {}, outBuffer {};
            std::vector<float*> inPointers, outPointers;
            for (auto& c : in)
                inPointers.push_back (c.data());
            for (auto& c : out)
                outPointers.push_back (c.data());
            inBuffer.data32 = inPointers.data();
            inBuffer.channel_count = (uint32_t) channels;
            outBuffer.data32 = outPointers.data();
            outBuffer.channel_count = (uint32_t) channels;

            std::vector<clap_event_param_value_t> events;
            for (const auto& change : list)
            {
                clap_event_param_value_t event {};
                event.header = { sizeof (event), change.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                event.param_id = change.id;
                event.note_id = -1;
                event.port_index = event.channel = event.key = -1;
                event.value = change.value;
                events.push_back (event);
            }
            clap_input_events_t inEvents { &events,
                                           [] (const clap_input_events_t* l) { return (uint32_t) static_cast<std::vector<clap_event_param_value_t>*> (l->ctx)->size(); },
                                           [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
                                           { return &(*static_cast<std::vector<clap_event_param_value_t>*> (l->ctx))[i].header; } };
            clap_output_events_t outEvents { nullptr, [] (const clap_output_events_t*, const clap_event_header_t*) { return true; } };

            clap_process_t process {};
            process.frames_count = 256;
            process.audio_inputs = &inBuffer;
            process.audio_outputs = &outBuffer;
            process.audio_inputs_count = 1;
            process.audio_outputs_count = 1;
            process.in_events = &inEvents;
            process.out_events = &outEvents;

            {
                const AllocationCounter counter;
                plugin.plugin->process (plugin.plugin, &process);
                plugin.params->flush (plugin.plugin, &inEvents, &outEvents);
                allocations = allocationCount;
            }
        }
        EXPECT_EQ (allocations, 0) << channels << " channel(s)";
    }
}

TEST (ClapShell, LatencyChangesAskTheHostForARestartOrARescan)
{
    ClapInstance plugin (linkedModule());
    ASSERT_TRUE (plugin.isValid());
    ASSERT_TRUE (plugin.activate (48000.0, 128));
    EXPECT_EQ (plugin.latencyChanges, 1);

    auto& processor = processorOf (plugin);

    // While active the latency may not change under the host: it must restart the plug-in.
    processor.setLatencySamples (100);
    EXPECT_EQ (plugin.restartRequests, 1);
    EXPECT_EQ (plugin.latencyChanges, 1);

    plugin.deactivate();
    processor.setLatencySamples (120);
    EXPECT_EQ (plugin.restartRequests, 1);
    plugin.runMainThreadCallbacks();
    EXPECT_EQ (plugin.latencyChanges, 2);
    EXPECT_EQ (plugin.latency(), 120u);

    // Activation settles it again at the rate's own latency.
    ASSERT_TRUE (plugin.activate (48000.0, 128));
    EXPECT_EQ (plugin.latency(), 72u);
    EXPECT_EQ (plugin.latencyChanges, 3);
}

TEST (ClapShell, ParameterIdsAreStableHashesOfTheJuceIds)
{
    ClapInstance plugin (linkedModule());
    ASSERT_TRUE (plugin.isValid());
    const auto infos = plugin.parameterInfos();
    const auto& parameters = processorOf (plugin).getParameters();
    ASSERT_EQ (infos.size(), (size_t) parameters.size());
    for (size_t i = 0; i < infos.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (infos[i].id, temolan::clap::makeParameterId (ranged->getParameterID()));
    }
    // Fixed once and for all: automation saved by a host must still find "threshold".
    EXPECT_EQ (temolan::clap::makeParameterId ("threshold"), 1228534776u);
    EXPECT_NE (temolan::clap::makeParameterId ("frequency"), temolan::clap::makeParameterId ("bandTop"));
}

TEST (ClapShell, ParameterInfoIsTheTablesAndTheProcessorsOwn)
{
    ClapInstance plugin (linkedModule());
    ASSERT_TRUE (plugin.isValid());
    const auto infos = plugin.parameterInfos();
    ASSERT_EQ (infos.size(), (size_t) temolan::numParameters);

    for (int i = 0; i < temolan::numParameters; ++i)
    {
        const auto& spec = temolan::parameterTable[i];
        const auto& info = infos[(size_t) i];
        SCOPED_TRACE (spec.id);
        auto& p = parameter (plugin, spec.id);
        const auto& range = p.getNormalisableRange();

        EXPECT_EQ (info.id, temolan::clap::makeParameterId (spec.id));
        EXPECT_STREQ (info.name, spec.name);
        EXPECT_EQ (juce::String (info.name), p.getName (CLAP_NAME_SIZE));

        EXPECT_EQ (info.min_value, (double) spec.minimum);
        EXPECT_EQ (info.max_value, (double) spec.maximum);
        EXPECT_EQ (info.min_value, (double) range.start);
        EXPECT_EQ (info.max_value, (double) range.end);

        EXPECT_EQ (info.default_value, (double) spec.defaultValue);
        EXPECT_NEAR (p.convertTo0to1 ((float) info.default_value), p.getDefaultValue(), 1.0e-6);

        const bool stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
        EXPECT_EQ (stepped, spec.kind != temolan::ParameterKind::real);
        EXPECT_EQ (stepped, p.isDiscrete());
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, &p == processorOf (plugin).getBypassParameter());

        // A stepped value is a choice index: its text is the choice's own name.
        for (int c = 0; c < spec.numChoices; ++c)
            EXPECT_EQ (plugin.valueToText (info.id, (double) c), spec.choices[c]);
    }
}

// The window follows the host's values from its own timer: Qtractor never answers
// request_callback, so on_main_thread never runs there.
TEST (ClapShell, TheWindowFollowsHostChangesWithoutMainThreadCallbacks)
{
    for (bool throughFlush : { false, true })
    {
        SCOPED_TRACE (throughFlush ? "flush on the audio thread" : "process");
        PluginWithWindow window;
        ASSERT_TRUE (window.isReady());
        auto& plugin = window.plugin;
        ASSERT_DOUBLE_EQ (window.thresholdKnob->getValue(), -12.0);

        const auto threshold = plugin.parameterId ("Threshold");
        auto out = silence (2, 128);
        if (throughFlush)
            plugin.flush ({ { 0, threshold, -21.5 } });
        else
            plugin.process (silence (2, 128), out, { { 40, threshold, -21.5 } });

        EXPECT_TRUE (runTimersUntil (plugin, [&] { return window.thresholdKnob->getValue() == -21.5; }))
            << "the knob stayed at " << window.thresholdKnob->getValue();
        EXPECT_TRUE (dynamic_cast<TemolanAudioProcessor&> (processorOf (plugin)).getPresetManager().isDirty());

        // The host's own change is not sent back to it.
        plugin.process (silence (2, 128), out);
        EXPECT_TRUE (plugin.received.empty());
    }
}

// A knob turned in the window reaches a host that neither processes nor flushes (Qtractor with
// its transport stopped) through a values rescan, which it answers on the main thread; the
// events behind it are not sent again once the host runs.
TEST (ClapShell, WindowChangesReachAHostThatNeitherProcessesNorFlushes)
{
    for (bool active : { true, false })
    {
        SCOPED_TRACE (active ? "active, not processing" : "inactive");
        PluginWithWindow window (active);
        ASSERT_TRUE (window.isReady());
        auto& plugin = window.plugin;
        const auto threshold = plugin.parameterId ("Threshold");

        // A click on the knob's track: a whole gesture at once, as the window's attachment sends it.
        window.thresholdKnob->setValue (-18.0, juce::sendNotificationSync);
        EXPECT_GT (plugin.flushRequests, 0);
        EXPECT_TRUE (runTimersUntil (plugin, [&] { return valueRescans (plugin) == 1; }));
        EXPECT_DOUBLE_EQ (plugin.parameterValue (threshold), -18.0);

        // Found idle, the host gets the next change without waiting again.
        window.thresholdKnob->setValue (-19.0, juce::sendNotificationSync);
        plugin.runTimers (std::chrono::milliseconds (30));
        EXPECT_EQ (valueRescans (plugin), 2);
        EXPECT_DOUBLE_EQ (plugin.parameterValue (threshold), -19.0);

        // Once the host runs again nothing stale reaches it, and changes go as events again.
        if (active)
        {
            auto out = silence (2, 128);
            plugin.process (silence (2, 128), out);
        }
        else
        {
            plugin.flush();
        }
        EXPECT_TRUE (plugin.received.empty());

        window.thresholdKnob->setValue (-20.0, juce::sendNotificationSync);
        if (active)
        {
            auto out = silence (2, 128);
            plugin.process (silence (2, 128), out);
        }
        else
        {
            plugin.flush();
        }
        plugin.runTimers (std::chrono::milliseconds (300));
        EXPECT_EQ (valueRescans (plugin), 2) << "a host that drains got a rescan as well";
        ASSERT_EQ (plugin.received.size(), 1u);
        EXPECT_EQ (plugin.received[0].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ (plugin.received[0].id, threshold);
        EXPECT_DOUBLE_EQ (plugin.received[0].value, -20.0);
    }
}

// Qtractor keeps a gesture's last value when the gesture ends, 0 if it carried none, and takes
// an end without a begin for one that carried none: every end the host sees follows a value,
// and follows its begin.
TEST (ClapShell, GesturesReachTheHostWhole)
{
    using Steps = std::vector<std::function<void (ClapInstance&, juce::RangedAudioParameter&)>>;
    const auto begin = [] (ClapInstance&, juce::RangedAudioParameter& p) { p.beginChangeGesture(); };
    const auto end = [] (ClapInstance&, juce::RangedAudioParameter& p) { p.endChangeGesture(); };
    const auto move = [] (ClapInstance&, juce::RangedAudioParameter& p) { p.setValueNotifyingHost (p.convertTo0to1 (-24.0f)); };
    const auto hostRuns = [] (ClapInstance& plugin, juce::RangedAudioParameter&)
    {
        auto out = silence (2, 128);
        plugin.process (silence (2, 128), out);
    };
    const auto hostIdles = [] (ClapInstance& plugin, juce::RangedAudioParameter&)
    {
        const auto before = valueRescans (plugin);
        EXPECT_TRUE (runTimersUntil (plugin, [&] { return valueRescans (plugin) > before; }));
    };

    struct Case
    {
        const char* name;
        Steps steps;
        std::vector<uint16_t> expected;   // what the host receives, in order
    };
    const uint16_t B = CLAP_EVENT_PARAM_GESTURE_BEGIN, V = CLAP_EVENT_PARAM_VALUE, E = CLAP_EVENT_PARAM_GESTURE_END;
    const std::vector<Case> cases {
        { "a click without a move", { begin, end, hostRuns }, { B, V, E } },
        { "a drag", { begin, move, end, hostRuns }, { B, V, E } },
        { "begun while the host was idle", { begin, move, hostIdles, move, end, hostRuns }, { V } },
        { "ended while the host was idle", { begin, move, hostRuns, move, end, hostIdles, hostRuns }, { B, V, V, E } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginWithWindow window;
        ASSERT_TRUE (window.isReady());
        auto& plugin = window.plugin;
        auto& threshold = parameter (plugin, "threshold");

        for (const auto& step : c.steps)
            step (plugin, threshold);

        std::vector<uint16_t> types;
        for (const auto& event : plugin.received)
            types.push_back (event.type);
        EXPECT_EQ (types, c.expected);
        if (! plugin.received.empty() && plugin.received.back().type == E)
        {
            ASSERT_GE (plugin.received.size(), 2u);
            EXPECT_DOUBLE_EQ (plugin.received[plugin.received.size() - 2].value, (double) threshold.convertFrom0to1 (threshold.getValue()));
        }
    }
}

// The host's audio thread comes and goes while the window is turned: the main thread's hand-over
// and process() never drain at once (ThreadSanitizer runs this), and whatever reached the host
// as events stays whole gestures, one at a time.
TEST (ClapShell, AHostThatComesAndGoesGetsWholeGestures)
{
    PluginWithWindow window;
    ASSERT_TRUE (window.isReady());
    auto& plugin = window.plugin;
    auto& threshold = parameter (plugin, "threshold");

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        // Runs for a while, then leaves the plug-in alone long enough to be found idle.
        while (! done.load())
        {
            const auto runUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
            while (! done.load() && std::chrono::steady_clock::now() < runUntil)
            {
                auto out = silence (2, 128);
                plugin.process (silence (2, 128), out);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            const auto idleUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds (1300);
            while (! done.load() && std::chrono::steady_clock::now() < idleUntil)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (3500);
    for (int turn = 0; std::chrono::steady_clock::now() < end; ++turn)
    {
        threshold.beginChangeGesture();
        for (int step = 0; step < 5; ++step)
        {
            threshold.setValueNotifyingHost (threshold.convertTo0to1 ((float) (-5 - (turn + step) % 20)));
            plugin.runTimers (std::chrono::milliseconds (10));
        }
        threshold.endChangeGesture();
        plugin.runTimers (std::chrono::milliseconds (20));
    }
    done = true;
    audio.join();
    auto out = silence (2, 128);
    plugin.process (silence (2, 128), out);

    EXPECT_GT (valueRescans (plugin), 0) << "the host was never found idle";
    bool open = false;
    int gestures = 0;
    for (const auto& event : plugin.received)
    {
        if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
        {
            EXPECT_FALSE (open) << "a gesture began inside another";
            open = true;
        }
        else if (event.type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            EXPECT_TRUE (open) << "a gesture ended that never began";
            open = false;
            ++gestures;
        }
    }
    EXPECT_FALSE (open) << "a gesture was left open";
    EXPECT_GT (gestures, 0);
}
