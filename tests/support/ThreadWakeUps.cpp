/*
 * Sums context switches for this process's threads with a given name by scanning /proc/self/task.
 * For each thread it reads the comm file to match the name and adds both counts from its status
 * file; no match gives 0.
 */
#include "support/ThreadWakeUps.h"

namespace temolan::test
{
long wakeUpsOfThreads (const juce::String& name)
{
    long total = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != name)
            continue;
        juce::StringArray lines;
        lines.addLines (task.getChildFile ("status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("voluntary_ctxt_switches") || line.startsWith ("nonvoluntary_ctxt_switches"))
                total += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }
    return total;
}
} // namespace temolan::test
