#pragma once

#include <juce_core/juce_core.h>

// Children that a library starts for a quick question and leaves behind. JUCE asks the
// desktop's settings program (gsettings) for the display scale and the theme, waits 200 ms
// for the answer and then lets go of the child without waiting for its end: on a loaded
// machine every such question leaves a defunct process for the life of the program.
namespace bmc::platform
{
// Collects the exit status of every ended child of this process whose program name is one
// of `programNames`, so none of them stays defunct; returns how many. Children of other
// names are left alone: whoever started them reads their status.
int reapEndedChildren (const juce::StringArray& programNames);

// From now on collects such children as they end (on the signal that a child ended, through
// the message thread). For a program that owns its process: a plug-in leaves its host's
// signals alone. Call once, on the message thread, after JUCE's message manager exists.
// False when it could not be set up.
bool reapChildrenAsTheyEnd (const juce::StringArray& programNames);
} // namespace bmc::platform
