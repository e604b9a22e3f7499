#pragma once

#include <juce_core/juce_core.h>

namespace bmc::update
{
// One verified update list: what it offers and the installer that goes with it.
struct UpdateInfo
{
    juce::String version;
    juce::String date;       // kept, shown nowhere
    juce::String file;       // the installer's file name, safe to join to a folder
    juce::String sha256;     // 64 lower-case hexadecimal digits
    juce::int64 size = 0;    // bytes, 1 to 2^30
    juce::String notesEn, notesRu, notesEs;
};

enum class OfferDecision : int
{
    noUpdate = 0,
    skipped = 1,
    offer = 2
};
} // namespace bmc::update
