#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace temolan
{
/** The editor's tooltips. JUCE's tooltip window polls the pointer ten times a second and runs
    a timer of its own for as long as it exists, wherever the pointer is; this keeps one only
    while the pointer is over the owner, so a window nobody points at costs no wake-ups for
    tips it cannot show. Message thread only. */
class TooltipKeeper : private juce::MouseListener,
                      private juce::AsyncUpdater
{
public:
    TooltipKeeper (juce::Component& owner, int delayMs);
    ~TooltipKeeper() override;

    /** Tips on or off; on, a tip window is made when the pointer next enters the owner. */
    void setShown (bool shouldShow);
    bool isShown() const noexcept { return shown; }

    /** The owner's window went off screen with the pointer still over it (no exit comes then):
        no tip window until the pointer next moves over the owner. */
    void windowHidden() { window.reset(); }

    /** The tip window while one stands, else null. */
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void handleAsyncUpdate() override;
    void makeWindow();

    juce::Component& owner;
    const int delayMs;
    bool shown = true;
    std::unique_ptr<juce::TooltipWindow> window;
};
} // namespace temolan
