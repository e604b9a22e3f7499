#include "ui/editor/PanelDrawing.h"

#include "ui/editor/Animated.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/OpaqueImage.h"
#include "ui/toolkit/TextDrawing.h"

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
    if (cache.size() > maxCachedWidths)
        cache.clear();

    const auto key = widthKey (font, text);
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    juce::GlyphArrangement line;
    line.addLineOfText (font, text, 0.0f, 0.0f);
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

bool drawLayerOverCanvasPicture (juce::Graphics& g, const juce::Component& component, const Animated& animated,
                                 const juce::Image& layer, juce::Point<float> layerAt, juce::Image& scratch,
                                 const juce::RectangleList<int>* areas)
{
    const auto& picture = animated.canvasPicture;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    auto* canvas = component.getParentComponent();
    if (! animated.staticLayerInBackground || ! picture.isValid() || ! layer.isValid() || canvas == nullptr
        || ! (scale > 0.0f) || std::abs (animated.canvasPictureScale - scale) > 1.0e-4f * scale)
        return false;
    const WindowPixels pixels (component, scale);
    if (! pixels.isValid())
        return false;
    const auto componentOrigin = pixels.originOf (component);

    // JUCE's renderer puts an image drawn on a translation alone on the nearest whole pixel.
    // Close to halfway its own float arithmetic decides, and the layer could land a pixel off
    // the picture's pixels it was blended with.
    const auto nearestPixel = [] (juce::Point<float> p, juce::Point<int>& pixel)
    {
        for (const float v : { p.x, p.y })
            if (std::abs (v - std::floor (v) - 0.5f) < 0.05f)
                return false;
        pixel = { (int) std::floor (p.x + 0.5f), (int) std::floor (p.y + 0.5f) };
        return true;
    };
    juce::Point<int> layerPixel, canvasPixel;
    if (! nearestPixel (componentOrigin + layerAt, layerPixel)
        || ! nearestPixel (pixels.originOf (*canvas), canvasPixel))
        return false;
    const auto pictureOffset = layerPixel - canvasPixel;

    // The layer's pixels under the clip (or under the areas in it), a pixel to spare.
    const auto clip = g.getClipBounds();
    const auto layerPixels = [&] (juce::Rectangle<int> r)
    {
        return (r.toFloat() * scale + componentOrigin - layerPixel.toFloat()).getSmallestIntegerContainer().expanded (1)
            .getIntersection (layer.getBounds());
    };
    if (scratch.getWidth() != layer.getWidth() || scratch.getHeight() != layer.getHeight())
        scratch = makeOpaqueImage (layer.getWidth(), layer.getHeight());

    const auto blend = [&] (juce::Rectangle<int> r)
    {
        return r.isEmpty() || blendOverPicture (picture, pictureOffset, layer, layerPixels (r), scratch);
    };
    if (areas == nullptr)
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
