#include "ui/toolkit/WindowRenderer.h"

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
    if (auto* region = dynamic_cast<RectangleListRegion*> (stack->clip.get()))
        return &region->clip;
    return nullptr;
}

WindowRenderer* findWindowRenderer (juce::Graphics& g)
{
    return dynamic_cast<WindowRenderer*> (&g.getInternalContext());
}
} // namespace temolan
