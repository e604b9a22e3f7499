#pragma once

#include "ui/toolkit/DevicePixels.h"

#include <juce_graphics/juce_graphics.h>

namespace temolan
{
class LayeredPanel;

/** Width of the text on one line in the font, rounded up to a whole pixel. Cached in one
    process-wide map that is emptied when it holds more than 4000 entries. Message thread
    (painting code) only. */
float measureTextWidth (const juce::Font& font, const juce::String& text);

/** Number of entries in measureTextWidth's cache. */
int measureTextWidthCacheSize();

/** A notice drawn in place of a panel's content: centred, at most two lines, 20 px in
    from the sides. */
void drawPanelMessage (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                       juce::Colour colour);

/** Draws a layer image (ARGB, premultiplied) of device pixels whose top-left pixel lies at
    layerAt device pixels from the panel's origin, as drawImageTransformed at low
    resampling quality draws it, but blended by the panel over the canvas's picture under
    it (blendOverPicture): straight into the window's image where its renderer is a
    WindowRenderer, else into scratch, which the window then takes as a plain copy. The
    panel must be painted with the canvas, as its window paints it, with nothing drawn
    under the layer since the canvas's picture. Where the picture's place under it is not
    known (no canvasPicture in the panel, the panel not a child of the canvas, the picture
    or the layer not on whole pixels of the window) it draws no layer and returns false, and
    the caller draws the layer itself. The pixels under the clip are blended, or with areas
    (in the panel's units) only those under areas: then the caller must have clipped the
    drawing to them. A panel that paints the canvas's picture (paintsCanvasPicture) gets
    the picture under the rest of its clip too, also when it returns false, and its areas
    count for nothing: it must not have clipped the drawing to them. */
bool drawLayerOverCanvasPicture (juce::Graphics& g, const LayeredPanel& panel, const juce::Image& layer,
                                 juce::Point<float> layerAt, juce::Image& scratch, const juce::RectangleList<int>* areas = nullptr);

/** Draws the canvas's picture under the clip, as the canvas draws it, where the panel
    paints the canvas's picture (paintsCanvasPicture); else nothing. For a paint that draws no
    layer over the picture. */
void drawCanvasPicture (juce::Graphics& g, const LayeredPanel& panel);

/** A fully rounded pill with an optional 1 px outline (skipped when its alpha is zero) and
    the text centred in it, never shortened with an ellipsis. */
void drawPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
               const juce::Font& font, juce::Colour fill, juce::Colour outline,
               juce::Colour textColour);
} // namespace temolan
