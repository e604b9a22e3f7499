#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace temolan
{
class TemolanAudioProcessor;
} // namespace temolan

namespace temolan::clap
{
class Gui;
// The descriptor of the one plug-in this module offers.
const clap_plugin_descriptor_t& getDescriptor() noexcept;

// Stable CLAP id of a parameter: a hash of its JUCE id, so ids survive a reordered layout.
clap_id makeParameterId (const juce::String& parameterId) noexcept;

/*  Our CLAP shell around the processor that createPluginFilter makes.

    Thread rules: the host's main thread creates, activates, saves and loads; the audio thread
    runs process() and, while active, params.flush(). The audio-thread side allocates nothing and
    takes no lock that another thread can hold: host parameter changes go straight into the
    parameter objects and the raw values the processor reads, and the JUCE listeners are told
    afterwards on the main thread; changes made on the plug-in side (editor, presets) travel to
    the host through a lock-free queue that process() or flush() drains.

    Hosts differ in which main-thread calls they answer (Qtractor answers neither
    request_callback nor request_flush, and runs a track's plug-ins only while it plays or
    monitors that track), so the main-thread work also rides on the window's timer, and changes
    a host leaves undrained reach it through a values rescan.

    Split by job: TemolanClapPlugin.cpp (life cycle, audio, main-thread callbacks),
    TemolanClapParameters.cpp (parameter and event bridge), TemolanClapOutgoing.cpp (the queue
    to the host), TemolanClapState.cpp (state streams), TemolanClapExtensions.cpp (extension
    tables, audio ports).
*/
class Plugin final : private juce::AudioProcessorListener
{
public:
    explicit Plugin (const clap_host_t* host);
    ~Plugin() override;

    const clap_plugin_t* getClapPlugin() const noexcept { return &clapPlugin; }

    // The processor, for tests that drive the plug-in side directly.
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }

    // The window side, from init() on.
    Gui* getGui() const noexcept { return gui.get(); }

    // clap_plugin
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing() noexcept { return true; }
    void stopProcessing() noexcept {}
    void reset() noexcept;
    clap_process_status process (const clap_process_t* process) noexcept;
    const void* getExtension (const char* id) const noexcept;
    void onMainThread();

    // The main-thread work that must not wait for a host to answer request_callback or
    // request_flush: the JUCE listeners hear the host's changes, and the plug-in side's
    // changes that the host left undrained for too long reach it. Run by the window's timer.
    void onMainThreadTick();

    // clap.audio-ports
    uint32_t audioPortCount (bool isInput) const noexcept;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const noexcept;

    // clap.params
    uint32_t paramCount() const noexcept { return (uint32_t) slots.size(); }
    bool paramInfo (uint32_t index, clap_param_info_t* info) const noexcept;
    bool paramValue (clap_id id, double* value) const noexcept;
    bool paramValueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool paramTextToValue (clap_id id, const char* display, double* value) const;
    void paramFlush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    // clap.state
    bool saveState (const clap_ostream_t* stream);
    bool loadState (const clap_istream_t* stream);

