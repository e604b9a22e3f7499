#include "ui/toolkit/DevicePixels.h"

#include "ui/toolkit/WindowRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace temolan
{
WindowPixels::WindowPixels (const juce::Component& component, float scale)
{
    auto* top = component.getTopLevelComponent();
    if (top == &component || top == nullptr)
        return;

    // The component's units in units of the window, from its ancestors' transforms: the
    // difference of two transformed points far from the window's origin would keep few of a
    // float's digits and put the origin hundredths of a pixel off.
    float unitX = 1.0f, unitY = 1.0f;
    for (auto* c = &component; c != top; c = c->getParentComponent())
    {
        const auto t = c->getTransform();
        if (t.mat01 != 0.0f || t.mat10 != 0.0f || ! (t.mat00 > 0.0f) || ! (t.mat11 > 0.0f))
            return;
        unitX *= t.mat00;
        unitY *= t.mat11;
    }
    window = top;
    perWindowUnit = { scale / unitX, scale / unitY };
}

juce::Point<float> WindowPixels::originOf (const juce::Component& c) const
{
    const auto p = window->getLocalPoint (&c, juce::Point<float>());
    return { p.x * perWindowUnit.x, p.y * perWindowUnit.y };
}

juce::Point<float> pixelOffsetInWindow (const juce::Component& component, float scale)
{
    const WindowPixels pixels (component, scale);
    if (! pixels.isValid())
        return {};
    // An origin a hair's breadth short of a pixel's edge is on it: JUCE's own float arithmetic
    // puts it either side, and a picture placed by the offset, or one drawn into it, would land
    // a pixel off.
    const auto inPixel = [] (float v)
    {
        const float offset = v - std::floor (v);
        return offset < 1.0e-3f || offset > 1.0f - 1.0e-3f ? 0.0f : offset;
    };
    const auto origin = pixels.originOf (component);
    return { inPixel (origin.x), inPixel (origin.y) };
}

juce::Rectangle<int> devicePixels (juce::Rectangle<float> r, float scale, juce::Point<float> offset)
{
    const int left = (int) std::floor (r.getX() * scale + offset.x), top = (int) std::floor (r.getY() * scale + offset.y);
    const int right = (int) std::ceil (r.getRight() * scale + offset.x), bottom = (int) std::ceil (r.getBottom() * scale + offset.y);
    return { left, top, juce::jmax (0, right - left), juce::jmax (0, bottom - top) };
}

juce::Rectangle<float> onWholePixels (juce::Rectangle<float> r, float scale, juce::Point<float> offset)
{
    if (! (scale > 0.0f))
        return r;
    const auto snap = [scale] (float start, float end, float origin, float& snappedStart, float& snappedEnd)
    {
        const float first = std::round (start * scale + origin);
        const float last = std::max (first + 1.0f, std::round (end * scale + origin));
        snappedStart = (first - origin) / scale;
        snappedEnd = (last - origin) / scale;
    };
    float left, right, top, bottom;
    snap (r.getX(), r.getRight(), offset.x, left, right);
    snap (r.getY(), r.getBottom(), offset.y, top, bottom);
    return { left, top, right - left, bottom - top };
}

void fillOnWholePixels (juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> r)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    g.fillRect (onWholePixels (r.toFloat(), scale, pixelOffsetInWindow (component, scale)));
}

juce::AffineTransform drawingInto (juce::Point<int> corner, float scale, juce::Point<float> offset)
{
    return juce::AffineTransform::scale (scale).translated (offset.x - (float) corner.x, offset.y - (float) corner.y);
}

bool isNearHalfwayBetweenPixels (float v) noexcept
{
    return std::abs (v - std::floor (v) - 0.5f) < 0.05f;
}

void drawOnWholePixels (juce::Graphics& g, const juce::Image& image, juce::Point<float> at, float scale)
{
    drawOnWholePixels (g, image, juce::AffineTransform::translation (at).scaled (1.0f / scale));
}

void drawOnWholePixels (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement)
{
    // JUCE would build an edge table of the image's area, cut the clip out of it and walk it
    // line by line; the same pixels go straight into a window's image.
    if (drawStraightIntoWindow (g, image, placement))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, placement);
}
} // namespace temolan
