#include "ui/toolkit/CanvasBackground.h"

#include "ui/toolkit/Palette.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/PictureKeeper.h"
#include "ui/toolkit/RowBands.h"

#include "ImageData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

namespace temolan
{
namespace
{
    constexpr int blurPasses = 3;
    constexpr int blurRadius = 4;
    constexpr int blurTaps = 2 * blurRadius + 1;

    // One pass of the running-sum filter along every row, in place. Each output pixel is, per
    // channel, the integer sum of the 9 pixels around it (positions outside the row clamped
    // to its ends) divided by 9; the sum runs on from one pixel to the next. 'line' holds a
    // copy of one row.
    void blurRows (juce::Image::BitmapData& pixels, std::vector<juce::uint8>& line)
    {
        const int n = pixels.width, channels = pixels.pixelStride;
        line.resize ((size_t) n * (size_t) channels);
        std::array<int, 4> sums {};

        for (int y = 0; y < pixels.height; ++y)
        {
            auto* row = pixels.getLinePointer (y);
            std::copy_n (row, line.size(), line.data());
            auto at = [&] (int i, int c) { return (int) line[(size_t) juce::jlimit (0, n - 1, i) * (size_t) channels + (size_t) c]; };

            for (int c = 0; c < channels; ++c)
            {
                sums[(size_t) c] = 0;
                for (int k = -blurRadius; k <= blurRadius; ++k)
                    sums[(size_t) c] += at (k, c);
            }

            for (int j = 0; j < n; ++j)
            {
                const auto* entering = line.data() + (size_t) std::min (j + blurRadius + 1, n - 1) * (size_t) channels;
                const auto* leaving = line.data() + (size_t) std::max (j - blurRadius, 0) * (size_t) channels;
                for (int c = 0; c < channels; ++c)
                {
                    row[(size_t) j * (size_t) channels + (size_t) c] = (juce::uint8) (sums[(size_t) c] / blurTaps);
                    sums[(size_t) c] += entering[c] - leaving[c];
                }
            }
        }
    }

    // The same along every column, all columns at once and row by row, so the image is read
    // in memory order: 'copy' holds the image as it was before the pass, 'sums' one running
    // sum per byte of a row.
    void blurColumns (juce::Image::BitmapData& pixels, std::vector<juce::uint8>& copy, std::vector<int>& sums)
    {
        const int n = pixels.height;
        const size_t rowBytes = (size_t) pixels.width * (size_t) pixels.pixelStride;
        copy.resize (rowBytes * (size_t) n);
        for (int y = 0; y < n; ++y)
            std::copy_n (pixels.getLinePointer (y), rowBytes, copy.data() + (size_t) y * rowBytes);
        auto rowOf = [&] (int y) { return copy.data() + (size_t) juce::jlimit (0, n - 1, y) * rowBytes; };

        sums.assign (rowBytes, 0);
        for (int k = -blurRadius; k <= blurRadius; ++k)
        {
            const auto* row = rowOf (k);
            for (size_t i = 0; i < rowBytes; ++i)
                sums[i] += row[i];
        }

        for (int j = 0; j < n; ++j)
        {
            auto* out = pixels.getLinePointer (j);
            for (size_t i = 0; i < rowBytes; ++i)
                out[i] = (juce::uint8) (sums[i] / blurTaps);
            const auto* entering = rowOf (std::min (j + blurRadius + 1, n - 1));
            const auto* leaving = rowOf (std::max (j - blurRadius, 0));
            for (size_t i = 0; i < rowBytes; ++i)
                sums[i] += entering[i] - leaving[i];
        }
    }

    // Box widths of the shadow's passes at half resolution. Their variances, (w * w - 1) / 12,
    // sum to 34 / 3: a quarter of the 68 / 3 x 2 / 3 of JUCE's 68 three-tap passes for a
    // radius of 34, so the two shadows spread alike.
    constexpr std::array<int, 5> shadowBoxWidths { 7, 7, 5, 3, 3 };

