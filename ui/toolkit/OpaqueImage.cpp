/*
 * Keeps opaque images in a four-byte RGB store whose fourth byte stays zero, and copies or blends
 * into them row by row rather than through JUCE's per-pixel drawing. makeOpaqueImage wraps a new
 * OpaquePixelData, and makeOpaqueCopy fills one from any image. blendOverPicture,
 * blendOverPictureInto and the ARGB branch of drawOverOpaque all go through blendAreas, which
 * checks the union of its areas and then runs blendRow on each row. copyPicture does plain row
 * copies and serves the other branch of drawOverOpaque. When blendAreas or copyPicture return
 * false they have written no pixel, and both return true on an empty area before any other check.
 */
#include "OpaqueImage.h"

#include "ui/toolkit/RowBands.h"
#include "ui/toolkit/WindowRenderer.h"

#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace temolan
{
namespace
{
// Pixel store behind makeOpaqueImage: an RGB image of four bytes a pixel, with rows packed
// lineStride bytes apart.
class OpaquePixelData : public juce::ImagePixelData
{
public:
    // A width or height of zero still gets one pixel of storage, so pixels is never left
    // unallocated; for w = 100 a row is 400 bytes.
    OpaquePixelData (int w, int h)
        : juce::ImagePixelData (juce::Image::RGB, w, h),
          lineStride (pixelStride * juce::jmax (1, w))
    {
        // Cleared, so the unused fourth bytes (which no drawing writes) compare equal too.
        pixels.calloc ((size_t) lineStride * (size_t) juce::jmax (1, h));
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Drawing through the returned context writes the pixels, so the image's listeners are
        // told of a change before it starts.
        sendDataChangeMessage();
        return std::make_unique<WindowRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        pointBitmapAtRows (bitmap, pixels, x, y, height, lineStride, pixelStride, pixelFormat);

        // Only writable access counts as a change; a read-only view sends no message.
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new OpaquePixelData (width, height);
        // The copy takes every byte, including the zero fourth bytes, over the same size the
        // constructor allocates.
        std::memcpy (copy->pixels, pixels, (size_t) lineStride * (size_t) juce::jmax (1, height));
        return *copy;
    }

    // New images that JUCE makes of this image's type are ordinary software images, so they do not
    // keep the four-byte layout.
    std::unique_ptr<juce::ImageType> createType() const override
    {
        return std::make_unique<juce::SoftwareImageType>();
    }

private:
    static constexpr int pixelStride = 4;
    const int lineStride;
    juce::HeapBlock<juce::uint8> pixels;
};
} // namespace

juce::Image makeOpaqueImage (int width, int height)
{
    return juce::Image (juce::ImagePixelData::Ptr (new OpaquePixelData (width, height)));
}

juce::Image makeOpaqueCopy (const juce::Image& image)
{
    // The copy has the source's size, and an invalid source returns it still black.
    auto copy = makeOpaqueImage (image.getWidth(), image.getHeight());
    if (! image.isValid())
        return copy;

    const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
    // Other formats, or ARGB data of another stride, are drawn by JUCE's renderer over the black
    // copy.
    if (image.getFormat() != juce::Image::ARGB || from.pixelStride != 4)
    {
        juce::Graphics g (copy);
        g.drawImageAt (image, 0, 0);
        return copy;
    }

    // Over black, a premultiplied colour blended at full opacity is the colour itself, and
    // the fourth byte of the opaque layout is never drawn.
    juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
    const auto bands = splitIntoRowBands (image.getHeight());
    // Each call copies only the rows of band i, reading and writing nothing outside them.
    forEachInParallel (bands.size(), [&] (size_t i)
    {
        for (int y = bands[i].getStart(); y < bands[i].getEnd(); ++y)
        {
            const auto* in = from.getLinePointer (y);
            auto* out = to.getLinePointer (y);
            for (int x = 0; x < from.width; ++x)
            {
                juce::uint32 pixel;
                std::memcpy (&pixel, in + 4 * x, 4);
                pixel &= 0x00ffffffu;   // blue, green, red kept, the alpha byte cleared (little-endian)
                std::memcpy (out + 4 * x, &pixel, 4);
            }
        }
    });
    return copy;
}

namespace
{
// True only for RGB data of four bytes a pixel, as OpaquePixelData stores it; any other RGB store
// is refused, not converted.
bool isOpaqueLayout (const juce::Image::BitmapData& pixels)
{
    return pixels.pixelFormat == juce::Image::RGB && pixels.pixelStride == 4;
}

// Each colour of the result is min (255, layer + picture * (256 - layer alpha) / 256), the
// division truncating, as JUCE's PixelRGB::blend computes it; the fourth byte stays 0.
void blendRow (const juce::uint8* under, const juce::uint8* layer, juce::uint8* out, int width)
{
    int x = 0;
   #if defined(__SSE2__)
    // full is 256 in each 16-bit lane, so full minus alpha matches rest in the scalar loop;
    // colours is the mask that zeroes every fourth byte after packing.
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16 (256), colours = _mm_set1_epi32 (0x00ffffff);
    const auto blendHalf = [&] (__m128i picture, __m128i over)
    {
        // Two pixels in 16-bit lanes; the alpha lane of each copied to its four lanes.
        const __m128i alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (over, 0xff), 0xff);
        // Each lane computes over + (picture * (256 - alpha) >> 8). The product is at most 255 *
        // 256 = 65280, which fits an unsigned 16-bit lane, and the logical shift keeps it
        // unsigned; the sum can reach 510 and is cut to 255 when packed.
        return _mm_add_epi16 (over, _mm_srli_epi16 (_mm_mullo_epi16 (picture, _mm_sub_epi16 (full, alpha)), 8));
    };
    // Four pixels (16 bytes) a step: pixels 0 and 1 go through the low half, 2 and 3 through the
    // high half, and the scalar loop finishes the zero to three left over.
    for (; x + 4 <= width; x += 4)
    {
        const __m128i picture = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (under + 4 * x));
        const __m128i over = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (layer + 4 * x));
        const __m128i low = blendHalf (_mm_unpacklo_epi8 (picture, zero), _mm_unpacklo_epi8 (over, zero));
        const __m128i high = blendHalf (_mm_unpackhi_epi8 (picture, zero), _mm_unpackhi_epi8 (over, zero));
        // Unsigned saturation in the pack gives the scalar jmin (255, ...), and the mask zeroes
        // each fourth byte, which the lanes filled with a sum built on alpha.
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 4 * x), _mm_and_si128 (_mm_packus_epi16 (low, high), colours));
    }
   #endif
    for (; x < width; ++x)
    {
        const auto* p = under + 4 * x;
        const auto* l = layer + 4 * x;
        auto* o = out + 4 * x;
        // For a layer byte of 100 at alpha 128 over a picture byte of 200: rest is 128, 200 * 128
        // >> 8 is 100, and the result is 200. At alpha 0, rest is 256 and the picture byte comes
        // through whole.
        const int rest = 256 - l[3];
        for (int c = 0; c < 3; ++c)
            o[c] = (juce::uint8) juce::jmin (255, l[c] + ((p[c] * rest) >> 8));
        o[3] = 0;
    }
}
} // namespace

