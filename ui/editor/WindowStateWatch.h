#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace temolan
{
/** Whether the editor's window is off screen (minimised, or not viewable: a host that closes
    a plug-in's window by hiding its own keeps ours mapped inside it), kept between ticks.
    Asking the window system is a round trip to the X server that also pulls waiting input
    events into Xlib's own queue, where JUCE's event loop does not see them; so the answer is
    asked again only when the window may have changed (another window peer, the window moved,
    resized, raised, shown, hidden or viewable again, the keyboard focus moved) and once a
    second of ticks besides, because an X window manager iconifies a window and a host hides
    its own without any of those. Each of those events is also passed on (onWindowMayHaveChanged),
    so that an editor which stopped ticking while off screen starts again at once. Message
    thread only. */
class WindowStateWatch : private juce::ComponentListener,
                         private juce::FocusChangeListener
{
public:
    explicit WindowStateWatch (juce::Component& editorToWatch);
    ~WindowStateWatch() override;

    /** Whether the panels may tick now: always without a window peer (offscreen); with one,
        only while it is not minimised and every component up to the window is visible. */
    bool panelsMayTick();

    /** The window system's answer for a peer, true when it is off screen; tests count the calls. */
    std::function<bool (juce::ComponentPeer&)> askMinimised = isOffScreen;

    /** Called after anything that may have brought the window back on screen (or taken it
        off); not from panelsMayTick. */
    std::function<void()> onWindowMayHaveChanged;

    /** Ticks after which the kept answer is asked again although nothing said it changed. */
    static constexpr int ticksBetweenChecks = 30;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { mayHaveChanged(); }
    void componentBroughtToFront (juce::Component&) override { mayHaveChanged(); }
    void componentVisibilityChanged (juce::Component&) override { mayHaveChanged(); }
    void componentParentHierarchyChanged (juce::Component&) override { mayHaveChanged(); }
    void globalFocusChanged (juce::Component*) override { mayHaveChanged(); }

    static bool isOffScreen (juce::ComponentPeer& peer);
    void mayHaveChanged();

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
