/*
 * Lets a painter reach past juce::Graphics into the software renderer's current saved state: its
 * image, its transform and, when the clip is a plain rectangle list, that list. placeInWindow
 * checks in turn for such a renderer, for such a clip, and for whether an image drawn with a
 * transform lands on whole pixels (findTargetPixel). drawStraightIntoWindow then hands the image,
 * that pixel and the clip to drawOverOpaque.
 */
#include "ui/toolkit/WindowRenderer.h"

#include "ui/toolkit/DevicePixels.h"
#include "ui/toolkit/OpaqueImage.h"

#include <cmath>

namespace temolan
{
namespace
{
using RectangleListRegion = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;
}

WindowRenderer::WindowRenderer (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

WindowRenderer::WindowRenderer (const juce::Image& target, juce::Point<int> origin, const juce::RectangleList<int>& initialClip)
    : juce::LowLevelGraphicsSoftwareRenderer (target, origin, initialClip)
{
}

const juce::Image& WindowRenderer::getTarget() const noexcept
{
    return stack->image;
}

juce::AffineTransform WindowRenderer::getTransformWith (const juce::AffineTransform& t) const noexcept
{
    return stack->transform.getTransformWith (t);
}

const juce::RectangleList<int>* WindowRenderer::getClipPixels() const noexcept
{
    // dynamic_cast yields null for any other region type and for a null region, so both give
    // nullptr.
    if (auto* region = dynamic_cast<RectangleListRegion*> (stack->clip.get()))
        return &region->clip;
    return nullptr;
}

WindowRenderer* findWindowRenderer (juce::Graphics& g)
{
    return dynamic_cast<WindowRenderer*> (&g.getInternalContext());
}

bool findTargetPixel (const WindowRenderer& renderer, const juce::AffineTransform& t, juce::Point<int>& pixel)
{
    const auto placed = renderer.getTransformWith (t);
    // JUCE's tolerance for drawing an image as a copy of its pixels, and its rounding.
    constexpr float tolerance = 0.002f;
    // Only a pure translation passes: both scale terms within 0.002 of 1 and both shear terms
    // within 0.002 of 0.
    if (! (std::abs (placed.mat01) < tolerance && std::abs (placed.mat10) < tolerance
           && std::abs (placed.mat00 - 1.0f) < tolerance && std::abs (placed.mat11 - 1.0f) < tolerance))
        return false;
    // Rounds through 1/256 fixed point by adding half and shifting: 3.4 gives (870 + 128) >> 8 =
    // 3, and 3.6 gives (921 + 128) >> 8 = 4.
    const auto rounded = [] (float v) { return ((int) (v * 256.0f) + 128) >> 8; };
    const float x = placed.getTranslationX(), y = placed.getTranslationY();
    if (isNearHalfwayBetweenPixels (x) || isNearHalfwayBetweenPixels (y))
        return false;
    pixel = { rounded (x), rounded (y) };
    return true;
}

bool placeInWindow (juce::Graphics& g, const juce::AffineTransform& t, WindowPlacement& placement)
{
    placement.renderer = findWindowRenderer (g);
    placement.clip = placement.renderer != nullptr ? placement.renderer->getClipPixels() : nullptr;
    // The renderer and clip are filled in even when the result is false.
    return placement.clip != nullptr && findTargetPixel (*placement.renderer, t, placement.at);
}

bool drawStraightIntoWindow (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& t)
{
    WindowPlacement placement;
    if (! placeInWindow (g, t, placement))
        return false;
    // juce::Image is a shared handle, so this copy writes into the renderer's own pixels.
    auto target = placement.renderer->getTarget();
    return drawOverOpaque (image, placement.at, *placement.clip, target);
}
} // namespace temolan
