#include "platform/DesktopCalls.h"

#include "platform/SystemCalls.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bmc::platform
{
namespace
{
juce::File findOnPath (const juce::String& name)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (name);
        if (candidate.existsAsFile())
            return candidate;
    }
    return {};
}
} // namespace

bool openFolderInFileBrowser (const juce::File& folder)
{
    if (folder == juce::File())
        return false;

    // JUCE's revealToUser hands the path to /bin/sh inside the command text, where a "$",
    // backtick or quote in a folder name would be run.
    const auto opener = findOnPath ("xdg-open");
    return opener != juce::File() && startProgram (opener, { folder.getFullPathName() });
}

std::optional<bool> isKeyForCharacterDown (juce::juce_wchar character)
{
    // X answers "up" for a key the layout does not have, so the answer is never "no key"
    // here; the editor also ends a held R that typed another letter on the next release.
    const auto lower = juce::CharacterFunctions::toLowerCase (character);
    const auto upper = juce::CharacterFunctions::toUpperCase (character);
    return juce::KeyPress::isKeyCurrentlyDown ((int) lower) || juce::KeyPress::isKeyCurrentlyDown ((int) upper);
}
} // namespace bmc::platform
