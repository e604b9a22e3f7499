#include "deliverables/clap/TemolanClapPlugin.h"

#include "deliverables/clap/TemolanClapGui.h"
#include "deliverables/clap/TemolanClapMessageLoop.h"

#include "processor/TemolanAudioProcessor.h"
#include "platform/UntrustedXml.h"

#include <cmath>
#include <cstring>

namespace temolan::clap
{
namespace
{
// The plug-in whose JUCE listener callbacks are echoes of changes the host itself made.
thread_local const Plugin* echoSuppressedFor = nullptr;

struct ScopedEchoSuppression
{
    explicit ScopedEchoSuppression (const Plugin* p) : previous (echoSuppressedFor) { echoSuppressedFor = p; }
    ~ScopedEchoSuppression() { echoSuppressedFor = previous; }
    const Plugin* previous;
};

// The largest block handed to the processor in one piece; a host block above it is split.
constexpr uint32_t largestPiece = 1u << 16;

// A state larger than this is not ours: refuse it instead of reading without end.
constexpr size_t largestState = 64u << 20;

Plugin& self (const clap_plugin_t* plugin) { return *static_cast<Plugin*> (plugin->plugin_data); }

const clap_plugin_audio_ports_t audioPortsExtension {
    [] (const clap_plugin_t* p, bool isInput) { return self (p).audioPortCount (isInput); },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    { return self (p).audioPortInfo (index, isInput, info); }
};

const clap_plugin_params_t paramsExtension {
    [] (const clap_plugin_t* p) { return self (p).paramCount(); },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) { return self (p).paramInfo (index, info); },
    [] (const clap_plugin_t* p, clap_id id, double* value) { return self (p).paramValue (id, value); },
    [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
    { return self (p).paramValueToText (id, value, display, size); },
    [] (const clap_plugin_t* p, clap_id id, const char* display, double* value)
    { return self (p).paramTextToValue (id, display, value); },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    { self (p).paramFlush (in, out); }
};

const clap_plugin_state_t stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return self (p).saveState (stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) { return self (p).loadState (stream); }
};

const clap_plugin_latency_t latencyExtension {
    [] (const clap_plugin_t* p) { return self (p).latency(); }
};

template <typename Extension>
const Extension* hostExtension (const clap_host_t* host, const char* id)
{
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;
    return static_cast<const Extension*> (host->get_extension (host, id));
}
} // namespace

clap_id makeParameterId (const juce::String& parameterId) noexcept
{
    // FNV-1a over the UTF-8 id, kept below CLAP_INVALID_ID.
    uint32_t hash = 2166136261u;
    for (auto* c = parameterId.toRawUTF8(); *c != 0; ++c)
    {
        hash ^= (uint8_t) *c;
        hash *= 16777619u;
    }
    return hash & 0x7fffffffu;
}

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

    // The processor's audio code reads these raw values, which JUCE otherwise updates only
    // through listener calls that take locks.
    temolanProcessor = dynamic_cast<TemolanAudioProcessor*> (processor.get());

    const auto& parameters = processor->getParameters();
    slots.reserve ((size_t) parameters.size());
    indexToSlot.assign ((size_t) parameters.size(), -1);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        if (ranged == nullptr)
            continue;

        ParameterSlot slot;
        slot.parameter = ranged;
        slot.rawValue = temolanProcessor != nullptr ? temolanProcessor->parameters.getRawParameterValue (ranged->getParameterID())
                                                    : nullptr;
        slot.id = makeParameterId (ranged->getParameterID());
        slot.flags = CLAP_PARAM_IS_AUTOMATABLE;
        if (ranged->isDiscrete() || ranged->isBoolean())
            slot.flags |= CLAP_PARAM_IS_STEPPED;
        if (ranged == processor->getBypassParameter())
            slot.flags |= CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED;

        const auto& range = ranged->getNormalisableRange();
        slot.minimum = range.start;
        slot.maximum = range.end;
        slot.defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());

        for (const auto& other : slots)
            if (other.id == slot.id)
            {
                // Two ids hash alike: refuse to start rather than mix up automation.
                slots.clear();
                indexToSlot.clear();
                const juce::MessageManagerLock lock;
                temolanProcessor = nullptr;
                processor.reset();
                return false;
            }

        indexToSlot[(size_t) i] = (int) slots.size();
        slots.push_back (slot);
    }

    changedByHost = std::make_unique<std::atomic<bool>[]> (slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
        changedByHost[i].store (false);

    processor->addListener (this);
    gui = std::make_unique<Gui> (host, *processor);
    return true;
}

