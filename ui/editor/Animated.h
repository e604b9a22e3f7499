#pragma once

#include <juce_graphics/juce_graphics.h>

namespace temolan
{
/** A component that the editor's 33 ms timer drives. tick reads the component's sources
    and decides by itself whether, and where, to repaint; a display panel draws its static
    layer in paintBackground, which its paint calls first unless the canvas has drawn that
    layer into its cached background (staticLayerInBackground). */
struct Animated
{
    virtual ~Animated() = default;
    virtual void tick() = 0;
    virtual void paintBackground (juce::Graphics&) {}

    /** Set by the canvas when its cached background holds this component's static layer. */
    bool staticLayerInBackground = false;

    /** Set with it: that background, as the canvas copies it under the component on every
        paint (an image of makeOpaqueImage), and its pixels per unit of the canvas. */
    juce::Image canvasPicture;
    float canvasPictureScale = 0.0f;

    /** Set with them for a component that can paint the canvas's picture under all of its area
        itself (paintsCanvasPictureWhenAsked): the canvas then leaves its area out, and every
        paint of the component must draw the picture under all of its clip before anything
        else (drawCanvasPicture, drawLayerOverCanvasPicture). Under a layer that the component
        blends over the picture, each pixel is then written once. */
    bool paintsCanvasPicture = false;
    virtual bool paintsCanvasPictureWhenAsked() const { return false; }
};
} // namespace temolan
