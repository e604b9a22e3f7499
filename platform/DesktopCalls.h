#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The desktop's side of the editor: the system file browser and the keyboard layout.
namespace bmc::platform
{
// Shows a folder in the system file browser. The path reaches the browser as one argument,
// never through a shell. False for an empty path or when no browser could be started.
bool openFolderInFileBrowser (const juce::File& folder);

// Whether the key that types `character` on the current keyboard layout is held; nothing
// when the layout has no key for it.
std::optional<bool> isKeyForCharacterDown (juce::juce_wchar character);
} // namespace bmc::platform