bool Plugin::activate (double sampleRate, uint32_t, uint32_t maxFrames)
{
    if (processor == nullptr || active.load())
        return false;
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || maxFrames == 0)
        return false;

    maxFramesPerBlock = juce::jmin (maxFrames, largestPiece);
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
            slot.rawValue->store (current);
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
const Plugin::ParameterSlot* Plugin::findSlot (clap_id id, void* cookie) const noexcept
{
    if (cookie != nullptr && ! slots.empty())
    {
        auto* candidate = static_cast<const ParameterSlot*> (cookie);
        if (candidate >= slots.data() && candidate < slots.data() + slots.size() && candidate->id == id)
            return candidate;
    }

    for (const auto& slot : slots)
        if (slot.id == id)
            return &slot;

    return nullptr;
}

void Plugin::applyInputEvents (const clap_input_events_t* in, uint32_t first, uint32_t endExclusive, bool onAudioThread) noexcept
{
    if (in == nullptr || in->get == nullptr)
        return;

    for (uint32_t i = first; i < endExclusive; ++i)
        applyInputEvent (in->get (in, i), onAudioThread);
}

void Plugin::applyInputEvent (const clap_event_header_t* header, bool onAudioThread) noexcept
{
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;
    if (header->type == CLAP_EVENT_PARAM_VALUE && header->size >= sizeof (clap_event_param_value_t))
        applyHostValue (*reinterpret_cast<const clap_event_param_value_t*> (header), onAudioThread);
}

void Plugin::applyHostValue (const clap_event_param_value_t& event, bool onAudioThread) noexcept
{
    const auto* slot = findSlot (event.param_id, event.cookie);
    if (slot == nullptr || ! std::isfinite (event.value))
        return;

    auto* parameter = slot->parameter;
    const auto plain = juce::jlimit (slot->minimum, slot->maximum, event.value);
    const auto normalised = parameter->convertTo0to1 ((float) plain);

    if (onAudioThread)
    {
        // Only atomic stores here; the listeners hear of it on the main thread.
        parameter->setValue (normalised);
        if (slot->rawValue != nullptr)
            slot->rawValue->store (parameter->convertFrom0to1 (parameter->getValue()));
        changedByHost[(size_t) slotIndexOf (slot)].store (true);
        anyChangedByHost.store (true);
        return;
    }

    const ScopedEchoSuppression echo (this);
    parameter->setValueNotifyingHost (normalised);
}

void Plugin::paramFlush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    if (processor == nullptr)
        return;

    // While active the host flushes on the audio thread, otherwise on the main thread.
    const bool onAudioThread = active.load();
    const uint32_t eventCount = (in != nullptr && in->size != nullptr) ? in->size (in) : 0;
    applyInputEvents (in, 0, eventCount, onAudioThread);
    drainOutgoingEvents (out);

    if (onAudioThread && anyChangedByHost.load() && host != nullptr && host->request_callback != nullptr)
        host->request_callback (host);
}

