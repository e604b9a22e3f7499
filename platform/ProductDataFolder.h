#pragma once

#include <juce_core/juce_core.h>

namespace bmc::platform
{
/** The per-user folder of the product's settings and presets: BRINDLEMOSSCOVE/TEMOLAN in the
    application-data folder. Built by hand because JUCE's properties-file default puts the
    folder straight under the home folder on Linux. */
inline juce::File productDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("BRINDLEMOSSCOVE")
        .getChildFile ("TEMOLAN");
}
} // namespace bmc::platform
