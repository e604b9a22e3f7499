/*
 * Keeps a cached answer to whether the editor's window is off screen and asks the window system
 * again only when the answer is flagged stale, when the peer changes, or every ticksBetweenChecks
 * calls; component and focus listeners set stale through mayHaveChanged, and follow moves the
 * component listener to whichever window holds the peer.
 */
#include "ui/editor/WindowStateWatch.h"

#include "platform/DesktopCalls.h"

namespace temolan
{
WindowStateWatch::WindowStateWatch (juce::Component& editorToWatch) : editor (editorToWatch)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

WindowStateWatch::~WindowStateWatch()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Detaches from the followed window, so none of its notices reach a destroyed watch.
    follow (nullptr);
}

bool WindowStateWatch::isOffScreen (juce::ComponentPeer& peer)
{
    return peer.isMinimised() || ! bmc::platform::isWindowViewable (peer.getNativeHandle());
}

void WindowStateWatch::mayHaveChanged()
{
    stale = true;
    if (onWindowMayHaveChanged)
        onWindowMayHaveChanged();
}

void WindowStateWatch::follow (juce::Component* newWindow)
{
    if (window.getComponent() == newWindow)
        return;
    if (window != nullptr)
        window->removeComponentListener (this);
    window = newWindow;
    if (newWindow != nullptr)
        newWindow->addComponentListener (this);
    stale = true;
}

bool WindowStateWatch::visibleUpToWindow() const
{
    // Component::isShowing would ask the window system as well.
    for (auto* c = &editor; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

bool WindowStateWatch::panelsMayTick()
{
    auto* peer = editor.getPeer();
    if (peer == nullptr)
    {
        askedPeer = nullptr;
        return true;
    }

    follow (&peer->getComponent());

    // Asks again on a new peer, a stale flag, or the thirtieth tick since the last answer.
    if (peer != askedPeer || stale || ++ticksSinceAsked >= ticksBetweenChecks)
    {
        minimised = askMinimised (*peer);
        askedPeer = peer;
        stale = false;
        ticksSinceAsked = 0;
    }

    return ! minimised && visibleUpToWindow();
}
} // namespace temolan
