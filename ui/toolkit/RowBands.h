#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace temolan
{
/** The rows of an image of the given height split into bands to draw at the same time, one
    core each: no more than `cores` bands, eight at most, and none shorter than 96 rows unless
    the image is. Every row lies in exactly one band, in order. Bands start on rows divisible by
    4, so each row of a quarter-size copy is made from the rows of one band. */
std::vector<juce::Range<int>> splitIntoRowBands (int height, int cores);

/** As above, for this machine's cores. */
std::vector<juce::Range<int>> splitIntoRowBands (int height);

/** Calls work (i) for every i below count, each on a thread of its own but the first, which
    runs on the caller's; returns when all are done. Where no thread can be had, the work is
    done on the caller's thread. */
void forEachInParallel (size_t count, const std::function<void (size_t)>& work);

/** An image of its own to JUCE that shows the given rows of another image, in place: drawing
    into it writes the other image's memory. Several such views of one image's separate rows
    may be drawn into from several threads at once, where one JUCE image must not be. The view
    keeps the other image's pixels alive; rows outside it give an invalid image. */
juce::Image viewOfRows (const juce::Image& image, juce::Range<int> rows);

/** Points a bitmap at pixel (x, y) of `rows` rows laid out from firstRow on, for an image data
    of our own that hands JUCE its pixels in place. */
void pointBitmapAtRows (juce::Image::BitmapData& bitmap, juce::uint8* firstRow, int x, int y, int rows,
                        int lineStride, int pixelStride, juce::Image::PixelFormat format);
} // namespace temolan
