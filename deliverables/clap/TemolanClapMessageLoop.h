#pragma once

#include "platform/MessageLoopWait.h"

#include <juce_events/juce_events.h>

namespace temolan::clap
{
/*  JUCE's messages (timers, asynchronous updates, X11 events) run on one thread at a time.
    Without a window nothing needs the host's own event loop, so they run on a thread of ours,
    as JUCE's Linux plug-in clients do, sleeping until one of them is there. */
class MessageThread final : public juce::Thread
{
public:
    MessageThread();
    ~MessageThread() override;

    void start();
    void stop();

    void run() override;

private:
    juce::WaitableEvent started;
    bmc::platform::MessageLoopWait loopWait;
};

/*  While one of our windows is open, the host's main thread is JUCE's message thread: the
    window's X11 events must be handled where the host calls the window, and the host gives us
    its main thread only through its timers. Our own thread is stopped meanwhile, so two threads
    never pump the same queue; the last window to close starts it again. Main thread only. */
class HostDrivenMessages final
{
public:
    HostDrivenMessages();
    ~HostDrivenMessages();

    // Handles what is ready (X11 events, posted messages, due timers) without waiting.
    void dispatchPending();

    static int getOpenCount() noexcept { return openCount; }

private:
    juce::SharedResourcePointer<MessageThread> messageThread;
    static int openCount;

    JUCE_DECLARE_NON_COPYABLE (HostDrivenMessages)
};
} // namespace temolan::clap
