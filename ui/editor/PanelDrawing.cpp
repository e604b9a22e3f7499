/*
 * Helpers for painting editor panels: a cached text-width measure, a centred notice, a pill, and
 * the drawing of a panel's layer blended over the canvas's picture behind it.
 * drawLayerOverCanvasPicture first tries to write straight into the window's image through
 * placeInWindow and findTargetPixel. There it copies the picture under the clip and blends the
 * layer into the target. Failing that, it draws the picture through drawCanvasPicture, blends into
 * a scratch image the caller keeps, and draws that on whole pixels.
 */
#include "ui/editor/PanelDrawing.h"

#include "ui/editor/LayeredPanel.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/OpaqueImage.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/WindowRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <unordered_map>

namespace temolan
{
namespace
{
constexpr size_t maxCachedWidths = 4000;

std::unordered_map<juce::String, float>& widthCache()
{
    static std::unordered_map<juce::String, float> cache;
    return cache;
}

juce::String widthKey (const juce::Font& font, const juce::String& text)
{
    // Typeface, height and kerning separated by a character no font name contains.
    return font.getTypefaceName() + juce::String::charToString (0x1f)
         + font.getTypefaceStyle() + juce::String::charToString (0x1f)
         + juce::String (font.getHeight(), 4) + juce::String::charToString (0x1f)
         + juce::String (font.getExtraKerningFactor(), 5) + juce::String::charToString (0x1f)
         + text;
}
} // namespace

float measureTextWidth (const juce::Font& font, const juce::String& text)
{
    auto& cache = widthCache();
    // Past the limit the whole map is emptied rather than trimmed.
    if (cache.size() > maxCachedWidths)
        cache.clear();

    // Height is keyed to four decimals and kerning to five, so fonts that differ only below that
    // share an entry.
    const auto key = widthKey (font, text);
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    juce::GlyphArrangement line;
    line.addLineOfText (font, text, 0.0f, 0.0f);
    // Whitespace counts in the bounding box, and the width is rounded up: glyphs 37.2 px wide give
    // 38.
    const float width = std::ceil (line.getBoundingBox (0, -1, true).getWidth());
    cache.emplace (key, width);
    return width;
}

int measureTextWidthCacheSize()
{
    return (int) widthCache().size();
}

void drawPanelMessage (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                       juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (getFont (11.0f, 400, 0.0f));
    const juce::Rectangle<int> box (juce::roundToInt (area.getX() + 20.0f),
                                    juce::roundToInt (area.getY()),
                                    (int) std::max (area.getWidth() - 40.0f, 0.0f),
                                    (int) std::max (area.getHeight(), 0.0f));
    drawFittedText (g, text, box, juce::Justification::centred, 2);
}

namespace
{
// Where the canvas draws its picture, in the panel's space.
juce::AffineTransform canvasPicturePlacement (const LayeredPanel& panel)
{
    // Picture pixels become canvas units by dividing by canvasPictureScale, then shift by minus
    // the panel's position within the canvas. Example: with scale 2 and the panel at (100, 50),
    // picture pixel (200, 100) lands at the panel's origin.
    return juce::AffineTransform::scale (1.0f / panel.canvasPictureScale).translated (-panel.getPosition().toFloat());
}

// The pixels of r outside hole, in at most four rectangles.
template <typename Use>
void forEachOutside (juce::Rectangle<int> r, juce::Rectangle<int> hole, Use&& use)
{
    // Example: r (0, 0, 100, 100) and hole (40, 40, 20, 20) give the bands (0, 0, 100, 40) and (0,
    // 60, 100, 40) and the side strips (0, 40, 40, 20) and (60, 40, 40, 20). A hole touching an
    // edge yields empty parts, which are still passed to use.
    hole = hole.getIntersection (r);
    if (hole.isEmpty())
    {
        use (r);
        return;
    }
    use (r.withBottom (hole.getY()));
    use (r.withTop (hole.getBottom()));
    use (hole.withX (r.getX()).withRight (hole.getX()));
    use (hole.withX (hole.getRight()).withRight (r.getRight()));
}

// The picture (placed at found.at) under the clip, but for the pixels in except.
bool copyPictureUnderClip (const LayeredPanel& panel, const WindowPlacement& found, juce::Rectangle<int> except)
{
    auto target = found.renderer->getTarget();
    bool copied = true;
    for (const auto& r : *found.clip)
        forEachOutside (r, except, [&] (juce::Rectangle<int> part)
        {
            // copyPicture runs before the && so every part is copied even after one fails; the
            // result is false if any part failed.
            copied = copyPicture (panel.canvasPicture, found.at, part, target) && copied;
        });
    return copied;
}
} // namespace

void drawCanvasPicture (juce::Graphics& g, const LayeredPanel& panel)
{
    if (panel.paintsCanvasPicture && panel.canvasPicture.isValid() && panel.canvasPictureScale > 0.0f)
        drawOnWholePixels (g, panel.canvasPicture, canvasPicturePlacement (panel));
}

bool drawLayerOverCanvasPicture (juce::Graphics& g, const LayeredPanel& panel, const juce::Image& layer,
                                 juce::Point<float> layerAt, juce::Image& scratch, const juce::RectangleList<int>* areas)
{
    const auto& picture = panel.canvasPicture;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    auto* canvas = panel.getParentComponent();
    // The picture must have been made at the scale the window draws at now, to within one part in
    // ten thousand, or its pixels would not line up with the layer's.
    const bool usable = panel.staticLayerInBackground && picture.isValid() && layer.isValid() && canvas != nullptr
                        && scale > 0.0f && std::abs (panel.canvasPictureScale - scale) <= 1.0e-4f * scale;

    // Straight into the image the window paints into, where the clip is whole pixels: each
    // pixel is written once, where through scratch it is written twice and JUCE cuts its clip
    // out of every line of the copy.
    WindowPlacement found;
    juce::Point<int> at;
    if (usable && placeInWindow (g, canvasPicturePlacement (panel), found)
        && findTargetPixel (*found.renderer, juce::AffineTransform::translation (layerAt).scaled (1.0f / scale), at))
    {
        const auto layerPixels = layer.getBounds() + at;
        auto target = found.renderer->getTarget();
        // The picture is copied under the clip except where the layer goes, because the blend
        // writes those pixels itself.
        if ((! panel.paintsCanvasPicture || copyPictureUnderClip (panel, found, layerPixels))
            && blendOverPictureInto (picture, at - found.at, layer, at, *found.clip, target))
            return true;
    }

    // Whatever follows draws over the picture, which must then be there.
    drawCanvasPicture (g, panel);
    if (! usable)
        return false;

    const WindowPixels pixels (panel, scale);
    if (! pixels.isValid())
        return false;
    const auto componentOrigin = pixels.originOf (panel);

    // JUCE's renderer puts an image drawn on a translation alone on the nearest whole pixel.
    const auto nearestPixel = [] (juce::Point<float> p, juce::Point<int>& pixel)
    {
        if (isNearHalfwayBetweenPixels (p.x) || isNearHalfwayBetweenPixels (p.y))
            return false;
        pixel = { (int) std::floor (p.x + 0.5f), (int) std::floor (p.y + 0.5f) };
        return true;
    };
    juce::Point<int> layerPixel, canvasPixel;
    if (! nearestPixel (componentOrigin + layerAt, layerPixel)
        || ! nearestPixel (pixels.originOf (*canvas), canvasPixel))
        return false;
    // The picture's pixel under the layer's top-left pixel: a layer at device pixel (130, 80) over
    // a canvas at (10, 20) gives (120, 60).
    const auto pictureOffset = layerPixel - canvasPixel;

    // The layer's pixels under the clip (or under the areas in it), a pixel to spare.
    const auto clip = g.getClipBounds();
    const auto layerPixels = [&] (juce::Rectangle<int> r)
    {
        // Clip rectangles are in panel units. Example: scale 2, panel origin (10, 20) and layer
        // pixel (30, 40) turn r (5, 5, 10, 10) into (-10, -10, 20, 20), which is expanded to (-11,
        // -11, 22, 22) and cut to the layer's bounds.
        return (r.toFloat() * scale + componentOrigin - layerPixel.toFloat()).getSmallestIntegerContainer().expanded (1)
            .getIntersection (layer.getBounds());
    };
    // scratch is kept by the caller and remade by makeOpaqueImage only when the layer's size
    // changes.
    if (scratch.getWidth() != layer.getWidth() || scratch.getHeight() != layer.getHeight())
        scratch = makeOpaqueImage (layer.getWidth(), layer.getHeight());

    const auto blend = [&] (juce::Rectangle<int> r)
    {
        return r.isEmpty() || blendOverPicture (picture, pictureOffset, layer, layerPixels (r), scratch);
    };
    // A panel that paints the picture blends its whole clip, areas or not. Otherwise only each
    // area inside the clip is blended, and an empty one counts as success.
    if (areas == nullptr || panel.paintsCanvasPicture)
    {
        if (! blend (clip))
            return false;
    }
    else
    {
        for (const auto& area : *areas)
            if (! blend (area.getIntersection (clip)))
                return false;
    }

    // The whole scratch image is drawn; pixels outside what was blended this time keep what an
    // earlier paint left there.
    drawOnWholePixels (g, scratch, layerAt, scale);
    return true;
}

void drawPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
               const juce::Font& font, juce::Colour fill, juce::Colour outline,
               juce::Colour textColour)
{
    const float radius = area.getHeight() * 0.5f;
    g.setColour (fill);
    g.fillRoundedRectangle (area, radius);
    if (outline.getAlpha() != 0)
    {
        g.setColour (outline);
        g.drawRoundedRectangle (area, radius, 1.0f);
    }
    g.setColour (textColour);
    g.setFont (font);
    drawText (g, text, area, juce::Justification::centred, false);
}
} // namespace temolan
