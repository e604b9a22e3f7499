// Pins every output sample and read-out of the engine itself to one digest, over the settings the
// processor never uses (per-channel detection, absolute detection, no lookahead, a mono engine),
// so that work on the speed of the inner loops cannot change a bit there unnoticed either.

#include "EngineTestHelpers.h"
#include "support/Digest.h"
#include "support/InstructionPaths.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace temolan;
using namespace temolan::test;

namespace
{
struct EngineCase
{
    EngineChoices choices;
    int numChannels;
    double lookaheadMs;
};

const EngineCase engineCases[] = {
    { { 0, 0, 0, 0, 0, 0.5f }, 2, 1.5 }, // per-channel sets, Linear split
    { { 0, 1, 0, 0, 0, 0.0f }, 2, 1.5 }, // per-channel sets alone, Fast split
    { { 1, 0, 0, 2, 0, 0.25f }, 2, 1.5 }, // per-channel sets in Wide, listening to what is removed
    { { 0, 0, 2, 1, 1, 0.5f }, 2, 1.5 }, // Side with absolute detection, listening to the band
    { { 0, 2, 1, 0, 1, 1.0f }, 2, 1.5 }, // Mid with absolute detection
    { { 0, 0, 0, 0, 0, 1.0f }, 2, 0.0 }, // no lookahead: the IIR band stands in for the FIR
    { { 0, 0, 0, 1, 0, 1.0f }, 1, 1.5 }, // mono, listening to the band
    { { 1, 0, 2, 0, 0, 1.0f }, 1, 1.5 }, // mono: Side runs as Linked
};
} // namespace

namespace
{
uint64_t digestOfEverything()
{
    Digest d;
    const int length = 24000;
    const auto left = makeVoice (48000.0, length, 190.0, 0.25f, { { 6500.0, 3000, 5000, 0.4f }, { 8200.0, 14000, 6000, 0.3f } });
    const auto right = makeVoice (48000.0, length, 170.0, 0.2f, { { 7000.0, 5000, 4000, 0.35f }, { 9000.0, 15000, 5000, 0.1f } });
    const auto noise = makeNoise (length, 0.05f, 77);

    int caseIndex = 0;
    for (const auto& c : engineCases)
    {
        for (const int blockSize : { 512, 37 })
        {
            DeEsserEngine engine;
            auto p = c.choices.parameters (-24.0f);
            prepareEngine (engine, p, 48000.0, c.numChannels, c.lookaheadMs);

            Channels signal { left, right };
            for (size_t i = 0; i < signal[1].size(); ++i)
                signal[1][i] += noise[i];
            signal.resize ((size_t) c.numChannels);

            const auto first = runEngine (engine, signal, blockSize, [&] (int offset) {
                // The read-outs of the block before, and a threshold that moves now and then.
                d.add (engine.getGainReductionDb());
                d.add (engine.getDetectorLevelDb());
                d.add (engine.isSibilanceActive());
                d.add (engine.getMeasuredReductionDb());
                if (offset % 4096 < blockSize)
                {
                    p.threshold = -30.0f + (float) ((offset / 4096 + caseIndex) % 4) * 5.0f;
                    engine.setParameters (p);
                }
            });
            const auto second = runEngine (engine, signal, blockSize);
            for (const auto* output : { &first, &second })
                for (const auto& channel : *output)
                    d.add (channel.data(), sizeof (float) * channel.size());
            d.add (engine.getMeasuredReductionDb());
        }
        ++caseIndex;
    }

    return d.value;
}
} // namespace

TEST (EngineDigest, SettingsBeyondTheProcessors)
{
    expectDigestOnEveryPath (digestOfEverything, 0x721306f652b3fdf1ull, 0xc012dd67b4fa4f31ull);
}
