#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan::test
{
/** Counts the repaints a component asks for, without a window or a display: JUCE hands
    every repaint of a component to its cached image first. The component owns the spy
    (see spyOnRepaints). */
struct RepaintSpy : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++repaints; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { ++repaints; areas.add (area); return true; }
    void releaseResources() override {}

    int repaints = 0;
    juce::RectangleList<int> areas;
};

/** Installs a spy as the component's cached image; the component deletes it. */
inline RepaintSpy& spyOnRepaints (juce::Component& component)
{
    auto* spy = new RepaintSpy();
    component.setCachedComponentImage (spy);
    return *spy;
}
} // namespace temolan::test
