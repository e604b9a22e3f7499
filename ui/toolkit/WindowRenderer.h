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

/** The pixel of the renderer's image where the top-left pixel of an image drawn with t in the
    current space lands, as JUCE's renderer puts it at low resampling quality: false where t is
    more than a translation, or lands close to halfway between two pixels (where float
    arithmetic done in another order could put it on the other). */
bool findTargetPixel (const WindowRenderer& renderer, const juce::AffineTransform& t, juce::Point<int>& pixel);

/** Where g paints straight into a WindowRenderer's image: the renderer, its clip of whole
    pixels and the pixel an image drawn with t lands on (findTargetPixel). */
struct WindowPlacement
{
    WindowRenderer* renderer = nullptr;
    const juce::RectangleList<int>* clip = nullptr;
    juce::Point<int> at;
};

/** False where g paints through no WindowRenderer, its clip has soft edges, or an image drawn
    with t would not land on whole pixels. */
bool placeInWindow (juce::Graphics& g, const juce::AffineTransform& t, WindowPlacement& placement);

/** Draws an image at full opacity with t, as drawImageTransformed at low resampling quality
    draws it, straight into a WindowRenderer's image under its clip: an image of
    makeOpaqueImage copied, an ARGB image blended. Draws nothing, and returns false, where g
    paints through no WindowRenderer with a clip of whole pixels, the image does not land on
    whole pixels (findTargetPixel) or the images are of other layouts. */
bool drawStraightIntoWindow (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& t);
} // namespace temolan