    // One box pass along every row, then every column, of a plane of floats; outside the
    // plane counts as empty, as in JUCE's blur.
    void boxPass (std::vector<float>& plane, int width, int height, int boxWidth, std::vector<float>& line)
    {
        const int half = boxWidth / 2;
        const float norm = 1.0f / (float) boxWidth;

        line.resize ((size_t) std::max (width, height));
        for (int y = 0; y < height; ++y)
        {
            float* row = plane.data() + (size_t) y * (size_t) width;
            std::copy_n (row, width, line.data());
            float sum = 0.0f;
            for (int k = 0; k < std::min (half, width); ++k)
                sum += line[(size_t) k];
            for (int x = 0; x < width; ++x)
            {
                if (x + half < width)
                    sum += line[(size_t) (x + half)];
                row[x] = sum * norm;
                if (x - half >= 0)
                    sum -= line[(size_t) (x - half)];
            }
        }

        // Columns all at once, row by row, so the plane is read in memory order.
        std::vector<float> sums ((size_t) width, 0.0f);
        std::vector<float> original (plane);
        auto rowOf = [&] (int y) { return original.data() + (size_t) y * (size_t) width; };
        for (int k = 0; k < std::min (half, height); ++k)
            for (int x = 0; x < width; ++x)
                sums[(size_t) x] += rowOf (k)[x];
        for (int y = 0; y < height; ++y)
        {
            if (y + half < height)
                for (int x = 0; x < width; ++x)
                    sums[(size_t) x] += rowOf (y + half)[x];
            float* row = plane.data() + (size_t) y * (size_t) width;
            for (int x = 0; x < width; ++x)
                row[x] = sums[(size_t) x] * norm;
            if (y - half >= 0)
                for (int x = 0; x < width; ++x)
                    sums[(size_t) x] -= rowOf (y - half)[x];
        }
    }

    // The palette colours a background is drawn in. Kept backgrounds are matched on these
    // values, not on the palette's version: every new look applies the skin again and
    // advances the version, which would make each new editor miss the kept backgrounds.
    using BackgroundColours = std::array<juce::uint32, 5>;

    BackgroundColours currentBackgroundColours()
    {
        return { Palette::background.getARGB(), Palette::glassTint.getARGB(), Palette::hairline.getARGB(),
                 Palette::well.getARGB(), Palette::wellBorder.getARGB() };
    }

    // What a kept background is drawn from; it is kept for the process, so it holds the
    // colours rather than the palette's version.
    struct BackgroundKey
    {
        float scale = 0.0f;
        std::vector<BackgroundCard> cards;
        std::vector<juce::Rectangle<int>> wells;
        BackgroundColours colours {};
        auto tie() const { return std::tie (scale, cards, wells, colours); }
    };

    // The two latest; deleted when JUCE shuts down, so no image outlives the library.
    struct KeptBackgrounds : public juce::DeletedAtShutdown
    {
        ~KeptBackgrounds() override { clearSingletonInstance(); }
        PictureKeeper<BackgroundKey, CanvasBackground> backgrounds { 2 };
        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (KeptBackgrounds)
    };
    JUCE_IMPLEMENT_SINGLETON (KeptBackgrounds)

    /** An image's rows split into bands that are drawn at the same time, one thread each,
        each through a view of its own rows of the image. Every band sees the whole drawing in
        the whole image's pixels, clipped to its rows, so the picture is the one a single pass
        draws. */
    class Bands
    {
    public:
        /** Clears the image, band by band: a new image's memory is not cleared, and where the
            backdrop's fill covers an edge pixel only in part, it would show through. */
        explicit Bands (const juce::Image& imageToDraw)
            : image (imageToDraw), rows (splitIntoRowBands (image.getHeight()))
        {
            for (auto band : rows)
                views.push_back (viewOfRows (image, band));
            forEachInParallel (views.size(), [this] (size_t i)
            {
                juce::Image::BitmapData pixels (views[i], juce::Image::BitmapData::writeOnly);
                for (int y = 0; y < pixels.height; ++y)
                    std::memset (pixels.getLinePointer (y), 0, (size_t) pixels.width * (size_t) pixels.pixelStride);
            });
        }

