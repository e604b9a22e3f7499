/*
 * Reads the window's native X handle from its peer and asks JUCE's X window system how many
 * shared-memory paints are still pending; without a peer, 0.
 */
#include "support/XPaints.h"

#include "support/XlibLast.h"

namespace temolan::test
{
int paintsAwaitingCompletion (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return 0;
    return juce::XWindowSystem::getInstance()->getNumPaintsPendingForWindow (
        (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
}
} // namespace temolan::test
