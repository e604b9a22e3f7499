#include "ui/editor/Canvas.h"

#include "ui/toolkit/OpaqueImage.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"
#include "ui/toolkit/WindowRenderer.h"

#include <algorithm>

namespace temolan
{
namespace
{
// Rows of the canvas picture copied as one piece on a repaint: 16 to 128 cost the same.
constexpr int staticLayerBandRows = 32;
} // namespace

void Canvas::addPanel (LayeredPanel& panel)
{
    addAndMakeVisible (panel);
    panel.canvas = this;
    if (std::find (panels.begin(), panels.end(), &panel) == panels.end())
        panels.push_back (&panel);
}

std::vector<LayeredPanel*> Canvas::getPanels() const
{
    std::vector<LayeredPanel*> children;
    for (auto* panel : panels)
        if (panel->getParentComponent() == this)
            children.push_back (panel);
    return children;
}

void Canvas::forgetPanel (LayeredPanel* panel)
{
    panels.erase (std::remove (panels.begin(), panels.end(), panel), panels.end());
}

void Canvas::markStaticLayersStale() noexcept
{
    staticLayers.forget();
    staticLayersStale = true;
}

bool Canvas::redrawStaleStaticLayers()
{
    // While the panels draw their own static layers (a background of another scale), the kept
    // ones are drawn again when they are shown (showStaticLayers).
    if (! staticLayersStale || ! staticLayersInBackground)
        return false;
    drawStaticLayers (shownLayers.scale);
    return true;
}

void Canvas::renderBackground (float pixelScale)
{
    background = renderCanvasBackground (pixelScale, backgroundCards, wells);
    drawStaticLayers (pixelScale);
}

void Canvas::drawStaticLayers (float pixelScale)
{
    StaticLayersKey key { pixelScale, background.image, {}, getPaletteVersion(), getLanguageChangeCount() };
    for (auto* panel : getPanels())
        key.panels.push_back (panel->isVisible() ? panel->getBounds() : juce::Rectangle<int>());

    shownLayers = staticLayers.get (key, [&] (StaticLayers& layers) { drawStaticLayersInto (layers, pixelScale); });
    staticLayersStale = false;

    showStaticLayers (true);
}

void Canvas::drawStaticLayersInto (StaticLayers& layers, float pixelScale)
{
    // The panels' grids, scales and captions do not move either: drawn once into a copy of
    // the background, they cost nothing on the panels' repaints. A background kept for a
    // scale within a hundredth of the window's is resampled to it here once, so that every
    // repaint copies pixels instead of resampling them.
    //
    // The copy is opaque and laid out as the window's pixels: a repaint copies its rows into
    // the window's image, where an image with alpha, or of three bytes a pixel, would be
    // blended or converted pixel by pixel.
    auto& image = layers.image;
    if (background.scale == pixelScale)
        image = makeOpaqueCopy (background.image);
    else
    {
        image = makeOpaqueImage (juce::jmax (1, juce::roundToInt ((float) canvasWidth * pixelScale)),
                                 juce::jmax (1, juce::roundToInt ((float) canvasHeight * pixelScale)));
        juce::Graphics resampled (image);
        resampled.fillAll (Palette::background);
        resampled.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        resampled.drawImageTransformed (background.image, juce::AffineTransform::scale (pixelScale / background.scale));
    }
    layers.scale = pixelScale;
    layers.bands.clear();
    for (int top = 0; top < image.getHeight(); top += staticLayerBandRows)
        layers.bands.push_back (image.getClippedImage ({ 0, top, image.getWidth(), juce::jmin (staticLayerBandRows, image.getHeight() - top) }));

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));

    for (auto* panel : getPanels())
        if (panel->isVisible())
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (panel->getPosition());
            g.reduceClipRegion (panel->getLocalBounds());
            panel->paintStaticLayer (g);
        }
}

void Canvas::showStaticLayers (bool inBackground)
{
    if (inBackground && staticLayersStale && shownLayers.image.isValid())
    {
        drawStaticLayers (shownLayers.scale); // which shows them
        return;
    }

    // A background of another scale than the window's would show the layers resampled:
    // until it is rendered again the panels draw their own.
    staticLayersInBackground = inBackground && shownLayers.image.isValid();

    for (auto* panel : getPanels())
    {
        panel->staticLayerInBackground = staticLayersInBackground && panel->isVisible();
        panel->canvasPicture = panel->staticLayerInBackground ? shownLayers.image : juce::Image();
        panel->canvasPictureScale = shownLayers.scale;
        panel->paintsCanvasPicture = panel->staticLayerInBackground && panel->paintsCanvasPictureWhenAsked();
    }

    repaint();
}

void Canvas::paint (juce::Graphics& g)
{
    if (background.image.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        if (staticLayersInBackground)
        {
            // Panels that paint the picture under themselves write those pixels once, with
            // their layer blended over it.
            juce::Graphics::ScopedSaveState picture (g);
            for (auto* panel : panels)
                if (panel->paintsCanvasPicture && panel->isVisible() && panel->getParentComponent() == this)
                    g.excludeClipRegion (panel->getBounds());

            // Drawn whole by JUCE, the picture would be clipped as one region the size of the
            // repaint's bounds, the gaps between its areas cut out line by line; band by band
            // each clip is small and a band beyond the bounds costs nothing. Straight into the
            // window's image it is a copy of the areas' rows. The same pixels land in the same
            // places.
            const float scale = shownLayers.scale;
            if (! drawStraightIntoWindow (g, shownLayers.image, juce::AffineTransform::scale (1.0f / scale)))
            {
                for (size_t i = 0; i < shownLayers.bands.size(); ++i)
                {
                    const auto& band = shownLayers.bands[i];
                    const float top = (float) ((int) i * staticLayerBandRows);
                    const auto inCanvas = juce::Rectangle<float> (0.0f, top, (float) band.getWidth(), (float) band.getHeight()) / scale;
                    if (g.clipRegionIntersects (inCanvas.getSmallestIntegerContainer()))
                        g.drawImageTransformed (band, juce::AffineTransform::translation (0.0f, top).scaled (1.0f / scale));
                }
            }
        }
        else
            g.drawImageTransformed (background.image, juce::AffineTransform::scale (1.0f / background.scale));
    }
    else
        g.fillAll (Palette::background);

    SectionHost::paint (g);
}
} // namespace temolan
