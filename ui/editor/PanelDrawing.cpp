#include "ui/editor/PanelDrawing.h"

#include "ui/toolkit/Fonts.h"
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

juce::Point<float> pixelOffsetInWindow (const juce::Component& component, float scale)
{
    auto* window = component.getTopLevelComponent();
    if (window == &component || window == nullptr)
        return {};

    const auto origin = window->getLocalPoint (&component, juce::Point<float>());
    const auto unit = window->getLocalPoint (&component, juce::Point<float> (1.0f, 1.0f)) - origin;
    if (! (unit.x > 0.0f && unit.y > 0.0f))
        return {};

    const float x = origin.x * scale / unit.x, y = origin.y * scale / unit.y;
    return { x - std::floor (x), y - std::floor (y) };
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
