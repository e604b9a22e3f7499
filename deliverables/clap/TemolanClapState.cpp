#include "deliverables/clap/TemolanClapShared.h"

#include "platform/UntrustedXml.h"

// The plug-in's state through the host's streams: the processor's own state bytes, read back only
// when they hold a state of its framing.
namespace temolan::clap
{
namespace
{
// A state larger than this is not ours: refuse it instead of reading without end.
constexpr size_t largestState = 64u << 20;
} // namespace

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

    // The host reads the restored values again, but not from inside its own load: a host that
    // restores a session loads our state and then applies its own saved values (Qtractor does),
    // and a rescan in between shows it its not yet applied values as changes, so the session
    // reopens as modified. The rescan waits for the host's next main-thread callback, after it
    // has finished restoring.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
    {
        valuesRescanPending.store (true);
        if (host->request_callback != nullptr)
            host->request_callback (host);
    }
    return true;
}
} // namespace temolan::clap
