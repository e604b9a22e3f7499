#include "deliverables/clap/TemolanClapMessageLoop.h"

namespace juce
{
// JUCE's own Linux message pump (juce_events): polls its registered file descriptors, and with
// true returns at once when none is ready. Its plug-in clients call it the same way.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace temolan::clap
{
namespace
{
// A tick that keeps finding work (a repaint storm) still hands the thread back to the host.
constexpr int mostMessagesPerTick = 256;
constexpr int threadStopTimeoutMs = 10000;
} // namespace

MessageThread::MessageThread() : juce::Thread ("TEMOLAN messages")
{
    start();
}

MessageThread::~MessageThread()
{
    stop();
}

void MessageThread::start()
{
    if (isThreadRunning())
        return;
    startThread();
    started.wait (10000);
}

void MessageThread::stop()
{
    signalThreadShouldExit();
    loopWait.wake();
    stopThread (threadStopTimeoutMs);
}

void MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();

    while (! threadShouldExit())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            loopWait.wait();
}

//==============================================================================
int HostDrivenMessages::openCount = 0;

HostDrivenMessages::HostDrivenMessages()
{
    if (openCount++ == 0)
        messageThread->stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

HostDrivenMessages::~HostDrivenMessages()
{
    if (--openCount == 0)
        messageThread->start();
}

void HostDrivenMessages::dispatchPending()
{
    for (int i = 0; i < mostMessagesPerTick; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            return;
}
} // namespace temolan::clap
