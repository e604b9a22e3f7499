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
} // namespace temolan