namespace
{
// The layer at layerAt in target, blended over the picture into target's pixels in [first, last).
bool blendAreas (const juce::Image& picture, juce::Point<int> pictureOffset, const juce::Image& layer,
                 juce::Point<int> layerAt, const juce::Rectangle<int>* first, const juce::Rectangle<int>* last,
                 juce::Image& target)
{
    // Only the union of all areas, clipped to where the layer lies in target, is checked, so one
    // area out of range stops the whole call before any row is written.
    juce::Rectangle<int> bounds;
    for (auto* r = first; r != last; ++r)
        bounds = bounds.getUnion (*r);
    bounds = bounds.getIntersection (layer.getBounds() + layerAt);
    if (bounds.isEmpty())
        return true;
    // Every area clipped to bounds lies inside that union, so passing these tests on the union
    // covers each area.
    if (! picture.isValid() || ! layer.isValid() || ! target.isValid() || layer.getFormat() != juce::Image::ARGB
        || ! target.getBounds().contains (bounds) || ! picture.getBounds().contains (bounds - layerAt + pictureOffset))
        return false;

    const juce::Image::BitmapData under (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData over (layer, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (target, juce::Image::BitmapData::writeOnly);
    // Strides are known only from BitmapData, so the layouts are checked here, after the bounds.
    if (! isOpaqueLayout (under) || ! isOpaqueLayout (out) || over.pixelStride != 4)
        return false;

    for (auto* r = first; r != last; ++r)
    {
        const auto area = r->getIntersection (bounds);
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            // Target pixel (x, y) reads layer pixel (x, y) - layerAt and picture pixel (x, y) -
            // layerAt + pictureOffset. With layerAt (10, 5) and pictureOffset (3, 0), target (12,
            // 7) blends layer (2, 2) over picture (5, 2).
            const auto layerPixel = juce::Point<int> (area.getX(), y) - layerAt;
            const auto picturePixel = layerPixel + pictureOffset;
            blendRow (under.getPixelPointer (picturePixel.x, picturePixel.y), over.getPixelPointer (layerPixel.x, layerPixel.y),
                      out.getPixelPointer (area.getX(), y), area.getWidth());
        }
    }
    return true;
}
} // namespace

bool blendOverPicture (const juce::Image& picture, juce::Point<int> pictureOffset, const juce::Image& layer,
                       juce::Rectangle<int> area, juce::Image& target)
{
    if (area.isEmpty())
        return true;
    // An area that reaches past the layer fails here instead of being clipped, as blendAreas alone
    // would clip it.
    if (! layer.getBounds().contains (area))
        return false;
    return blendAreas (picture, pictureOffset, layer, {}, &area, &area + 1, target);
}

bool blendOverPictureInto (const juce::Image& picture, juce::Point<int> pictureOffset, const juce::Image& layer,
                           juce::Point<int> layerAt, const juce::RectangleList<int>& targetPixels, juce::Image& target)
{
    // Target pixels outside the layer's placement are clipped away, not refused.
    return blendAreas (picture, pictureOffset, layer, layerAt, targetPixels.begin(), targetPixels.end(), target);
}

bool copyPicture (const juce::Image& picture, juce::Point<int> pictureAt, juce::Rectangle<int> area, juce::Image& target)
{
    if (area.isEmpty())
        return true;
    if (! picture.isValid() || ! target.isValid() || ! target.getBounds().contains (area)
        || ! picture.getBounds().contains (area - pictureAt))
        return false;

    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);
    if (! isOpaqueLayout (from) || ! isOpaqueLayout (to))
        return false;

