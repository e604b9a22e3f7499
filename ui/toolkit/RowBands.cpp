/*
 * Splits an image's rows into bands so that several threads can draw into them at once.
 * splitIntoRowBands picks the band edges, viewOfRows wraps each band as an image whose pixel data
 * points into the whole image's memory, and forEachInParallel runs one piece of work per band.
 * Views are taken on the caller's thread before the work starts.
 */
#include "ui/toolkit/RowBands.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

namespace temolan
{
std::vector<juce::Range<int>> splitIntoRowBands (int height, int cores)
{
    constexpr int mostBands = 8, fewestRowsABand = 96;
    height = std::max (0, height);
    // The band count is capped by cores, by eight and by height / 96, but never falls below one.
    // Height 500 with 16 cores gives min (16, 5) = 5 bands; height 50 gives 0, which is lifted to
    // 1.
    const int count = juce::jlimit (1, mostBands, std::min (std::max (1, cores), height / fewestRowsABand));
    // Inner edges are floored to a multiple of 4, and the last edge is the full height. Height 250
    // in 2 bands gives 250 / 2 = 125, floored to 124, so the bands are 0..124 and 124..250.
    auto topOf = [&] (int i) { return i >= count ? height : height * i / count / 4 * 4; };

    std::vector<juce::Range<int>> bands;
    for (int i = 0; i < count; ++i)
        bands.emplace_back (topOf (i), topOf (i + 1));
    return bands;
}

std::vector<juce::Range<int>> splitIntoRowBands (int height)
{
    return splitIntoRowBands (height, (int) std::max (1u, std::thread::hardware_concurrency()));
}

void forEachInParallel (size_t count, const std::function<void (size_t)>& work)
{
    std::vector<std::thread> helpers;
    std::vector<size_t> leftOver;
    // Index 0 is kept for the caller's thread. A thread that cannot start throws system_error, and
    // its index is queued to run here instead.
    for (size_t i = 1; i < count; ++i)
    {
        try
        {
            // work is captured by reference, so every helper must be joined before this function
            // returns, which the last loop does.
            helpers.emplace_back ([&work, i] { work (i); });
        }
        catch (const std::system_error&)
        {
            leftOver.push_back (i);
        }
    }
    if (count > 0)
        work (0);
    for (auto i : leftOver)
        work (i);
    for (auto& helper : helpers)
        helper.join();
}

void pointBitmapAtRows (juce::Image::BitmapData& bitmap, juce::uint8* firstRow, int x, int y, int rows,
                        int lineStride, int pixelStride, juce::Image::PixelFormat format)
{
    const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
    bitmap.data = firstRow + offset;
    // The size counts from the requested pixel to the end of the last row, so JUCE sees only
    // memory inside these rows.
    bitmap.size = (size_t) rows * (size_t) lineStride - offset;
    bitmap.pixelFormat = format;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = pixelStride;
}

namespace
{
class RowsPixelData : public juce::ImagePixelData
{
public:
    RowsPixelData (const juce::Image& wholeImage, juce::Range<int> rows, const juce::Image::BitmapData& pixels)
        : juce::ImagePixelData (wholeImage.getFormat(), wholeImage.getWidth(), rows.getLength()),
          whole (wholeImage),
          firstRow (pixels.getLinePointer (rows.getStart())),
          lineStride (pixels.lineStride),
          pixelStride (pixels.pixelStride)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Draws with the software renderer onto an image sharing this data, so every stroke lands
        // directly in the whole image's rows.
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode) override
    {
        pointBitmapAtRows (bitmap, firstRow, x, y, height, lineStride, pixelStride, pixelFormat);
    }

    juce::ImagePixelData::Ptr clone() override
    {
        juce::Image copy (pixelFormat, width, height, false, juce::SoftwareImageType());
        juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
        // The copy is made row by row because the source rows are spaced by the whole image's
        // stride.
        for (int y = 0; y < height; ++y)
            std::memcpy (to.getLinePointer (y), firstRow + (size_t) y * (size_t) lineStride, (size_t) width * (size_t) pixelStride);
        return copy.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override
    {
        return std::make_unique<juce::SoftwareImageType>();
    }

private:
    // Only keeps the memory alive: the whole image's own data object is never touched from
    // the threads that draw into views of it.
    const juce::Image whole;
    juce::uint8* const firstRow;
    const int lineStride, pixelStride;
};
} // namespace

juce::Image viewOfRows (const juce::Image& image, juce::Range<int> rows)
{
    if (! image.isValid() || rows.isEmpty() || rows.getStart() < 0 || rows.getEnd() > image.getHeight())
        return {};
    // Taken here, on the caller's thread: asking for a bitmap tells the image's listeners.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    return juce::Image (juce::ImagePixelData::Ptr (new RowsPixelData (image, rows, pixels)));
}
} // namespace temolan
