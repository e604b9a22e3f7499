#include <gtest/gtest.h>

#include "processor/MeasuredReadingCell.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

using namespace temolan;

namespace
{
uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

TEST (MeasuredReadingCell, ReadsWhatTheEngineReadsBitForBit)
{
    // The audio thread hands on the averages before their logarithms; the reader must come to the
    // engine's own reading, across the single range and beyond it.
    MeasuredReadingCell cell;
    EXPECT_EQ (cell.load(), 0.0f);
    for (const double input : { 0.0, 1.0e-19, 3.0e-7, 0.5, 40.0, 1.0e29, 1.0e35, 1.0e300 })
        for (const double ratio : { 0.0, 0.03, 0.5, 1.0, 2.0 })
        {
            const MeasuredReduction::Powers powers { input, input * ratio };
            cell.publish (MeasuredReduction::pack (powers));
            EXPECT_EQ (bitsOf (cell.load()), bitsOf (MeasuredReduction::toDb (powers))) << input << " x " << ratio;
        }

    const float inf = std::numeric_limits<float>::infinity();
    for (const float db : { -3.04f, 0.0f, -0.0f, -inf, inf })
    {
        cell = db;
        EXPECT_EQ (bitsOf (cell.load()), bitsOf (db)) << db;
    }
    cell = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isnan (cell.load()));
}

TEST (MeasuredReadingCell, AReaderOnAnotherThreadNeverTakesHalvesOfTwoReadings)
{
    // Input and output of one reading against another's: a mix of the two halves would read
    // +20 or -20 dB off either.
    const MeasuredReduction::Powers a { 1.0, 0.5 }, b { 100.0, 25.0 };
    const float dbA = MeasuredReduction::toDb (a), dbB = MeasuredReduction::toDb (b);

    MeasuredReadingCell cell;
    cell.publish (MeasuredReduction::pack (a));
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; i < 200000; ++i)
            cell.publish (MeasuredReduction::pack ((i & 1) != 0 ? a : b));
        done = true;
    });
    int reads = 0, strays = 0;
    while (! done.load() || reads < 1000)
    {
        const float db = cell.load();
        strays += (db != dbA && db != dbB) ? 1 : 0;
        ++reads;
    }
    writer.join();
    EXPECT_EQ (strays, 0) << "of " << reads << " reads";
}
} // namespace
