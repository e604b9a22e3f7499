#pragma once

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace temolan::fuzz
{
/** Once per fuzzing process: a message manager for the timers and listeners the product
    code starts, and a fresh temporary home, so no real preset or settings file is touched.
    JUCE stays up until the process ends: libFuzzer leaves through exit(), and objects the
    targets keep between inputs must not outlive it. */
inline void startFuzzHome()
{
    static juce::ScopedJuceInitialiser_GUI* juce = nullptr;
    if (juce != nullptr)
        return;

    const auto home = juce::File::createTempFile ("temolan-fuzz-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    juce = new juce::ScopedJuceInitialiser_GUI();
}

/** Ends the fuzzing process when a property that must hold does not, so libFuzzer keeps the input. */
inline void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace temolan::fuzz