    // Whole rows are copied, fourth bytes included. Target pixel (x, y) takes picture pixel (x, y)
    // - pictureAt, so with pictureAt (4, 2), target (10, 10) takes (6, 8).
    for (int y = area.getY(); y < area.getBottom(); ++y)
        std::memcpy (to.getPixelPointer (area.getX(), y), from.getPixelPointer (area.getX() - pictureAt.x, y - pictureAt.y),
                     (size_t) area.getWidth() * 4);
    return true;
}

bool drawOverOpaque (const juce::Image& image, juce::Point<int> at, const juce::RectangleList<int>& targetPixels,
                     juce::Image& target)
{
    if (! image.isValid())
        return false;
    // Passing target as the picture, with pictureOffset equal to layerAt, maps target (x, y) to
    // layer (x, y) - at and back to picture (x, y).
    if (image.getFormat() == juce::Image::ARGB)
        // Blended over target's own pixels, read and written in place.
        return blendAreas (target, at, image, at, targetPixels.begin(), targetPixels.end(), target);

    // Only the part of targetPixels that the image covers is checked against target; an image
    // lying wholly outside returns true.
    const auto bounds = targetPixels.getBounds().getIntersection (image.getBounds() + at);
    if (bounds.isEmpty())
        return true;
    if (! target.isValid() || ! target.getBounds().contains (bounds))
        return false;
    // Layouts other than the window's fail on the first area, before anything is written.
    for (const auto& r : targetPixels)
        if (! copyPicture (image, at, r.getIntersection (bounds), target))
            return false;
    return true;
}
} // namespace temolan
