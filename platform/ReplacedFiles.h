#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Files that are rewritten whole (a user preset, a settings file): the new text goes to a
// temporary file beside the target, which is renamed over the target once it is complete, so
// a kill at any moment leaves the old file or the new one. The temporary is named
// "<target name>.saving-<8 hex digits>": no scan for the target's extension lists it, and it
// stays locked (flock) by its writer until it is renamed.
namespace bmc::platform::replacedFiles
{
/** Replaces target with the bytes, as above. False, and the target untouched, on any failure. */
bool replaceWithData (const juce::File& target, const void* data, size_t size);

/** The name a temporary of the target has up to its random part ("<target name>.saving-"). */
juce::String temporaryPrefixFor (const juce::File& target);

/** Whether the file name is that of a temporary: "<name>.saving-<8 hex digits>". */
bool isTemporaryName (const juce::String& fileName);

/** Where the number-th leftover of an interrupted save of target is kept (from 1): its name
    plus ".interrupted", then ".interrupted.2" and so on. */
juce::File getSetAsideFile (const juce::File& target, int number = 1);
constexpr int maximumSetAsideFiles = 10;

enum class Settled { kept, removed, setAside };

/** Settles one file that a save ended without renaming (a killed or crashed program), meant to
    replace target. A file that is no regular file of this user, or that a running save holds,
    is kept. One that holds nothing, or exactly what target holds, is removed. Any other is
    moved to the first free set-aside name of target; when all are taken it is removed (the
    set-aside files already keep earlier interrupted saves). */
Settled settleLeftover (const juce::File& leftover, const juce::File& target);

/** Settles, in the folder, every temporary of this scheme whose target has the extension
    (".tmpreset"), and every file for which oldLeftoverTarget names a target (temporaries of an
    earlier scheme; it returns no file for any other). Returns how many files were removed or set aside. */
int settleLeftovers (const juce::File& folder, const juce::String& targetExtension,
                     const std::function<juce::File (const juce::File&)>& oldLeftoverTarget = {});
/** Settles the temporaries of exactly this target: those of this scheme, and those that
    JUCE's TemporaryFile named "<target name without extension>_temp<hex><extension>" (for a
    target whose folder holds no user files of such names, as a settings file's). Returns how
    many files were removed or set aside. */
int settleLeftoversOf (const juce::File& target);
} // namespace bmc::platform::replacedFiles
