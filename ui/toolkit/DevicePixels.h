#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
class Component;
}

namespace temolan
{
/** Where points of a component lie in the device pixels of its window, painting it at a pixel
    scale; invalid when the component is its own window or its axes are flipped. */
struct WindowPixels
{
    WindowPixels (const juce::Component& component, float scale);

    bool isValid() const noexcept { return window != nullptr; }

    /** The origin of the component, or of another in the same window. */
    juce::Point<float> originOf (const juce::Component& c) const;

private:
    const juce::Component* window = nullptr;
    juce::Point<float> perWindowUnit;
};

/** Whether a coordinate in device pixels lies close to halfway between two pixels' edges:
    there JUCE's renderer, rounding an image's place to the nearest pixel, decides by its own
    float arithmetic, and the same place reached another way could land a pixel apart. */
bool isNearHalfwayBetweenPixels (float v) noexcept;

/** Where the component's origin falls inside a pixel of the window it is painted in, at
    the given pixel scale: under a scale of the window that is not whole, the origin need
    not lie on a pixel's edge. An image drawn at this offset and placed on whole pixels
    is what drawing in place would give. Within 1/1000 of a pixel of an edge it is 0. */
juce::Point<float> pixelOffsetInWindow (const juce::Component& component, float scale);

/** The device pixels a component's area r covers at a pixel scale, with the component's
    origin at offset inside its pixel (pixelOffsetInWindow). */
juce::Rectangle<int> devicePixels (juce::Rectangle<float> r, float scale, juce::Point<float> offset);

/** The area r of a component with its edges moved to the nearest pixel edges of the screen
    (at least a pixel across), in the component's units, at a pixel scale and with its origin
    at offset inside its pixel (pixelOffsetInWindow). JUCE fills a whole-unit rectangle under
    a scale that is not whole over every pixel it touches, and the float arithmetic of a
    repaint's origin decides whether an edge lying on a pixel's edge touches the pixel beside
    it: a one-unit rule comes out one or two pixels wide. Filled as floats these edges land on
    the same pixels in every repaint. */
juce::Rectangle<float> onWholePixels (juce::Rectangle<float> r, float scale, juce::Point<float> offset);

/** Fills the component's area r with the current colour on whole pixels of its window
    (onWholePixels): for rules and hairlines, which must not change width from one repaint
    to the next. */
void fillOnWholePixels (juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> r);

/** The transform that draws the component, at a pixel scale and with its origin at offset
    inside its pixel, into an image of device pixels whose top-left pixel is corner. */
juce::AffineTransform drawingInto (juce::Point<int> corner, float scale, juce::Point<float> offset);

/** Draws an image of device pixels at full opacity with its top-left pixel at `at` device
    pixels from the component's origin, snapped to whole pixels of the screen: the pixels
    are copied, not resampled. An image drawn through drawingInto (corner, scale, offset) goes
    at corner - offset. */
void drawOnWholePixels (juce::Graphics& g, const juce::Image& image, juce::Point<float> at, float scale);

/** The same for an image drawn with placement, a translation alone in device pixels. */
void drawOnWholePixels (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement);
} // namespace temolan
