/*
 * Builds the PictureBasis part of picture keys from an owner component, and makes blank ARGB
 * images for PictureKeeper's make callbacks. The basis records the owner's size, the palette
 * version and the language change count as they are at the call.
 */
#include "ui/toolkit/PictureKeeper.h"

#include "ui/toolkit/DevicePixels.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
PictureBasis pictureBasis (const juce::Component& owner, juce::Rectangle<float> area, float scale)
{
    return pictureBasis (owner, area, scale, pixelOffsetInWindow (owner, scale));
}

PictureBasis pictureBasis (const juce::Component& owner, juce::Rectangle<float> area, float scale, juce::Point<float> offset)
{
    return pictureBasisOfPixels (owner, devicePixels (area, scale, offset), scale, offset);
}

PictureBasis pictureBasisOfPixels (const juce::Component& owner, juce::Rectangle<int> pixels, float scale, juce::Point<float> offset)
{
    return { pixels, scale, offset, { owner.getWidth(), owner.getHeight() }, getPaletteVersion(), getLanguageChangeCount() };
}

void makeBlankImage (juce::Image& image, int width, int height)
{
    // Reuse needs a reference count of 1, because clearing pixels that another Image shares would
    // blank that picture too.
    if (image.isValid() && image.getFormat() == juce::Image::ARGB && image.getWidth() == width
        && image.getHeight() == height && image.getReferenceCount() == 1)
        image.clear (image.getBounds());
    else
        image = juce::Image (juce::Image::ARGB, width, height, true);
}
} // namespace temolan
