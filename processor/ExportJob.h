#pragma once

#include <juce_core/juce_core.h>

namespace temolan
{
/** One export request: the file to render, the WAV file to produce and the plug-in state
    (as getStateInformation gives it; may be empty) to render with. */
struct ExportJob
{
    juce::File source;
    juce::File target;
    juce::MemoryBlock state;
};
} // namespace temolan