        /** The quarter-size copy of the whole image as makeBlurredQuarter makes it, before
            its blur: each band scales its own rows down into the quarter's. */
        juce::Image quarter() const
        {
            juce::Image result (juce::Image::ARGB, std::max (image.getWidth() / 4, 1),
                                std::max (image.getHeight() / 4, 1), true, juce::SoftwareImageType());
            std::vector<juce::Image> parts;
            for (auto band : rows)
                parts.push_back (viewOfRows (result, { band.getStart() / 4, std::min (band.getEnd() / 4, result.getHeight()) }));

            forEachInParallel (views.size(), [&] (size_t i)
            {
                if (! parts[i].isValid())
                    return;
                juce::Graphics g (parts[i]);
                g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
                g.drawImageTransformed (views[i], juce::AffineTransform::scale (0.25f));
            });
            return result;
        }

        /** Calls drawing for every band, at once, and returns when all are done. */
        void draw (const std::function<void (juce::Graphics&)>& drawing) const
        {
            forEachInParallel (views.size(), [this, &drawing] (size_t i)
            {
                juce::Graphics g (views[i]);
                g.setOrigin ({ 0, -rows[i].getStart() });
                drawing (g);
            });
        }

    private:
        const juce::Image image;
        std::vector<juce::Range<int>> rows;
        std::vector<juce::Image> views;
    };

    juce::Image imageForScale (float scale)
    {
        return juce::Image (juce::Image::ARGB,
                            std::max (1, juce::roundToInt (canvasWidth * scale)),
                            std::max (1, juce::roundToInt (canvasHeight * scale)),
                            false, juce::SoftwareImageType());
    }

    CanvasBackground drawCanvasBackground (float scale,
                                           const std::vector<BackgroundCard>& cards,
                                           const std::vector<juce::Rectangle<int>>& wells);
    void drawCardsAndWells (juce::Graphics& g, float scale, const std::vector<BackgroundCard>& cards,
                            const std::vector<juce::Rectangle<int>>& wells, const juce::Image& blurred);
} // namespace

void drawSoftShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                     juce::Point<int> offset)
{
    const auto whole = (shape.getBounds().getSmallestIntegerContainer() + offset).expanded (radius + 1);
    auto area = whole.getIntersection (g.getClipBounds().expanded (radius + 1));
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;
    // A clip that cuts into the shadow (one band of an image drawn in bands) keeps the mask's
    // pixels on the even units of the whole shadow, so every band samples the same mask.
    area.setLeft (area.getX() - ((area.getX() - whole.getX()) & 1));
    area.setTop (area.getY() - ((area.getY() - whole.getY()) & 1));

    // The passes above match a radius of 34; other radii scale their spread.
    const float spread = (float) radius / 34.0f;
    const int width = (area.getWidth() + 1) / 2 + 1, height = (area.getHeight() + 1) / 2 + 1;

    juce::Image mask (juce::Image::SingleChannel, width, height, true);
    {
        juce::Graphics m (mask);
        m.setColour (juce::Colours::white);
        m.fillPath (shape, juce::AffineTransform::translation ((float) (offset.x - area.getX()), (float) (offset.y - area.getY()))
                               .scaled (0.5f));
    }

    std::vector<float> plane ((size_t) width * (size_t) height), line;
    {
        juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                plane[(size_t) y * (size_t) width + (size_t) x] = (float) *pixels.getPixelPointer (x, y);
    }

    for (auto boxWidth : shadowBoxWidths)
    {
        const int scaled = std::max (1, 2 * juce::roundToInt ((float) (boxWidth / 2) * spread) + 1);
        boxPass (plane, width, height, scaled, line);
    }

    {
        juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                *pixels.getPixelPointer (x, y) = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (plane[(size_t) y * (size_t) width + (size_t) x]));
    }

    juce::Graphics::ScopedSaveState saved (g);
    // JUCE resamples an alpha mask over every line of the clip's bounds, not only the
    // mask's: without this a card's shadow costs as much as a fill of the whole image.
    // The clip is left a few units outside the mask, where it is empty anyway, so its
    // edge changes no pixel.
    g.reduceClipRegion (area.withSize (2 * width, 2 * height).expanded (4));
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.setColour (colour);
    g.drawImageTransformed (mask, juce::AffineTransform::scale (2.0f).translated ((float) area.getX(), (float) area.getY()), true);
}

