/*
 * Tests PictureKeeper, a keyed cache of drawn images, together with makeBlankImage and
 * PictureBasis equality. Drawer hands get() a drawing callback for a key, logs the pixel storage
 * each call receives, and stamps a running count into the red channel of pixel (0, 0). drawingOf
 * can therefore tell which call produced a returned image, to be checked against madeCount. get()
 * is expected to call the drawing only on a miss and to keep at most its capacity, one by default,
 * evicting the least recently used. After forget(), the next drawing must reuse the forgotten
 * image's storage.
 */
#include "ui/toolkit/PictureKeeper.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{
using namespace temolan;

struct SizeKey
{
    int width = 0, height = 0;
    // Returns both fields as a tuple of references, for comparing keys.
    auto tie() const { return std::tie (width, height); }
};

// Draws a picture of the key's size whose top-left pixel says which drawing it came from.
struct Drawer
{
    int drawings = 0;
    std::vector<const juce::ImagePixelData*> given;   // the storage each drawing was handed

    auto operator() (const SizeKey& key)
    {
        // Captures the key by value, so the callback stays valid after the temporary key passed in
        // is gone.
        return [this, key] (juce::Image& image)
        {
            given.push_back (image.getPixelData());
            makeBlankImage (image, key.width, key.height);
            // The count is stored in red as a byte, so it identifies at most 255 drawings.
            image.setPixelAt (0, 0, juce::Colour ((juce::uint8) ++drawings, 0, 0));
        };
    }
};

int drawingOf (const juce::Image& image)
{
    return image.getPixelAt (0, 0).getRed();
}

TEST (PictureKeeper, DrawsAPictureOnceForEachKeyAndAgainOnlyWhenItsKeyChanges)
{
    PictureKeeper<SizeKey> kept;
    Drawer draw;

    // The first get draws; later gets with the same key must return the kept picture without
    // calling the drawing.
    const auto& first = kept.get ({ 40, 20 }, draw ({ 40, 20 }));
    EXPECT_EQ (drawingOf (first), 1);
    for (int paint = 0; paint < 5; ++paint)
        EXPECT_EQ (drawingOf (kept.get ({ 40, 20 }, draw ({ 40, 20 }))), 1) << "a repaint with the same key draws nothing";

    // The width 41 misses and draws picture 2. With the default capacity of one, returning to
    // width 40 has to draw again, giving picture 3.
    EXPECT_EQ (drawingOf (kept.get ({ 41, 20 }, draw ({ 41, 20 }))), 2);
    EXPECT_EQ (drawingOf (kept.get ({ 40, 20 }, draw ({ 40, 20 }))), 3) << "one picture kept: the first key was pushed out";
    EXPECT_EQ (kept.madeCount(), 3);
    EXPECT_EQ (kept.size(), 1u);
}

TEST (PictureKeeper, KeepsAtMostItsCapacityLeastRecentlyUsedGoingFirst)
{
    PictureKeeper<SizeKey> kept (3);
    Drawer draw;

    // Every size a window was shown at, one after another: the list never grows past three.
    for (int width = 1; width <= 50; ++width)
    {
        // Each width is new, so every call draws, giving 50 drawings in all.
        kept.get ({ width, 8 }, draw ({ width, 8 }));
        ASSERT_LE (kept.size(), 3u);
    }
    EXPECT_EQ (kept.madeCount(), 50);
    EXPECT_EQ (kept.size(), 3u);

    // 48, 49 and 50 are kept; using 48 makes 49 the oldest, so 51 pushes out 49.
    EXPECT_NE (kept.find ({ 48, 8 }), nullptr);
    kept.get ({ 51, 8 }, draw ({ 51, 8 }));
    EXPECT_EQ (kept.find ({ 49, 8 }), nullptr);
    EXPECT_NE (kept.find ({ 48, 8 }), nullptr);
    EXPECT_NE (kept.find ({ 50, 8 }), nullptr);
    EXPECT_EQ (kept.madeCount(), 51);
}

TEST (PictureKeeper, AForgottenPictureIsDrawnAgainInTheSameStorage)
{
    PictureKeeper<SizeKey> kept;
    Drawer draw;

    // Records the storage of the first drawing to compare against later.
    const auto pixels = kept.get ({ 30, 10 }, draw ({ 30, 10 })).getPixelData();
    kept.forget();
    EXPECT_EQ (kept.size(), 0u);
    EXPECT_EQ (kept.find ({ 30, 10 }), nullptr);

    const auto& again = kept.get ({ 30, 10 }, draw ({ 30, 10 }));
    EXPECT_EQ (drawingOf (again), 2) << "drawn again after forget";
    // The second drawing was handed the forgotten picture's storage.
    EXPECT_EQ (draw.given.back(), pixels) << "the forgotten picture handed to the drawing";
    EXPECT_EQ (again.getPixelData(), pixels) << "its pixels reused";
    // A third get with the same key hits, so the count stays at 2.
    EXPECT_EQ (drawingOf (kept.get ({ 30, 10 }, draw ({ 30, 10 }))), 2);
}

TEST (PictureKeeper, ABlankImageNeverClearsPixelsThatAnotherImageShows)
{
    // Reused in place: unshared, of the size and format asked for.
    juce::Image image (juce::Image::ARGB, 8, 4, true);
    image.setPixelAt (3, 2, juce::Colours::red);
    const auto* pixels = image.getPixelData();
    // The image is unshared and matches the requested size and format, so its storage is kept and
    // cleared.
    makeBlankImage (image, 8, 4);
    EXPECT_EQ (image.getPixelData(), pixels);
    EXPECT_EQ (image.getPixelAt (3, 2).getARGB(), 0u);

    // Shared (say, a copy a repaint still draws): the copy keeps its pixels.
    image.setPixelAt (3, 2, juce::Colours::red);
    // The copy shares the pixel data, so makeBlankImage must give the image new storage instead of
    // clearing the shared pixels.
    const auto shown = image;
    makeBlankImage (image, 8, 4);
    EXPECT_NE (image.getPixelData(), shown.getPixelData());
    EXPECT_EQ (image.getPixelAt (3, 2).getARGB(), 0u);
    EXPECT_EQ (shown.getPixelAt (3, 2).getARGB(), juce::Colours::red.getARGB());

    // Another size or format: a new image.
    makeBlankImage (image, 9, 4);
    EXPECT_EQ (image.getWidth(), 9);
    juce::Image opaque (juce::Image::RGB, 9, 4, true);
    makeBlankImage (opaque, 9, 4);
    EXPECT_EQ (opaque.getFormat(), juce::Image::ARGB);
}

TEST (PictureKeeper, KeysOfPicturesOfAComponentDifferInEveryPartOfTheirBasis)
{
    // The basis has six parts. Each pass changes exactly one of them, and the copy must then
    // compare unequal to the original.
    const PictureBasis basis { { 1, 2, 30, 40 }, 1.5f, { 0.25f, 0.5f }, { 20, 26 }, 3, 4 };
    EXPECT_EQ (basis, basis);
    auto other = basis;
    for (int part = 0; part < 6; ++part)
    {
        other = basis;
        switch (part)
        {
            case 0: other.pixels.setWidth (31); break;
            case 1: other.scale = 2.0f; break;
            case 2: other.offset.x = 0.0f; break;
            case 3: other.size.y = 27; break;
            case 4: other.palette = 5; break;
            default: other.language = 6; break;
        }
        EXPECT_NE (basis, other) << "part " << part;
    }
}
} // namespace
