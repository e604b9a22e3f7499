#pragma once

#include <juce_graphics/juce_graphics.h>

namespace temolan
{
/** JUCE's software renderer, telling a painter what it paints into: the image, where a point
    of the current drawing space lands in it and which of its pixels the clip lets through. A
    painter that computes its pixels itself can then write them straight into the image, where
    drawing an image of them would copy them once more and cut JUCE's clip out of each line.
    The window's look makes one for every paint of a window, and an image of makeOpaqueImage
    for every Graphics on it. */
class WindowRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit WindowRenderer (const juce::Image& target);
    WindowRenderer (const juce::Image& target, juce::Point<int> origin, const juce::RectangleList<int>& initialClip);

    /** The image painted into now: inside a transparency layer, the layer's image. */
    const juce::Image& getTarget() const noexcept;

    /** The current drawing space, followed by t, in pixels of getTarget. */
    juce::AffineTransform getTransformWith (const juce::AffineTransform& t) const noexcept;

    /** The pixels of getTarget the clip lets through, where it is a list of rectangles that
        paint their pixels whole; nullptr where the clip has soft edges (a path, an image's
        alpha) or is empty. Valid until the clip or the state changes. */
    const juce::RectangleList<int>* getClipPixels() const noexcept;
};

/** The renderer painting into g when it is a WindowRenderer, else nullptr. */
WindowRenderer* findWindowRenderer (juce::Graphics& g);
} // namespace temolan
