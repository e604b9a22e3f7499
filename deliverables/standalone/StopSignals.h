#pragma once

#include <functional>

/** SIGTERM (a logout, a service manager, kill) and SIGINT (Ctrl+C in a terminal) end the
    standalone program in order instead of cutting it off: the handler only writes a byte into
    a pipe, and the message thread, woken by it, calls stopAndQuit. A second signal while that
    runs ends the program at once, as it would without the handler.

    Call on the message thread once JUCE's message manager exists (it installs a SIGINT
    handler of its own that this one replaces). Returns false when no pipe could be made; the
    signals then keep their default action. */
bool installStopSignals (std::function<void()> stopAndQuit);
