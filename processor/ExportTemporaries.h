#pragma once

#include <juce_core/juce_core.h>

/** The export's temporary files: "<target name>.part-<8 hex digits>.wav" beside the target,
    created new and locked (flock) by the export that writes them. */
namespace temolan::exportTemporaries
{
/** Whether the file name has the pattern of an export's temporary file. */
bool hasTemporaryName (const juce::String& fileName);

/** Removes, from the folder, the temporary files that an export ended without finishing (a
    killed or crashed program): files of the pattern, regular and no link, owned by this user,
    empty or holding a WAV header, and locked by no running export. Nothing else is touched.
    Returns how many were removed. */
int removeStale (const juce::File& folder);

/** Gives the open file the permission bits, owner and group of the existing file that it is
    about to replace, as far as the system lets this user (a file that does not exist yet
    changes nothing). */
void copyModeAndOwner (int descriptor, const juce::File& replaced);
} // namespace temolan::exportTemporaries