juce::Image loadBackdropPicture()
{
    return juce::ImageCache::getFromMemory (ImageData::background_jpg, ImageData::background_jpgSize);
}

void fillEllipticGlow (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                       juce::Point<float> centre, float radius, float squash)
{
    juce::ColourGradient gradient (colour, centre, colour.withAlpha (0.0f),
                                   centre.translated (0.7f * radius, 0.0f), true);
    juce::FillType fill (gradient);
    if (radius > 0.0f)
        fill.transform = juce::AffineTransform::scale (1.0f, squash / radius, centre.x, centre.y);
    g.setFillType (fill);

    // Beyond 0.7 x radius across and 0.7 x squash down the gradient is fully transparent
    // and leaves the pixels as they are: only the ellipse's box (on whole units, a little
    // larger) is filled.
    const auto reach = juce::Rectangle<float> (centre.x - 0.7f * radius, centre.y - 0.7f * std::abs (squash),
                                               1.4f * radius, 1.4f * std::abs (squash))
                           .expanded (2.0f);
    if (radius > 0.0f && std::isfinite (reach.getWidth()) && std::isfinite (reach.getHeight()))
        area = area.getIntersection (juce::Rectangle<float>::leftTopRightBottom (std::floor (reach.getX()), std::floor (reach.getY()),
                                                                                 std::ceil (reach.getRight()), std::ceil (reach.getBottom())));
    if (! area.isEmpty())
        g.fillRect (area);
}

juce::Image renderBackdrop (float scale)
{
    return renderBackdrop (scale, loadBackdropPicture());
}

juce::Image renderBackdrop (float scale, const juce::Image& picture)
{
    auto image = imageForScale (scale);
    Bands (image).draw ([&] (juce::Graphics& g) { drawBackdrop (g, scale, picture); });
    return image;
}

void drawBackdrop (juce::Graphics& g, float scale, const juce::Image& picture)
{
    g.addTransform (juce::AffineTransform::scale (scale));

    const juce::Rectangle<float> canvas (0.0f, 0.0f, (float) canvasWidth, (float) canvasHeight);
    g.setColour (Palette::background);
    g.fillRect (canvas);

    if (picture.isValid())
    {
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (picture, canvas, juce::RectanglePlacement::fillDestination);
    }

    fillEllipticGlow (g, canvas, juce::Colour (0x1f2bb8e6u),
                      { 0.18f * canvasWidth, 0.9f * canvasHeight }, 800.0f, 600.0f);
    fillEllipticGlow (g, canvas, juce::Colour (0x21eea24au),
                      { 0.72f * canvasWidth, 0.18f * canvasHeight }, 900.0f, 520.0f);
}

void boxBlur (juce::Image& image)
{
    if (! image.isValid())
        return;

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    jassert (pixels.pixelStride <= 4);

    // Allocated once for the call; the column pass works on a copy of the whole image,
    // which costs memory but reads it in order instead of one byte a row apart.
    std::vector<juce::uint8> line, copy;
    std::vector<int> sums;

    for (int pass = 0; pass < blurPasses; ++pass)
    {
        blurRows (pixels, line);
        blurColumns (pixels, copy, sums);
    }
}

juce::Image makeBlurredQuarter (const juce::Image& source)
{
    juce::Image quarter (juce::Image::ARGB,
                         std::max (source.getWidth() / 4, 1),
                         std::max (source.getHeight() / 4, 1),
                         true);
    {
        juce::Graphics g (quarter);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (source, juce::AffineTransform::scale (0.25f));
    }
    boxBlur (quarter);
    return quarter;
}

