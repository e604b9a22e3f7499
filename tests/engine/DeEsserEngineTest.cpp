#include "engine/DeEsserEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct PrepareCase
{
    double rate;
    int block;
    int channels;
    bool accepted;
};

class EnginePrepare : public ::testing::TestWithParam<PrepareCase> {};

TEST_P (EnginePrepare, AcceptsOnlySupportedConfigurations)
{
    const auto c = GetParam();
    DeEsserEngine engine;
    EXPECT_EQ (engine.prepare (c.rate, c.block, c.channels, 1.5), c.accepted);
    EXPECT_EQ (engine.isPrepared(), c.accepted);
}

INSTANTIATE_TEST_SUITE_P (Table, EnginePrepare,
                          ::testing::Values (PrepareCase { 44099.0, 512, 2, false },
                                             PrepareCase { 44100.0, 512, 2, true },
                                             PrepareCase { 192000.0, 512, 2, true },
                                             PrepareCase { 192001.0, 512, 2, false },
                                             PrepareCase { 48000.0, 512, 3, false },
                                             PrepareCase { 48000.0, 512, 0, false },
                                             PrepareCase { 48000.0, 0, 2, false },
                                             PrepareCase { 48000.0, 1, 1, true },
                                             PrepareCase { std::numeric_limits<double>::quiet_NaN(), 512, 2, false }));

TEST (EngineLatency, FollowsTheRateAndClampsTheLookahead)
{
    const std::pair<double, int> table[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 88200.0, 132 },
                                             { 96000.0, 144 }, { 176400.0, 265 }, { 192000.0, 288 } };
    for (const auto& [rate, latency] : table)
    {
        DeEsserEngine engine;
        ASSERT_TRUE (engine.prepare (rate, 1024, 2, 1.5));
        EXPECT_EQ (engine.getLatencySamples(), latency) << rate;
    }

    DeEsserEngine engine;
    ASSERT_TRUE (engine.prepare (48000.0, 1024, 2, 7.0));
    EXPECT_EQ (engine.getLatencySamples(), 240);
    ASSERT_TRUE (engine.prepare (48000.0, 1024, 2, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ (engine.getLatencySamples(), 0);
}

TEST (EngineRefusal, UnpreparedEngineLeavesTheSoundUnchanged)
{
    DeEsserEngine engine;
    ASSERT_TRUE (engine.prepare (48000.0, 1024, 2, 1.5));
    ASSERT_FALSE (engine.prepare (32000.0, 1024, 2, 1.5));

    float samples[64];
    for (int i = 0; i < 64; ++i)
        samples[i] = (float) i;
    float* channels[] = { samples };
    engine.process (channels, 1, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (samples[i], (float) i);
}
} // namespace
