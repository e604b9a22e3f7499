#include "deliverables/clap/TemolanClapShared.h"

#include "deliverables/clap/TemolanClapGui.h"
#include "deliverables/clap/TemolanClapMessageLoop.h"

#include "processor/TemolanAudioProcessor.h"

#include <cmath>
#include <cstring>

// The plug-in's life cycle, its audio, and what it tells the host on the main thread.
namespace temolan::clap
{
namespace
{
// The largest block handed to the processor in one piece; a host block above it is split.
constexpr uint32_t largestPiece = 1u << 16;
} // namespace

//==============================================================================
class Plugin::JuceRuntime
{
    juce::ScopedJuceInitialiser_GUI initialiser;
    juce::SharedResourcePointer<MessageThread> messageThread;
};

//==============================================================================
Plugin::Plugin (const clap_host_t* hostIn) : host (hostIn)
{
    clapPlugin.desc = &getDescriptor();
    clapPlugin.plugin_data = this;
    clapPlugin.init = [] (const clap_plugin_t* p) { return self (p).init(); };
    clapPlugin.destroy = [] (const clap_plugin_t* p) { delete &self (p); };
    clapPlugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    { return self (p).activate (rate, minFrames, maxFrames); };
    clapPlugin.deactivate = [] (const clap_plugin_t* p) { self (p).deactivate(); };
    clapPlugin.start_processing = [] (const clap_plugin_t* p) { return self (p).startProcessing(); };
    clapPlugin.stop_processing = [] (const clap_plugin_t* p) { self (p).stopProcessing(); };
    clapPlugin.reset = [] (const clap_plugin_t* p) { self (p).reset(); };
    clapPlugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return self (p).process (process); };
    clapPlugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return self (p).getExtension (id); };
    clapPlugin.on_main_thread = [] (const clap_plugin_t* p) { self (p).onMainThread(); };
}

Plugin::~Plugin()
{
    gui.reset();   // a host may destroy the plug-in with its window still open

    if (active.load())
        deactivate();

    if (processor != nullptr)
    {
        processor->removeListener (this);
        // The processor's timers fire on the message thread: keep it still while they go.
        const juce::MessageManagerLock lock;
        temolanProcessor = nullptr;
        processor.reset();
    }

    runtime.reset();
}

bool Plugin::init()
{
    if (processor != nullptr)
        return true;

    hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    hostLatency = hostExtension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);
    hostThreadCheck = hostExtension<clap_host_thread_check_t> (host, CLAP_EXT_THREAD_CHECK);

    runtime = std::make_unique<JuceRuntime>();

    {
        const juce::MessageManagerLock lock;
        processor.reset (createPluginFilter());
    }

    if (processor == nullptr)
        return false;

    if (! buildParameterSlots())
    {
        slots.clear();
        indexToSlot.clear();
        const juce::MessageManagerLock lock;
        temolanProcessor = nullptr;
        processor.reset();
        return false;
    }

    processor->addListener (this);
    gui = std::make_unique<Gui> (host, *processor, [this] { onMainThreadTick(); });
    return true;
}

bool Plugin::activate (double sampleRate, uint32_t, uint32_t maxFrames)
{
    if (processor == nullptr || active.load())
        return false;
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || maxFrames == 0)
        return false;

    maxFramesPerBlock = juce::jmin (maxFrames, largestPiece);
    longestBlockMs = (uint32_t) std::ceil (1000.0 * maxFrames / sampleRate);
    processorChannels = juce::jlimit (1, 2, processor->getMainBusNumOutputChannels());

    activating = true;
    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFramesPerBlock);
    processor->prepareToPlay (sampleRate, (int) maxFramesPerBlock);
    activating = false;

    scratch.setSize (processorChannels, (int) maxFramesPerBlock);
    scratch.clear();

    reportLatencyIfChanged();
    active.store (true);
    return true;
}

void Plugin::deactivate()
{
    if (! active.exchange (false))
        return;

    processor->releaseResources();
    notifyListenersOfHostChanges();
}

void Plugin::reset() noexcept
{
    if (active.load())
        processor->reset();
}

