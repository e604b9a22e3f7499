#pragma once

#include <juce_core/juce_core.h>

namespace temolan::test
{
/** The folder under the build tree where tests leave what a person may want to look at
    (pictures of the interface, rendered files); created on first use. */
juce::File testOutputFolder();
} // namespace temolan::test
