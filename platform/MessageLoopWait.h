#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace bmc::platform
{
/*  Lets a thread that pumps JUCE's messages itself (a plug-in's own message thread, while no
    host loop runs them) sleep until there is something to handle: a posted message, an X
    event, a timer descriptor of ours, any descriptor JUCE's loop watches. JUCE's own plug-in
    threads looked every millisecond instead, hundreds of wake-ups a second with nothing to do.

    JUCE's own wait cannot serve: it holds the loop's lock while it sleeps, so a host thread
    that registers a descriptor (an editor made on the host's thread) would wait for it. This
    one waits on a copy of the descriptors and is woken when the set changes or by wake().

    wait() on the pumping thread only; wake() from any thread. */
class MessageLoopWait final
{
public:
    MessageLoopWait();
    ~MessageLoopWait();

    /** Returns once a descriptor of the loop is ready to read, or wake() has been called since
        the last return (a wake before the wait is not lost). */
    void wait();

    /** Ends the current or next wait: to stop the pumping thread, or after changing what it
        has to look at. */
    void wake() noexcept;

private:
    // Wakes the wait when a descriptor is registered or removed (JUCE's own header for the
    // listener cannot be included twice, and JUCE's VST3 client includes it too).
    struct DescriptorsChanged;

    int wakeFd = -1;
    std::unique_ptr<DescriptorsChanged> descriptorsChanged;

    JUCE_DECLARE_NON_COPYABLE (MessageLoopWait)
};
} // namespace bmc::platform
