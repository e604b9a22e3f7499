#pragma once

#include "ui/editor/Animated.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
class Canvas;

/** A display panel drawn in two layers: a static layer (grids, scales, captions) and a live
    layer over it (what tick reads).

    The rule of the static layer: it may depend only on the panel's size, the palette and the
    language. The canvas draws the static layers of its visible panels once into its kept
    background (a picture kept by PictureKeeper's rule, keyed on those and the panels' places),
    and draws them again only when one of those changes or when a panel calls
    markStaticLayerStale. A static layer that depends on anything else (a setting, the sample
    rate) without calling it shows the old layer.

    paint is final and does the static-layer step: where the canvas's background holds the static
    layer it draws the live layer alone, anywhere else (a panel rendered on its own, or while the
    background is of another scale than the window) the static layer first. Add a panel to the
    canvas with Canvas::addPanel. */
class LayeredPanel : public juce::Component,
                     public Animated
{
public:
    ~LayeredPanel() override;

    void paint (juce::Graphics& g) final;

    /** Draws the static layer over whatever lies under the panel; the canvas calls it with the
        graphics of its background, paint with its own. */
    virtual void paintStaticLayer (juce::Graphics& g) = 0;

    /** Whether the panel can paint the canvas's picture under all of its area itself (see
        paintsCanvasPicture). */
    virtual bool paintsCanvasPictureWhenAsked() const { return false; }

    // Set by the canvas only (tests may clear them to see the panel draw its own layers).

    /** The canvas's kept background holds this panel's static layer. */
    bool staticLayerInBackground = false;

    /** Set with it: that background, as the canvas copies it under the panel on every paint (an
        image of makeOpaqueImage), and its pixels per unit of the canvas. */
    juce::Image canvasPicture;
    float canvasPictureScale = 0.0f;

    /** Set with them for a panel that paintsCanvasPictureWhenAsked: the canvas then leaves its
        area out, and every paint of the live layer must draw the picture under all of its clip
        before anything else (drawCanvasPicture, drawLayerOverCanvasPicture). Under a layer that
        the panel blends over the picture, each pixel is then written once. */
    bool paintsCanvasPicture = false;

protected:
    /** Draws what moves, over the static layer (or, where paintsCanvasPicture, over nothing). */
    virtual void paintLiveLayer (juce::Graphics& g) = 0;

    /** The static layer changed for a reason other than the size, the palette or the language:
        the canvas draws the static layers again before its next paint after the editor's tick. */
    void markStaticLayerStale();

private:
    friend class Canvas;
    juce::Component::SafePointer<Canvas> canvas;
};
} // namespace temolan
