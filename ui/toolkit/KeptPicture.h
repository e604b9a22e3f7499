#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace temolan
{
/** Keeps what a component paints (with its children) as an image of device pixels and draws
    it on whole pixels of the window, so an unchanged component costs a copy or a blend
    instead of its paths and gradients. It paints the component again after JUCE marks it
    changed (any repaint of it or of a child), when its size, its scale or its place inside
    a pixel of the window changes, or when lookState, for what changes its look without a
    repaint, returns another value. Only for components whose every other change of look is
    followed by their own repaint: a parent's repaint does not reach it. */
class KeptPicture : public juce::CachedComponentImage
{
public:
    explicit KeptPicture (juce::Component& owner, std::function<juce::int64()> lookState = {});

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** How many times the component was painted into the image. */
    int paintCount() const noexcept { return paints; }

private:
    juce::Component& owner;
    std::function<juce::int64()> lookState;
    juce::Image image;
    bool valid = false;
    float keptScale = 0.0f;
    juce::Point<float> keptOffset;
    juce::Rectangle<int> keptPixels;
    juce::int64 keptLook = 0;
    int paints = 0;

    JUCE_DECLARE_NON_COPYABLE (KeptPicture)
};
} // namespace temolan
