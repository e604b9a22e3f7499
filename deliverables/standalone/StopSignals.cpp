/*
 * Turns SIGTERM and SIGINT into a call on the message thread. The handler writes one byte into a
 * pipe, and the event loop's callback for the pipe's read end drains it and runs the stop
 * function.
 */
#include "StopSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
int wakeUpPipe[2] = { -1, -1 };
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStopSignal (int signalNumber)
{
    // Only async-signal-safe calls here.
    if (stopRequested != 0)
    {
        // A second signal restores the default action and raises the signal again, so it ends the
        // process as if no handler were installed.
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
        return;
    }

    stopRequested = 1;
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (wakeUpPipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

bool installStopSignals (std::function<void()> stopAndQuit)
{
    // The pipe is non-blocking, so a full pipe makes the handler's write fail rather than block.
    if (::pipe2 (wakeUpPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;

    juce::LinuxEventLoop::registerFdCallback (wakeUpPipe[0], [stopAndQuit = std::move (stopAndQuit)] (int descriptor)
    {
        char bytes[16];
        while (::read (descriptor, bytes, sizeof (bytes)) > 0) {}

        stopAndQuit();
    });

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGTERM, &action, nullptr);
    ::sigaction (SIGINT, &action, nullptr);
    return true;
}
