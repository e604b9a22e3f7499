#pragma once

#include <juce_graphics/juce_graphics.h>

namespace temolan
{
/** An opaque image laid out as a window's pixels on Linux (four bytes a pixel, blue, green,
    red and one unused). JUCE's renderer copies such an image into an image of the same layout
    row by row with memcpy; between any other pair of layouts it converts or blends each pixel.
    The window peer paints opaque windows into this layout, so a picture kept in it for a
    window costs a plain copy on every repaint. It starts black. */
juce::Image makeOpaqueImage (int width, int height);

/** An image of makeOpaqueImage holding what JUCE's renderer leaves when it draws the given
    image (premultiplied) over a new one at full opacity. For an ARGB image of four bytes a
    pixel that is its colour bytes as they are, copied in bands of rows at once: a large new
    image costs most in the first write to each of its pages. */
juce::Image makeOpaqueCopy (const juce::Image& image);

/** Blends a layer (an ARGB image, premultiplied) over an opaque picture into target, in the
    given area of the layer's pixels: the picture's pixel at (x, y) + pictureOffset lies under
    the layer's pixel (x, y), and the result goes to target's (x, y). Every result is the one
    JUCE's renderer gives when it draws the layer at full opacity over that pixel, at a fraction
    of its cost. picture and target are images of makeOpaqueImage, target at least the layer's
    size. Does nothing, and returns false, when the images are not of those layouts or the area
    does not lie inside the layer and, moved by pictureOffset, inside the picture. */
bool blendOverPicture (const juce::Image& picture, juce::Point<int> pictureOffset, const juce::Image& layer,
                       juce::Rectangle<int> area, juce::Image& target);

/** As blendOverPicture, with the layer placed with its top-left pixel at layerAt in target:
    the layer's pixels that fall inside targetPixels (pixels of target) are blended over the
    picture into target, the rest of target is left alone. Does nothing, and returns false,
    when any of them would not lie inside the picture or target, or the images are not of
    those layouts. */
bool blendOverPictureInto (const juce::Image& picture, juce::Point<int> pictureOffset, const juce::Image& layer,
                           juce::Point<int> layerAt, const juce::RectangleList<int>& targetPixels, juce::Image& target);

/** Copies an opaque picture, placed with its top-left pixel at pictureAt in target, into
    target's pixels in area. Both are images of makeOpaqueImage. Does nothing, and returns
    false, when the area does not lie inside target and, moved, inside the picture. */
bool copyPicture (const juce::Image& picture, juce::Point<int> pictureAt, juce::Rectangle<int> area, juce::Image& target);

/** Draws an image with its top-left pixel at `at` in target, at full opacity, into target's
    pixels in targetPixels, with the results JUCE's renderer gives: an image of makeOpaqueImage
    copied, an ARGB one (premultiplied) blended over target's pixels. target is an image of
    makeOpaqueImage. Does nothing, and returns false, when the images are of other layouts or
    the pixels do not lie inside target. */
bool drawOverOpaque (const juce::Image& image, juce::Point<int> at, const juce::RectangleList<int>& targetPixels,
                     juce::Image& target);
} // namespace temolan
