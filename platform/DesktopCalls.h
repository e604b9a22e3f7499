#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// The desktop's side of the editor: the system file browser and the keyboard layout.
namespace bmc::platform
{
// Shows a folder in the system file browser, and then tells `shown` on the message thread
// whether it was shown: false for an empty path, when no browser opener (xdg-open) could be
// started, or when the opener ended with a failure (a desktop without a file manager). An
// opener still running after `openerAnswerMs` counts as showing it (some desktops run the
// file manager in its place); the time is long because xdg-open is a long shell script, slow
// to fail on a loaded machine, and a shown folder needs no answer. The path reaches the
// opener as one argument, never through a shell, and the opener is waited for, so it never
// stays behind as a defunct process.
void openFolderInFileBrowser (const juce::File& folder, std::function<void (bool shown)> shown);
constexpr int openerAnswerMs = 15000;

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
