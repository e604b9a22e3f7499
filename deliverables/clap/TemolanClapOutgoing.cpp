#include "deliverables/clap/TemolanClapShared.h"

// The plug-in side's changes on their way to the host: a lock-free queue that process() or
// flush() drains into the host's output events, and the way round for a host that does neither.
namespace temolan::clap
{
namespace
{
// How long changes wait for a process() or flush() before the host is taken for one that will
// not drain them (Qtractor with its transport stopped); longer when the host's blocks are. A host
// that answers request_flush late but does answer keeps its events and gestures in that time.
constexpr uint32_t drainPatienceMs = 1000;
} // namespace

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

bool Plugin::drainOutgoingEvents (const clap_output_events_t* out) noexcept
{
    if (outgoingDrainBusy.exchange (true, std::memory_order_acquire))
        return false;

    // Gestures left open when their end was dropped are closed at the first chance to send.
    if (out != nullptr)
        for (size_t i = 0; i < hostGestures.size(); ++i)
            if (hostGestures[i] == HostGesture::endOwed)
                sendGesture (CLAP_EVENT_PARAM_GESTURE_END, (int) i, out);

    int start1, size1, start2, size2;
    outgoingFifo.prepareToRead (outgoingFifo.getNumReady(), start1, size1, start2, size2);

    for (int i = 0; i < size1; ++i)
        sendOutgoing (outgoingEvents[(size_t) (start1 + i)], out);
    for (int i = 0; i < size2; ++i)
        sendOutgoing (outgoingEvents[(size_t) (start2 + i)], out);

    outgoingFifo.finishedRead (size1 + size2);
    outgoingDrainBusy.store (false, std::memory_order_release);
    return true;
}

void Plugin::sendOutgoing (const OutgoingEvent& item, const clap_output_events_t* out) noexcept
{
    if (item.slot < 0 || item.slot >= (int) slots.size())
        return;

    if (item.type == CLAP_EVENT_PARAM_VALUE)
        sendValue (item.slot, item.value, out);
    else
        sendGesture (item.type, item.slot, out);
}

void Plugin::sendValue (int slot, double value, const clap_output_events_t* out) noexcept
{
    if (out == nullptr || out->try_push == nullptr)
        return; // the values rescan that follows carries it

    auto& gesture = hostGestures[(size_t) slot];
    if (gesture == HostGesture::openWithoutValue)
        gesture = HostGesture::openWithValue;

    const auto& target = slots[(size_t) slot];
    clap_event_param_value_t event {};
    event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = target.id;
    event.cookie = const_cast<ParameterSlot*> (&target);
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    out->try_push (out, &event.header);
}

void Plugin::sendGesture (uint16_t type, int slot, const clap_output_events_t* out) noexcept
{
    auto& gesture = hostGestures[(size_t) slot];
    const bool begins = type == CLAP_EVENT_PARAM_GESTURE_BEGIN;

    if (out == nullptr || out->try_push == nullptr)
    {
        // Dropped for a rescan: the host must not see an end without its begin, nor keep a
        // begin without its end. A begin dropped while an end is owed leaves that end owed: it
        // closes the host's gesture, and this gesture's own end is not sent.
        if (begins)
        {
            if (gesture != HostGesture::endOwed)
                gesture = HostGesture::beginDropped;
        }
        else if (gesture == HostGesture::beginDropped)
            gesture = HostGesture::none;
        else if (gesture != HostGesture::none)
            gesture = HostGesture::endOwed;
        return;
    }

    if (! begins)
    {
        if (gesture == HostGesture::beginDropped || gesture == HostGesture::none)
        {
            gesture = HostGesture::none;
            return;
        }
        if (gesture != HostGesture::openWithValue)
        {
            const auto& target = slots[(size_t) slot];
            sendValue (slot, target.parameter->convertFrom0to1 (target.parameter->getValue()), out);
        }
    }

    clap_event_param_gesture_t event {};
    event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    event.param_id = slots[(size_t) slot].id;
    out->try_push (out, &event.header);
    gesture = begins ? HostGesture::openWithoutValue : HostGesture::none;
}

void Plugin::deliverUndrainedChanges()
{
    if (hostParams == nullptr || hostParams->rescan == nullptr || outgoingFifo.getNumReady() == 0)
    {
        outgoingWaiting = false;
        return;
    }

    const auto drainCalls = hostDrainCalls.load();
    const auto now = juce::Time::getMillisecondCounter();

    if (hostFoundIdle && drainCalls != drainCallsWhenFoundIdle)
        hostFoundIdle = false;

    // A host found idle a moment ago gets new changes at once; any other first gets the time
    // a drain takes.
    if (! hostFoundIdle)
    {
        if (! outgoingWaiting || drainCalls != drainCallsWhenWaitBegan)
        {
            outgoingWaiting = true;
            outgoingWaitingSinceMs = now;
            drainCallsWhenWaitBegan = drainCalls;
            return;
        }
        if (now - outgoingWaitingSinceMs < juce::jmax (drainPatienceMs, 2 * longestBlockMs))
            return;
    }

    if (! drainOutgoingEvents (nullptr))
        return;

    outgoingWaiting = false;
    hostFoundIdle = true;
    drainCallsWhenFoundIdle = drainCalls;

    // The values themselves: the host reads them all again, and records no automation for them.
    hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
}
} // namespace temolan::clap
