/*
 * Carries parameter values between host and processor. buildParameterSlots must run first: it
 * makes one slot per parameter-table entry, a map from processor parameter index to slot, a
 * gesture state per slot and per-slot changed flags. Host values come in through paramFlush; on
 * the audio thread they are only stored and flagged, and notifyListenersOfHostChanges later tells
 * the listeners on the main thread. The processor's own changes reach the host through the
 * listener callbacks and pushOutgoing, which are skipped while ScopedEchoSuppression marks a
 * change that came from the host.
 */
#include "deliverables/clap/TemolanClapShared.h"

#include "engine/ParameterTable.h"
#include "processor/TemolanAudioProcessor.h"

#include <cmath>
#include <cstring>

// The parameter and event bridge: the host's parameter values into the processor, the
// processor's changes and gestures back out as CLAP events, and the parameters' descriptions
// and texts. What a host sees of a parameter comes from the parameter table; values and texts go
// through the processor's own parameter objects, which the same table built.
namespace temolan::clap
{
namespace
{
// Searches linearly for an exact match on the ID string, skipping parameters that are not ranged;
// nullptr makes buildParameterSlots fail.
juce::RangedAudioParameter* findParameter (const juce::AudioProcessor& processor, const char* id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            return ranged;
    return nullptr;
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

bool Plugin::buildParameterSlots()
{
    // The processor's audio code reads these raw values, which JUCE otherwise updates only
    // through listener calls that take locks.
    temolanProcessor = dynamic_cast<TemolanAudioProcessor*> (processor.get());

    const auto& parameters = processor->getParameters();
    // Minus one marks processor parameters with no table entry; the listener callbacks ignore
    // those indexes.
    indexToSlot.assign ((size_t) parameters.size(), -1);
    slots.reserve (numParameters);

    for (const auto& spec : parameterTable)
    {
        auto* ranged = findParameter (*processor, spec.id);
        const int index = ranged != nullptr ? ranged->getParameterIndex() : -1;
        // A single table entry without a matching parameter fails the whole build.
        if (index < 0 || index >= parameters.size())
            return false;

        ParameterSlot slot;
        slot.parameter = ranged;
        // Stays nullptr when the processor is not a TemolanAudioProcessor, and applyHostValue then
        // skips the raw store.
        slot.rawValue = temolanProcessor != nullptr ? temolanProcessor->getParameterTree().getRawParameterValue (spec.id) : nullptr;
        slot.id = makeParameterId (spec.id);
        slot.flags = CLAP_PARAM_IS_AUTOMATABLE;
        // Bypass gets the stepped flag below whatever its kind is.
        if (spec.kind != ParameterKind::real)
            slot.flags |= CLAP_PARAM_IS_STEPPED;
        if (ranged == processor->getBypassParameter())
            slot.flags |= CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED;
        slot.minimum = spec.minimum;
        slot.maximum = spec.maximum;
        slot.defaultValue = spec.defaultValue;

        // Two ids that hash alike would mix up automation: refuse to start instead.
        for (const auto& other : slots)
            if (other.id == slot.id)
                return false;

        indexToSlot[(size_t) index] = (int) slots.size();
        slots.push_back (slot);
    }

    hostGestures.assign (slots.size(), HostGesture::none);
    // Atomics because the audio thread sets these flags and the main thread clears them.
    changedByHost = std::make_unique<std::atomic<bool>[]> (slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
        changedByHost[i].store (false);
    return true;
}

//==============================================================================
const Plugin::ParameterSlot* Plugin::findSlot (clap_id id, void* cookie) const noexcept
{
    // The cookie is taken only if it points inside slots and carries the same id; any other cookie
    // falls back to the search by id.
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

    // Events are applied in the host's order, so a later value for the same parameter wins.
    for (uint32_t i = first; i < endExclusive; ++i)
        applyInputEvent (in->get (in, i), onAudioThread);
}

void Plugin::applyInputEvent (const clap_event_header_t* header, bool onAudioThread) noexcept
{
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;
    // The size check keeps a short event from being read past its end; other event types are
    // ignored here.
    if (header->type == CLAP_EVENT_PARAM_VALUE && header->size >= sizeof (clap_event_param_value_t))
        applyHostValue (*reinterpret_cast<const clap_event_param_value_t*> (header), onAudioThread);
}

void Plugin::applyHostValue (const clap_event_param_value_t& event, bool onAudioThread) noexcept
{
    const auto* slot = findSlot (event.param_id, event.cookie);
    if (slot == nullptr || ! std::isfinite (event.value))
        return;

    auto* parameter = slot->parameter;
    // Out-of-range host values are clamped first: 12 sent to a slot ranged 0 to 10 is applied as
    // 10.
    const auto plain = juce::jlimit (slot->minimum, slot->maximum, event.value);
    const auto normalised = parameter->convertTo0to1 ((float) plain);

    if (onAudioThread)
    {
        // Only atomic stores here; the listeners hear of it on the main thread.
        parameter->setValue (normalised);
        if (slot->rawValue != nullptr)
        {
            // Reads the value back from the parameter, so the raw value matches what the parameter
            // holds after setValue rather than the host's number.
            slot->rawValue->store (parameter->convertFrom0to1 (parameter->getValue()));
            temolanProcessor->noteRawValueWritten();
        }
        changedByHost[(size_t) slotIndexOf (slot)].store (true);
        anyChangedByHost.store (true);
        return;
    }

    // Without the suppression, the listener call that setValueNotifyingHost triggers would queue
    // this same value back out to the host.
    const ScopedEchoSuppression echo (this);
    parameter->setValueNotifyingHost (normalised);
}

void Plugin::paramFlush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    if (processor == nullptr)
        return;

    // While active the host flushes on the audio thread, otherwise on the main thread.
    const bool onAudioThread = active.load();
    // deliverUndrainedChanges compares this count with earlier ones to tell whether the host still
    // drains the outgoing queue.
    hostDrainCalls.fetch_add (1, std::memory_order_relaxed);
    // A missing size callback counts as no events.
    const uint32_t eventCount = (in != nullptr && in->size != nullptr) ? in->size (in) : 0;
    applyInputEvents (in, 0, eventCount, onAudioThread);
    drainOutgoingEvents (out);

    // Asks the host for a main-thread callback so that the flagged changes can reach the
    // listeners.
    if (onAudioThread && anyChangedByHost.load() && host != nullptr && host->request_callback != nullptr)
        host->request_callback (host);
}

void Plugin::notifyListenersOfHostChanges()
{
    // The summary flag is cleared before the slot flags are read, so a value stored during the
    // loop sets it again and is handled on the next call.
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
        if (temolanProcessor != nullptr)
            temolanProcessor->getPresetManager().parameterChanged (parameter->getParameterID(),
                                                      parameter->convertFrom0to1 (parameter->getValue()));
    }
}

//==============================================================================
bool Plugin::isAudioThread() const noexcept
{
    // Without the host's thread-check extension no caller counts as the audio thread, so
    // pushOutgoing always asks the host to flush.
    return hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread != nullptr
        && hostThreadCheck->is_audio_thread (host);
}

void Plugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Skips echoes of host changes and indexes that have no slot.
    if (echoSuppressedFor == this || index < 0 || index >= (int) indexToSlot.size() || indexToSlot[(size_t) index] < 0)
        return;

    const int slot = indexToSlot[(size_t) index];
    // The host is sent plain values: the normalised value is converted with the slot's parameter.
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

bool Plugin::paramInfo (uint32_t index, clap_param_info_t* info) const noexcept
{
    if (info == nullptr || index >= slots.size())
        return false;

    const auto& slot = slots[index];
    // Zeroing clears the fields that are not set here; the name is cut short to leave room for its
    // terminator.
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

    // The value is clamped to the slot's range before its text is made, and size minus one leaves
    // room for the terminator.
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
    // A normalised result outside 0 to 1 is clamped, and a non-finite plain value counts as a
    // failed parse.
    const auto plain = (double) slot->parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
    if (! std::isfinite (plain))
        return false;
    *value = plain;
    return true;
}
} // namespace temolan::clap
