#pragma once

#include <juce_core/juce_core.h>

namespace temolan::test
{
/** The wake-ups (voluntary and involuntary context switches) so far of this program's
    threads with the given name, as /proc shows them (JUCE's timer thread is "JUCE Timer"). */
long wakeUpsOfThreads (const juce::String& name);
} // namespace temolan::test
