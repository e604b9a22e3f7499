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

// Whether input events wait in the window system library's own queue, where an Xlib call
// that read a reply (a property or pointer query) left them: JUCE's event loop waits on the
// connection's socket and does not see them until more data arrives there.
bool windowEventsAreQueued();

// Hands the events waiting in that queue to JUCE's event handler now.
void dispatchQueuedWindowEvents();

// Asks the window system to send a held key's auto-repeat as presses alone, without the
// release before each; false where it cannot (no X connection, or a server without it).
bool requestDetectableKeyRepeat();

// Makes a dialog window a transient of the top-level window that holds `ownerWindow` (both
// native window handles), so that a window manager stacks it above that window and never
// lets a click on the window sink it. False when there is no window system connection.
bool keepWindowAbove (void* dialogWindow, void* ownerWindow);

// Whether the window system shows a native window now (mapped, with every ancestor mapped):
// a window asked to show appears only when the server, or a window manager, has mapped it.
// True where there is no window system connection to ask.
bool isWindowViewable (void* window);
} // namespace bmc::platform
