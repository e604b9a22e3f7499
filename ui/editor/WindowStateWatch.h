#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace temolan
{
/** Whether the editor's window is minimised, kept between ticks. Asking the window system is
    a round trip to the X server that also pulls waiting input events into Xlib's own queue,
    where JUCE's event loop does not see them; so the answer is asked again only when the
    window may have changed (another window peer, the window moved, resized, raised, shown or
    hidden, the keyboard focus moved) and once a second besides, because an X window manager
    iconifies a window without any of those. Message thread only. */
class WindowStateWatch : private juce::ComponentListener,
                         private juce::FocusChangeListener
{
public:
    explicit WindowStateWatch (juce::Component& editorToWatch);
    ~WindowStateWatch() override;

    /** Whether the panels may tick now: always without a window peer (offscreen); with one,
        only while it is not minimised and every component up to the window is visible. */
    bool panelsMayTick();

    /** The window system's answer for a peer; tests count the calls. */
    std::function<bool (juce::ComponentPeer&)> askMinimised = [] (juce::ComponentPeer& peer) { return peer.isMinimised(); };

    /** Ticks after which the kept answer is asked again although nothing said it changed. */
    static constexpr int ticksBetweenChecks = 30;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { stale = true; }
    void componentBroughtToFront (juce::Component&) override { stale = true; }
    void componentVisibilityChanged (juce::Component&) override { stale = true; }
    void componentParentHierarchyChanged (juce::Component&) override { stale = true; }
    void globalFocusChanged (juce::Component*) override { stale = true; }

    void follow (juce::Component* window);
    bool visibleUpToWindow() const;

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> window;
    juce::ComponentPeer* askedPeer = nullptr;
    bool minimised = false;
    bool stale = true;
    int ticksSinceAsked = 0;
};
} // namespace temolan
