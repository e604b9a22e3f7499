#pragma once

#include "ui/toolkit/PictureKeeper.h"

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
    followed by their own repaint: a parent's repaint does not reach it. The picture follows
    PictureKeeper's rule: JUCE's word that the component changed is what forgets it. */
class KeptPicture : public juce::CachedComponentImage
{
public:
    explicit KeptPicture (juce::Component& owner, std::function<juce::int64()> lookState = {});

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** How many times the component was painted into the image. */
    int paintCount() const noexcept { return kept.madeCount(); }

private:
    struct Key
    {
        PictureBasis basis;
        juce::int64 look = 0;
        bool opaque = false;
        auto tie() const { return std::tie (basis, look, opaque); }
    };

    juce::Component& owner;
    std::function<juce::int64()> lookState;
    PictureKeeper<Key> kept;

    JUCE_DECLARE_NON_COPYABLE (KeptPicture)
};
} // namespace temolan
