#include "ui/toolkit/CanvasBackground.h"

#include "ui/toolkit/Palette.h"
#include "ui/toolkit/PaintingPrimitives.h"

#include "ImageData.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace temolan
{
namespace
{
    constexpr int blurPasses = 3;
    constexpr int blurRadius = 4;
    constexpr int blurTaps = 2 * blurRadius + 1;

    // One pass of the running-sum filter along a line of n pixels. 'line' points at the
    // first byte of the first pixel; 'step' is the byte distance between neighbours.
    void blurLine (juce::uint8* line, int n, int step, int channels, juce::uint8* buffer)
    {
        for (int i = 0; i < n; ++i)
            std::copy_n (line + (size_t) i * (size_t) step, channels, buffer + (size_t) i * (size_t) channels);

        for (int c = 0; c < channels; ++c)
        {
            auto at = [&] (int i) { return (int) buffer[(size_t) juce::jlimit (0, n - 1, i) * (size_t) channels + (size_t) c]; };

            int sum = 0;
            for (int k = -blurRadius; k <= blurRadius; ++k)
                sum += at (k);

            for (int j = 0; j < n; ++j)
            {
                line[(size_t) j * (size_t) step + (size_t) c] = (juce::uint8) (sum / blurTaps);
                sum += at (std::min (j + blurRadius + 1, n - 1));
                sum -= at (std::max (j - blurRadius, 0));
            }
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

    struct KeptBackground
    {
        float scale = 0.0f;
        std::vector<BackgroundCard> cards;
        std::vector<juce::Rectangle<int>> wells;
        BackgroundColours colours {};
        CanvasBackground background;
    };

    bool sameCards (const std::vector<BackgroundCard>& a, const std::vector<BackgroundCard>& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const BackgroundCard& x, const BackgroundCard& y)
        {
            return x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height && x.cornerRadius == y.cornerRadius;
        });
    }

    // Deleted when JUCE shuts down, so no image outlives the library.
    struct KeptBackgrounds : public juce::DeletedAtShutdown
    {
        ~KeptBackgrounds() override { clearSingletonInstance(); }
        std::vector<KeptBackground> entries;   // newest last
        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (KeptBackgrounds)
    };
    JUCE_IMPLEMENT_SINGLETON (KeptBackgrounds)

    constexpr size_t keptBackgrounds = 2;

    CanvasBackground drawCanvasBackground (float scale,
                                           const std::vector<BackgroundCard>& cards,
                                           const std::vector<juce::Rectangle<int>>& wells);
} // namespace

void drawSoftShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                     juce::Point<int> offset)
{
    const auto area = (shape.getBounds().getSmallestIntegerContainer() + offset)
                          .expanded (radius + 1)
                          .getIntersection (g.getClipBounds().expanded (radius + 1));
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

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
    g.fillRect (area);
}

juce::Image renderBackdrop (float scale)
{
    return renderBackdrop (scale, loadBackdropPicture());
}

juce::Image renderBackdrop (float scale, const juce::Image& picture)
{
    juce::Image image (juce::Image::ARGB,
                       std::max (1, juce::roundToInt (canvasWidth * scale)),
                       std::max (1, juce::roundToInt (canvasHeight * scale)),
                       true);
    juce::Graphics g (image);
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
    return image;
}

void boxBlur (juce::Image& image)
{
    if (! image.isValid())
        return;

    const int width = image.getWidth();
    const int height = image.getHeight();
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const int channels = pixels.pixelStride;

    juce::HeapBlock<juce::uint8> buffer ((size_t) std::max (width, height) * (size_t) channels);

    for (int pass = 0; pass < blurPasses; ++pass)
    {
        for (int y = 0; y < height; ++y)
            blurLine (pixels.getLinePointer (y), width, pixels.pixelStride, channels, buffer.get());

        for (int x = 0; x < width; ++x)
            blurLine (pixels.getPixelPointer (x, 0), height, pixels.lineStride, channels, buffer.get());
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
    auto& entries = KeptBackgrounds::getInstance()->entries;
    const auto colours = currentBackgroundColours();

    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->scale == scale && it->colours == colours && sameCards (it->cards, cards) && it->wells == wells)
        {
            auto kept = it->background;
            std::rotate (it, it + 1, entries.end());
            return kept;
        }

    auto background = drawCanvasBackground (scale, cards, wells);
    if (entries.size() >= keptBackgrounds)
        entries.erase (entries.begin());
    entries.push_back ({ scale, cards, wells, colours, background });
    return background;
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
    result.image = renderBackdrop (scale);
    result.blurred = makeBlurredQuarter (result.image);

    juce::Graphics g (result.image);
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
        fillGlassCard (g, shape, r, r.getTopLeft(), result.blurred, scale);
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

    return result;
}
} // namespace
} // namespace temolan
