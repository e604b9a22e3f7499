/*
 * Checks that setParameters and process make no heap allocation in any of the 2 × 3 × 3 × 3 = 54
 * combinations of mode, phase, stereo and listen. The signal is a 180 Hz sine with noise added in
 * every other 2000-sample span, and the right channel is the same signal reversed. Counting starts
 * after prepare, so only the loop of 500-sample calls is measured. Each call retunes the frequency
 * (3000 Hz plus offset / 10, reaching 4950), and listen steps on every 5000 samples, so routing
 * changes and filter redesigns fall inside the counted region.
 */
#include "engine/DeEsserEngine.h"
#include "tests/engine/EngineTestHelpers.h"
#include "support/AllocationCounting.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace temolan;
using namespace temolan::test;

namespace
{
TEST (EngineAudioThread, ProcessAllocatesNothingInAnyMode)
{
    const int total = 20000;
    auto voice = makeSine (180.0, 48000.0, total, 0.3f);
    const auto hiss = makeNoise (total, 0.3f);
    for (int i = 0; i < total; ++i)
        voice[(size_t) i] += (i / 2000) % 2 == 1 ? hiss[(size_t) i] : 0.0f;

    for (int mode = 0; mode < 2; ++mode)
        for (int phase = 0; phase < 3; ++phase)
            for (int stereo = 0; stereo < 3; ++stereo)
                for (int listen = 0; listen < 3; ++listen)
                {
                    DeEsserEngine engine;
                    DeEsserEngine::Parameters p;
                    p.mode = mode;
                    p.phase = phase;
                    p.stereo = stereo;
                    p.listen = listen;
                    p.stereoLink = 0.5f;
                    p.hold = 50.0f;
                    prepareEngine (engine, p);
                    Channels signal { voice, voice };
                    std::reverse (signal[1].begin(), signal[1].end());

                    const int numSamples = (int) signal[0].size();
                    startCountingAllocations();
                    for (int offset = 0; offset < numSamples; offset += 500)
                    {
                        DeEsserEngine::Parameters q = p;
                        q.listen = (listen + offset / 5000) % 3;
                        q.frequency = 3000.0f + (float) offset / 10.0f;
                        engine.setParameters (q);
                        float* channels[2] = { signal[0].data() + offset, signal[1].data() + offset };
                        engine.process (channels, 2, std::min (500, numSamples - offset));
                    }
                    EXPECT_EQ (stopCountingAllocations(), 0) << mode << phase << stereo << listen;
                }
}
} // namespace
