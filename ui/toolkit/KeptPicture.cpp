#include "ui/toolkit/KeptPicture.h"

#include "ui/toolkit/DevicePixels.h"
#include "ui/toolkit/OpaqueImage.h"

namespace temolan
{
KeptPicture::KeptPicture (juce::Component& c, std::function<juce::int64()> look)
    : owner (c), lookState (std::move (look))
{
}

void KeptPicture::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A see-through component is faded as a whole, which JUCE does while it paints.
    if (owner.getAlpha() < 1.0f || ! (scale > 0.0f) || owner.getWidth() <= 0 || owner.getHeight() <= 0)
    {
        owner.paintEntireComponent (g, false);
        return;
    }

    const auto offset = pixelOffsetInWindow (owner, scale);
    const auto pixels = devicePixels (owner.getLocalBounds().toFloat(), scale, offset);
    const juce::int64 look = lookState ? lookState() : 0;

    if (! valid || scale != keptScale || offset != keptOffset || pixels != keptPixels || look != keptLook)
    {
        const bool opaque = owner.isOpaque();
        if (! image.isValid() || image.getWidth() != pixels.getWidth() || image.getHeight() != pixels.getHeight()
            || (image.getFormat() == juce::Image::ARGB) == opaque)
        {
            image = opaque ? makeOpaqueImage (pixels.getWidth(), pixels.getHeight())
                           : juce::Image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
        }
        else if (! opaque)
        {
            image.clear (image.getBounds());
        }

        {
            juce::Graphics drawn (image);
            drawn.addTransform (drawingInto (pixels.getPosition(), scale, offset));
            // Where the bounds end inside a pixel, JUCE clips a component to them rounded to
            // the nearest pixel edge, not to every pixel they touch.
            drawn.reduceClipRegion (owner.getLocalBounds());
            owner.paintEntireComponent (drawn, true);
        }
        ++paints;
        valid = true;
        keptScale = scale;
        keptOffset = offset;
        keptPixels = pixels;
        keptLook = look;
    }

    drawOnWholePixels (g, image, pixels.getPosition().toFloat() - offset, scale);
}

bool KeptPicture::invalidateAll()
{
    valid = false;
    return true;
}

bool KeptPicture::invalidate (const juce::Rectangle<int>&)
{
    valid = false;
    return true;
}

void KeptPicture::releaseResources()
{
    image = juce::Image();
    valid = false;
}
} // namespace temolan
