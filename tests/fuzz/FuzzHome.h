#pragma once

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>

namespace temolan::fuzz
{
/** Once per fuzzing process: a message manager for the timers and listeners the product
    code starts, and a fresh temporary home, so no real preset or settings file is touched. */
inline void startFuzzHome()
{
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    if (juce != nullptr)
        return;

    const auto home = juce::File::createTempFile ("temolan-fuzz-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

/** Ends the fuzzing process when a property that must hold does not, so libFuzzer keeps the input. */
inline void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace temolan::fuzz