//==============================================================================
clap_process_status Plugin::process (const clap_process_t* process) noexcept
{
    if (process == nullptr || ! active.load())
        return CLAP_PROCESS_ERROR;

    hostDrainCalls.fetch_add (1, std::memory_order_relaxed);
    drainOutgoingEvents (process->out_events);
    resyncRawValues();

    const auto* in = process->in_events;
    const uint32_t eventCount = (in != nullptr && in->size != nullptr && in->get != nullptr) ? in->size (in) : 0;
    const uint32_t frames = process->frames_count;

    uint32_t nextEvent = 0;
    uint32_t position = 0;

    // Events are sorted by time: each piece of audio runs with the values in force at its start.
    while (position < frames)
    {
        uint32_t pieceEnd = frames;

        while (nextEvent < eventCount)
        {
            const auto* header = in->get (in, nextEvent);
            if (header != nullptr && header->time > position)
            {
                pieceEnd = juce::jmin (frames, header->time);
                break;
            }
            applyInputEvent (header, true);
            ++nextEvent;
        }

        const uint32_t length = juce::jmin (pieceEnd - position, maxFramesPerBlock);
        renderSegment (*process, position, length);
        position += length;
    }

    // Events stamped at or past the end of the block still count, for the next block.
    applyInputEvents (in, nextEvent, eventCount, true);

    if (anyChangedByHost.load() && host != nullptr && host->request_callback != nullptr)
        host->request_callback (host);

    return CLAP_PROCESS_CONTINUE;
}

void Plugin::resyncRawValues() noexcept
{
    // JUCE's tree copies a parameter into its raw value when its listeners are told, which for
    // host changes happens later on the main thread; a copy taken just before the audio thread
    // moved the parameter again would hold an old value. The parameter object is the truth.
    for (const auto& slot : slots)
    {
        if (slot.rawValue == nullptr)
            continue;
        const auto current = slot.parameter->convertFrom0to1 (slot.parameter->getValue());
        if (slot.rawValue->load() != current)
        {
            slot.rawValue->store (current);
            temolanProcessor->noteRawValueWritten();
        }
    }
}

void Plugin::renderSegment (const clap_process_t& process, uint32_t offset, uint32_t length) noexcept
{
    if (length == 0)
        return;

    const clap_audio_buffer_t* input = process.audio_inputs_count > 0 ? process.audio_inputs : nullptr;
    const clap_audio_buffer_t* output = process.audio_outputs_count > 0 ? process.audio_outputs : nullptr;

    float* work[2] = { scratch.getWritePointer (0), processorChannels > 1 ? scratch.getWritePointer (1) : nullptr };

    // A mono input feeds both channels of a stereo processor; a missing input is silence.
    for (int c = 0; c < processorChannels; ++c)
    {
        const float* source = nullptr;
        if (input != nullptr && input->data32 != nullptr && input->channel_count > 0)
            source = input->data32[juce::jmin ((uint32_t) c, input->channel_count - 1)];

        if (source != nullptr)
            std::memcpy (work[c], source + offset, sizeof (float) * length);
        else
            std::memset (work[c], 0, sizeof (float) * length);
    }

    // Refers to the scratch channels: the buffer keeps up to 32 channel pointers inline.
    juce::AudioBuffer<float> block (work, processorChannels, (int) length);
    processor->processBlock (block, noMidi);

    if (output == nullptr || output->data32 == nullptr)
        return;

    for (uint32_t c = 0; c < output->channel_count; ++c)
        if (auto* destination = output->data32[c])
            std::memcpy (destination + offset, work[juce::jmin ((int) c, processorChannels - 1)], sizeof (float) * length);

    const_cast<clap_audio_buffer_t*> (output)->constant_mask = 0;
}

//==============================================================================
void Plugin::onMainThread()
{
    if (processor == nullptr)
        return;

    onMainThreadTick();

    if (latencyChangedWhileInactive.exchange (false) && ! active.load())
        reportLatencyIfChanged();

    if (parameterInfoChanged.exchange (false) && hostParams != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_INFO);

    if (valuesRescanPending.exchange (false) && hostParams != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
}

void Plugin::onMainThreadTick()
{
    if (processor == nullptr)
        return;

    notifyListenersOfHostChanges();
    deliverUndrainedChanges();
}

void Plugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged && ! activating)
    {
        // CLAP lets the latency change only while the plug-in is inactive.
        if (active.load())
        {
            if (host != nullptr && host->request_restart != nullptr)
                host->request_restart (host);
        }
        else
        {
            latencyChangedWhileInactive.store (true);
            if (host != nullptr && host->request_callback != nullptr)
                host->request_callback (host);
        }
    }

    if (details.parameterInfoChanged)
    {
        parameterInfoChanged.store (true);
        if (host != nullptr && host->request_callback != nullptr)
            host->request_callback (host);
    }
}

void Plugin::reportLatencyIfChanged()
{
    const auto current = latency();
    if (current == reportedLatency)
        return;

    reportedLatency = current;
    if (hostLatency != nullptr && hostLatency->changed != nullptr)
        hostLatency->changed (host);
}

uint32_t Plugin::latency() const noexcept
{
    return processor != nullptr ? (uint32_t) juce::jmax (0, processor->getLatencySamples()) : 0u;
}
} // namespace temolan::clap