void fillGlassCard (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> area,
                    juce::Point<float> origin, const juce::Image& blurred, float scale)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (shape);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    // An image is drawn with the opacity of the current colour, which a shadow drawn
    // just before may have left translucent.
    g.setOpacity (1.0f);

    if (blurred.isValid() && ! g.isClipEmpty() && scale > 0.0f)
        g.drawImageTransformed (blurred, juce::AffineTransform::scale (4.0f / scale)
                                             .translated (area.getX() - origin.x, area.getY() - origin.y));

    g.setColour (Palette::glassTint);
    g.fillRect (area);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x0b),
                                             area.getX(), area.getY(),
                                             juce::Colours::white.withAlpha ((juce::uint8) 0),
                                             area.getX(), area.getY() + 46.0f, false));
    g.fillRect (area.withHeight (std::min (46.0f, area.getHeight())));
}

void drawGlassCard (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> origin,
                    float cornerRadius, const CanvasBackground& background, bool highlighted)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, cornerRadius);

    if (background.blurred.isValid())
        fillGlassCard (g, shape, area, origin, background.blurred, background.scale);
    else
    {
        g.setColour (Palette::panel);
        g.fillPath (shape);
    }

    drawCardFrame (g, area, cornerRadius, highlighted);
}

CanvasBackground renderCanvasBackground (float scale,
                                         const std::vector<BackgroundCard>& cards,
                                         const std::vector<juce::Rectangle<int>>& wells)
{
    // A kept background is shared: callers that draw into it copy it first.
    return KeptBackgrounds::getInstance()->backgrounds.get ({ scale, cards, wells, currentBackgroundColours() },
                                                            [&] (CanvasBackground& background)
    {
        background = drawCanvasBackground (scale, cards, wells);
    });
}

void forgetCanvasBackgrounds()
{
    KeptBackgrounds::deleteInstance();
}

namespace
{
CanvasBackground drawCanvasBackground (float scale,
                                      const std::vector<BackgroundCard>& cards,
                                      const std::vector<juce::Rectangle<int>>& wells)
{
    CanvasBackground result;
    result.scale = scale;
    result.image = imageForScale (scale);

    // The backdrop, then the glass source taken from it (as makeBlurredQuarter takes it),
    // then the cards and wells over it: each band keeps its rows between the two drawings.
    const Bands bands (result.image);
    const auto picture = loadBackdropPicture();
    bands.draw ([&] (juce::Graphics& g) { drawBackdrop (g, scale, picture); });
    result.blurred = bands.quarter();
    boxBlur (result.blurred);

    bands.draw ([&] (juce::Graphics& g) { drawCardsAndWells (g, scale, cards, wells, result.blurred); });
    return result;
}

void drawCardsAndWells (juce::Graphics& g, float scale, const std::vector<BackgroundCard>& cards,
                        const std::vector<juce::Rectangle<int>>& wells, const juce::Image& blurred)
{
    g.addTransform (juce::AffineTransform::scale (scale));

    const juce::Colour shadowColour (0x61000000u);

    for (const auto& card : cards)
    {
        const juce::Rectangle<float> r ((float) card.x, (float) card.y, (float) card.width, (float) card.height);
        juce::Path shape;
        shape.addRoundedRectangle (r, card.cornerRadius);

        {
            // The glass covers the card's inside opaquely: its shadow shows only around it.
            juce::Graphics::ScopedSaveState aroundTheCard (g);
            const auto inside = r.reduced (card.cornerRadius + 1.0f);
            if (! inside.isEmpty())
                g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (inside.getX()), (int) std::ceil (inside.getY()),
                                                                             (int) std::floor (inside.getRight()), (int) std::floor (inside.getBottom())));
            drawSoftShadow (g, shape, shadowColour, 34, { 0, 12 });
        }
        fillGlassCard (g, shape, r, r.getTopLeft(), blurred, scale);
        drawCardFrame (g, r, card.cornerRadius, false);
    }

    for (const auto& well : wells)
    {
        const juce::Rectangle<float> r ((float) well.getX() + 0.5f, (float) well.getY() + 0.5f,
                                        (float) std::max (well.getWidth() - 1, 0),
                                        (float) std::max (well.getHeight() - 1, 0));
        g.setColour (Palette::well);
        g.fillRoundedRectangle (r, 14.0f);
        g.setColour (Palette::wellBorder);
        g.drawRoundedRectangle (r, 14.0f, 1.0f);
    }
}
} // namespace
} // namespace temolan