void Plugin::notifyListenersOfHostChanges()
{
    if (! anyChangedByHost.exchange (false))
        return;

    const ScopedEchoSuppression echo (this);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (! changedByHost[i].exchange (false))
            continue;

        auto* parameter = slots[i].parameter;
        parameter->sendValueChangedMessageToListeners (parameter->getValue());

        // The raw value already moved on the audio thread, so the parameter tree sees no change
        // and stays silent; the preset manager must still learn that the settings were edited.
        if (temolanProcessor != nullptr && temolanProcessor->presetManager != nullptr)
            temolanProcessor->presetManager->parameterChanged (parameter->getParameterID(),
                                                      parameter->convertFrom0to1 (parameter->getValue()));
    }
}

void Plugin::onMainThread()
{
    if (processor == nullptr)
        return;

    notifyListenersOfHostChanges();

    if (latencyChangedWhileInactive.exchange (false) && ! active.load())
        reportLatencyIfChanged();

    if (parameterInfoChanged.exchange (false) && hostParams != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_INFO);
}

//==============================================================================
void Plugin::pushOutgoing (uint16_t type, int slot, double value) noexcept
{
    {
        const juce::SpinLock::ScopedLockType lock (outgoingProducerLock);
        int start1, size1, start2, size2;
        outgoingFifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 + size2 == 0)
            return; // the host has not drained for a long time; this change is lost to it
        outgoingEvents[(size_t) (size1 > 0 ? start1 : start2)] = { type, slot, value };
        outgoingFifo.finishedWrite (1);
    }

    if (hostParams != nullptr && ! isAudioThread())
        hostParams->request_flush (host);
}

void Plugin::drainOutgoingEvents (const clap_output_events_t* out) noexcept
{
    int start1, size1, start2, size2;
    outgoingFifo.prepareToRead (outgoingFifo.getNumReady(), start1, size1, start2, size2);

    auto send = [this, out] (const OutgoingEvent& item)
    {
        if (out == nullptr || out->try_push == nullptr || item.slot < 0 || item.slot >= (int) slots.size())
            return;

        const auto& slot = slots[(size_t) item.slot];

        if (item.type == CLAP_EVENT_PARAM_VALUE)
        {
            clap_event_param_value_t event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = slot.id;
            event.cookie = const_cast<ParameterSlot*> (&slot);
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = item.value;
            out->try_push (out, &event.header);
        }
        else
        {
            clap_event_param_gesture_t event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, item.type, 0 };
            event.param_id = slot.id;
            out->try_push (out, &event.header);
        }
    };

    for (int i = 0; i < size1; ++i)
        send (outgoingEvents[(size_t) (start1 + i)]);
    for (int i = 0; i < size2; ++i)
        send (outgoingEvents[(size_t) (start2 + i)]);

    outgoingFifo.finishedRead (size1 + size2);
}

bool Plugin::isAudioThread() const noexcept
{
    return hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread != nullptr
        && hostThreadCheck->is_audio_thread (host);
}

void Plugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (echoSuppressedFor == this || index < 0 || index >= (int) indexToSlot.size() || indexToSlot[(size_t) index] < 0)
        return;

    const int slot = indexToSlot[(size_t) index];
    pushOutgoing (CLAP_EVENT_PARAM_VALUE, slot, slots[(size_t) slot].parameter->convertFrom0to1 (newValue));
}

void Plugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (echoSuppressedFor != this && index >= 0 && index < (int) indexToSlot.size() && indexToSlot[(size_t) index] >= 0)
        pushOutgoing (CLAP_EVENT_PARAM_GESTURE_BEGIN, indexToSlot[(size_t) index], 0.0);
}

void Plugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (echoSuppressedFor != this && index >= 0 && index < (int) indexToSlot.size() && indexToSlot[(size_t) index] >= 0)
        pushOutgoing (CLAP_EVENT_PARAM_GESTURE_END, indexToSlot[(size_t) index], 0.0);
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

//==============================================================================
const void* Plugin::getExtension (const char* id) const noexcept
{
    if (id == nullptr)
        return nullptr;
    if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &audioPortsExtension;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &paramsExtension;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &stateExtension;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latencyExtension;
    if (gui != nullptr)
        return Gui::getExtension (id);
    return nullptr;
}

