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

    const Key key { pictureBasis (owner, owner.getLocalBounds().toFloat(), scale), lookState ? lookState() : 0, owner.isOpaque() };
    const auto& pixels = key.basis.pixels;
    const auto& image = kept.get (key, [&] (juce::Image& picture)
    {
        if (key.opaque)
        {
            // The component fills every pixel of an opaque image itself.
            if (picture.getFormat() == juce::Image::ARGB || picture.getWidth() != pixels.getWidth()
                || picture.getHeight() != pixels.getHeight())
                picture = makeOpaqueImage (pixels.getWidth(), pixels.getHeight());
        }
        else
            makeBlankImage (picture, pixels.getWidth(), pixels.getHeight());

        juce::Graphics drawn (picture);
        drawn.addTransform (drawingInto (pixels.getPosition(), scale, key.basis.offset));
        // Where the bounds end inside a pixel, JUCE clips a component to them rounded to
        // the nearest pixel edge, not to every pixel they touch.
        drawn.reduceClipRegion (owner.getLocalBounds());
        owner.paintEntireComponent (drawn, true);
    });

    drawOnWholePixels (g, image, pixels.getPosition().toFloat() - key.basis.offset, scale);
}

bool KeptPicture::invalidateAll()
{
    kept.forget();
    return true;
}

bool KeptPicture::invalidate (const juce::Rectangle<int>&)
{
    kept.forget();
    return true;
}

void KeptPicture::releaseResources()
{
    kept.clear();
}
} // namespace temolan
