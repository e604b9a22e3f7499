#pragma once

#include <juce_core/juce_core.h>

namespace temolan
{
/** The version this build carries ("1.1.0"): the project's version in CMakeLists.txt, which also
    names the plug-in to its hosts. */
juce::String productVersion();
} // namespace temolan