    // clap.latency
    uint32_t latency() const noexcept;

private:
    struct ParameterSlot
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* rawValue = nullptr;   // what the audio code of the processor reads
        clap_id id = CLAP_INVALID_ID;
        clap_param_info_flags flags = 0;
        double minimum = 0.0, maximum = 1.0, defaultValue = 0.0;
    };

    // What the plug-in side tells the host; filled on the producer side, drained by
    // process() or flush().
    struct OutgoingEvent
    {
        uint16_t type = CLAP_EVENT_PARAM_VALUE;
        int slot = 0;
        double value = 0.0;
    };

    class JuceRuntime;

    // One slot for each row of the parameter table, in its order; false if the processor lacks
    // one of them or two ids hash alike.
    bool buildParameterSlots();
    const ParameterSlot* findSlot (clap_id id, void* cookie) const noexcept;
    int slotIndexOf (const ParameterSlot* slot) const noexcept { return (int) (slot - slots.data()); }
    void applyInputEvents (const clap_input_events_t* in, uint32_t first, uint32_t endExclusive, bool onAudioThread) noexcept;
    void applyInputEvent (const clap_event_header_t* header, bool onAudioThread) noexcept;
    void applyHostValue (const clap_event_param_value_t& event, bool onAudioThread) noexcept;
    // Sends the queued changes to out, or with nullptr drops them for a values rescan; false if
    // the other side was draining at the time. Never waits.
    bool drainOutgoingEvents (const clap_output_events_t* out) noexcept;
    void sendOutgoing (const OutgoingEvent& item, const clap_output_events_t* out) noexcept;
    void sendValue (int slot, double value, const clap_output_events_t* out) noexcept;
    void sendGesture (uint16_t type, int slot, const clap_output_events_t* out) noexcept;
    void pushOutgoing (uint16_t type, int slot, double value) noexcept;
    void deliverUndrainedChanges();
    void notifyListenersOfHostChanges();
    void resyncRawValues() noexcept;
    void renderSegment (const clap_process_t& process, uint32_t offset, uint32_t length) noexcept;
    void reportLatencyIfChanged();
    bool isAudioThread() const noexcept;

    // juce::AudioProcessorListener: called on whatever thread changed something
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    const clap_host_t* host;
    clap_plugin_t clapPlugin {};
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;

    std::unique_ptr<JuceRuntime> runtime;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<Gui> gui;
    TemolanAudioProcessor* temolanProcessor = nullptr; // the same object, for its raw values and presets
    std::vector<ParameterSlot> slots;
    std::vector<int> indexToSlot;            // processor parameter index -> slot, -1 if none

    // Host changes made on the audio thread, waiting to be told to the JUCE listeners.
    std::unique_ptr<std::atomic<bool>[]> changedByHost;
    std::atomic<bool> anyChangedByHost { false };

    static constexpr int outgoingCapacity = 2048;
    juce::AbstractFifo outgoingFifo { outgoingCapacity };
    std::array<OutgoingEvent, outgoingCapacity> outgoingEvents {};
    juce::SpinLock outgoingProducerLock;   // producers only; the draining side never takes it

    // One draining side at a time: process() or flush() on the host's threads, or the main
    // thread handing undrained changes over. Whoever finds it taken skips its turn.
    std::atomic<bool> outgoingDrainBusy { false };
    std::atomic<uint32_t> hostDrainCalls { 0 };   // process() and flush() calls so far

    // Where each parameter's gesture stands as the host has seen it; only the draining side
    // touches it. A host may take a gesture's end as the value to keep (Qtractor does, and
    // takes 0 when the gesture carried no value), so an end always follows a value, and an end
    // whose begin the host never saw is not sent.
    enum class HostGesture : uint8_t { none, openWithoutValue, openWithValue, beginDropped, endOwed };
    std::vector<HostGesture> hostGestures;

    // Main thread only: how long changes have waited for a host that neither processes nor
    // flushes, and whether it has been found to be such a host since its last drain.
    bool outgoingWaiting = false;
    uint32_t outgoingWaitingSinceMs = 0;
    uint32_t drainCallsWhenWaitBegan = 0;
    bool hostFoundIdle = false;
    uint32_t drainCallsWhenFoundIdle = 0;
    uint32_t longestBlockMs = 0;

    juce::AudioBuffer<float> scratch;       // the in-place work buffer handed to processBlock
    juce::MidiBuffer noMidi;
    int processorChannels = 2;
    uint32_t maxFramesPerBlock = 0;

    std::atomic<bool> active { false };
    std::atomic<bool> activating { false };
    std::atomic<bool> latencyChangedWhileInactive { false };
    std::atomic<bool> parameterInfoChanged { false };
    std::atomic<bool> valuesRescanPending { false };   // a loaded state the host has yet to read
    uint32_t reportedLatency = 0;

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};
} // namespace temolan::clap