uint32_t Plugin::audioPortCount (bool) const noexcept
{
    return 1;
}

bool Plugin::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const noexcept
{
    if (index != 0 || info == nullptr || processor == nullptr)
        return false;

    std::memset (info, 0, sizeof (*info));
    info->id = 0;
    const auto* bus = processor->getBus (isInput, 0);
    const juce::String name = bus != nullptr ? bus->getName() : juce::String (isInput ? "Input" : "Output");
    name.copyToUTF8 (info->name, sizeof (info->name));
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    const int channels = bus != nullptr ? juce::jlimit (1, 2, bus->getNumberOfChannels()) : processorChannels;
    info->channel_count = (uint32_t) channels;
    info->port_type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    info->in_place_pair = 0;
    return true;
}

bool Plugin::paramInfo (uint32_t index, clap_param_info_t* info) const noexcept
{
    if (info == nullptr || index >= slots.size())
        return false;

    const auto& slot = slots[index];
    std::memset (info, 0, sizeof (*info));
    info->id = slot.id;
    info->flags = slot.flags;
    info->cookie = const_cast<ParameterSlot*> (&slot);
    slot.parameter->getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info->name, sizeof (info->name));
    info->min_value = slot.minimum;
    info->max_value = slot.maximum;
    info->default_value = slot.defaultValue;
    return true;
}

bool Plugin::paramValue (clap_id id, double* value) const noexcept
{
    const auto* slot = findSlot (id, nullptr);
    if (slot == nullptr || value == nullptr)
        return false;
    *value = slot->parameter->convertFrom0to1 (slot->parameter->getValue());
    return true;
}

bool Plugin::paramValueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto* slot = findSlot (id, nullptr);
    if (slot == nullptr || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;

    const auto normalised = slot->parameter->convertTo0to1 ((float) juce::jlimit (slot->minimum, slot->maximum, value));
    slot->parameter->getText (normalised, (int) size - 1).copyToUTF8 (display, size);
    return true;
}

bool Plugin::paramTextToValue (clap_id id, const char* display, double* value) const
{
    const auto* slot = findSlot (id, nullptr);
    if (slot == nullptr || display == nullptr || value == nullptr)
        return false;

    const auto normalised = slot->parameter->getValueForText (juce::String::fromUTF8 (display));
    const auto plain = (double) slot->parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
    if (! std::isfinite (plain))
        return false;
    *value = plain;
    return true;
}

//==============================================================================
bool Plugin::saveState (const clap_ostream_t* stream)
{
    if (processor == nullptr || stream == nullptr || stream->write == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    auto* bytes = static_cast<const char*> (state.getData());
    size_t remaining = state.getSize();
    while (remaining > 0)
    {
        const auto written = stream->write (stream, bytes, remaining);
        if (written <= 0 || (uint64_t) written > remaining)
            return false;
        bytes += written;
        remaining -= (size_t) written;
    }
    return true;
}

bool Plugin::loadState (const clap_istream_t* stream)
{
    if (processor == nullptr || stream == nullptr || stream->read == nullptr)
        return false;

    juce::MemoryBlock state;
    char chunk[4096];
    for (;;)
    {
        const auto read = stream->read (stream, chunk, sizeof (chunk));
        if (read < 0 || (uint64_t) read > sizeof (chunk))
            return false;
        if (read == 0)
            break;
        if (state.getSize() + (size_t) read > largestState)
            return false;
        state.append (chunk, (size_t) read);
    }

    // Bytes that hold no state of this framing restore nothing; the host should hear so.
    if (temolan::untrustedxml::parseBinaryState (state.getData(), state.getSize()) == nullptr)
        return false;

    {
        // The host reads the restored values through rescan, not as automation.
        const ScopedEchoSuppression echo (this);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

uint32_t Plugin::latency() const noexcept
{
    return processor != nullptr ? (uint32_t) juce::jmax (0, processor->getLatencySamples()) : 0u;
}
} // namespace temolan::clap
