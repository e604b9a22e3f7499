/*
 * Checks the row-band helpers used to draw in parallel: splitIntoRowBands must cover every row
 * once in bands that start on multiples of four, forEachInParallel must run each index once and
 * finish all work before returning, and views made by viewOfRows must share and keep alive the
 * whole image's pixels.
 */
#include "ui/toolkit/RowBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace temolan;

TEST (RowBands, EveryRowLiesInOneBandAndBandsStartOnRowsDivisibleByFour)
{
    struct Case { int height, cores, bands; };
    // Expected band counts. 500 rows over 8 cores give 5 bands because no band may be shorter than
    // 96 rows; 0 rows and 0 cores still give one band.
    const Case cases[] {
        { 1800, 8, 8 }, { 1800, 16, 8 }, { 1800, 2, 2 }, { 1800, 1, 1 }, { 810, 8, 8 },
        { 811, 3, 3 },
        { 500, 8, 5 },   // no band shorter than 96 rows
        { 95, 8, 1 }, { 1, 4, 1 }, { 0, 4, 1 },
        { 1350, 0, 1 },  // a machine that reports no cores still draws
    };
    for (const auto& c : cases)
    {
        const auto bands = splitIntoRowBands (c.height, c.cores);
        ASSERT_EQ ((int) bands.size(), c.bands) << c.height << " rows, " << c.cores << " cores";
        // Bands must follow each other with no gap or overlap and end exactly at the height.
        int next = 0;
        for (auto band : bands)
        {
            EXPECT_EQ (band.getStart(), next) << c.height << " rows";
            EXPECT_EQ (band.getStart() % 4, 0) << c.height << " rows";
            if (bands.size() > 1)
                EXPECT_GE (band.getLength(), 96) << c.height << " rows";
            next = band.getEnd();
        }
        EXPECT_EQ (next, c.height);
    }
}

TEST (RowBands, EachWorkIsDoneOnceAndAllAreDoneOnReturn)
{
    // Index 0 sleeps only 1 ms and the others 20 ms. The test expects exactly count - 1 indices on
    // other threads, so exactly one index runs on the calling thread.
    for (const size_t count : { 0u, 1u, 2u, 8u })
    {
        std::vector<std::atomic<int>> calls (count);
        std::atomic<int> onOtherThreads { 0 };
        const auto caller = std::this_thread::get_id();
        forEachInParallel (count, [&] (size_t i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (i == 0 ? 1 : 20));
            if (std::this_thread::get_id() != caller)
                ++onOtherThreads;
            ++calls[i];
        });
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ (calls[i].load(), 1) << i << " of " << count;
        EXPECT_EQ (onOtherThreads.load(), count > 1 ? (int) count - 1 : 0);
    }
}

TEST (RowBands, DrawingIntoViewsOfRowsWritesTheWholeImage)
{
    juce::Image whole (juce::Image::ARGB, 50, 40, true, juce::SoftwareImageType());
    // Three bands of 12, 16 and 12 rows covering all 40 rows.
    const std::vector<juce::Range<int>> rows { { 0, 12 }, { 12, 28 }, { 28, 40 } };
    std::vector<juce::Image> views;
    for (auto band : rows)
        views.push_back (viewOfRows (whole, band));

    // Each band draws the whole picture in the whole image's pixels, clipped to its rows.
    auto draw = [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::orange);
        g.fillEllipse (3.0f, 2.5f, 41.0f, 33.0f);
        g.setColour (juce::Colour (0x802060ff));
        g.fillRect (10, 5, 30, 30);
    };
    forEachInParallel (views.size(), [&] (size_t i)
    {
        juce::Graphics g (views[i]);
        // Shifting the origin by the band's start lets each band draw in the whole image's
        // coordinates; band 1 draws row 12 of the picture into its own row 0.
        g.setOrigin ({ 0, -rows[i].getStart() });
        draw (g);
    });

    juce::Image expected (juce::Image::ARGB, 50, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (expected);
        draw (g);
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (whole.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;

    // Band 1 spans rows 12 to 28, so its view is 16 rows tall and its row 3 is the whole image's
    // row 15.
    EXPECT_EQ (views[1].getBounds(), juce::Rectangle<int> (0, 0, 50, 16));
    EXPECT_EQ (views[1].getPixelAt (20, 3), whole.getPixelAt (20, 15));
}

TEST (RowBands, AViewKeepsItsPixelsAliveAndRowsOutsideGiveNoView)
{
    juce::Image view;
    {
        juce::Image whole (juce::Image::ARGB, 8, 8, true, juce::SoftwareImageType());
        whole.setPixelAt (3, 6, juce::Colours::red);
        // The view outlives the local whole image and still shows its red pixel afterwards.
        view = viewOfRows (whole, { 4, 8 });
        // No view is given for rows past the bottom, a negative start, an empty range or a null
        // image.
        EXPECT_FALSE (viewOfRows (whole, { 4, 9 }).isValid());
        EXPECT_FALSE (viewOfRows (whole, { -1, 3 }).isValid());
        EXPECT_FALSE (viewOfRows (whole, { 3, 3 }).isValid());
        EXPECT_FALSE (viewOfRows ({}, { 0, 1 }).isValid());
    }
    EXPECT_EQ (view.getPixelAt (3, 2), juce::Colours::red);

    // A copy of a view is an image of its own.
    auto copy = view.createCopy();
    copy.setPixelAt (0, 0, juce::Colours::blue);
    EXPECT_NE (view.getPixelAt (0, 0), juce::Colours::blue);
    EXPECT_EQ (copy.getPixelAt (3, 2), juce::Colours::red);
}
} // namespace
