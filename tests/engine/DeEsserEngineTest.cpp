/*
 * Checks the de-esser engine through what it reports and what it outputs. The tests cover which
 * configurations prepare accepts, the latency and FIR size it reports for each rate and lookahead,
 * and how process splits a call around control updates every 32 samples. They also cover how
 * sanitise repairs each parameter, how smoothing reaches its target, and how the delayed output
 * and the aligned dry line up with the input. Most tests prepare an engine, drive process in
 * uneven blocks, then compare samples or getters against values worked out from the input. Tests
 * that run two engines feed both the same blocks, so any difference comes from the one path that
 * differs.
 */
#include "engine/DeEsserEngine.h"
#include "engine/DspMath.h"
#include "engine/ScopedFlushDenormals.h"
#include "tests/engine/EngineTestHelpers.h"
#include "support/CaseNames.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace temolan;
using namespace temolan::test;

namespace
{
// Bad values shared by the sanitise table and the input tests.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// One row for the parameterised prepare test: the rate, block size and channel count handed to
// prepare, and whether prepare should succeed. The same flag is expected back from isPrepared.
struct PrepareCase
{
    double rate;
    int block;
    int channels;
    bool accepted;
};

// Gives gtest a readable description of a case; the instantiation below passes NamedAfterPrintTo,
// so each instance is named from this text.
void PrintTo (const PrepareCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, block " << c.block << ", " << c.channels << " channels";
}

class EnginePrepare : public ::testing::TestWithParam<PrepareCase> {};

TEST_P (EnginePrepare, AcceptsOnlySupportedConfigurations)
{
    const auto c = GetParam();
    DeEsserEngine engine;
    // The lookahead is held at 1.5 ms so only rate, block and channel count decide the outcome.
    EXPECT_EQ (engine.prepare (c.rate, c.block, c.channels, 1.5), c.accepted);
    EXPECT_EQ (engine.isPrepared(), c.accepted);
}

// The table brackets each limit: 44100 and 192000 Hz are accepted, and one hertz outside either is
// refused. Three or zero channels, a zero block and non-finite rates are refused. A block of 1
// with one channel is still accepted.
INSTANTIATE_TEST_SUITE_P (Table, EnginePrepare,
                          ::testing::Values (PrepareCase { 44099.0, 512, 2, false },
                                             PrepareCase { 44100.0, 512, 2, true },
                                             PrepareCase { 192000.0, 512, 2, true },
                                             PrepareCase { 192001.0, 512, 2, false },
                                             PrepareCase { 48000.0, 512, 3, false },
                                             PrepareCase { 48000.0, 512, 0, false },
                                             PrepareCase { 48000.0, 0, 2, false },
                                             PrepareCase { 48000.0, 1, 1, true },
                                             PrepareCase { std::numeric_limits<double>::quiet_NaN(), 512, 2, false },
                                             PrepareCase { std::numeric_limits<double>::infinity(), 512, 2, false }),
                          NamedAfterPrintTo());

TEST (EngineLatency, FollowsTheRateAndClampsTheLookahead)
{
    struct Case { double rate; int latency; int firLength; int firLatency; };
    // The rows agree with latency = lookahead × rate, rounded, for example 1.5 ms × 176400 = 264.6
    // → 265. They also agree with FIR length = round(rate / 1000) | 1, for example 44100 → 44 →
    // 45, and FIR latency = (length − 1) / 2, so 45 → 22.
    const Case table[] = { { 44100.0, 66, 45, 22 },   { 48000.0, 72, 49, 24 },   { 88200.0, 132, 89, 44 },
                           { 96000.0, 144, 97, 48 },  { 176400.0, 265, 177, 88 }, { 192000.0, 288, 193, 96 } };
    for (const auto& c : table)
    {
        DeEsserEngine engine;
        ASSERT_TRUE (engine.prepare (c.rate, 1024, 2, 1.5));
        EXPECT_EQ (engine.getLatencySamples(), c.latency) << c.rate;
        EXPECT_EQ (engine.getFirLength(), c.firLength) << c.rate;
        EXPECT_EQ (engine.getFirLatencySamples(), c.firLatency) << c.rate;
    }

    // At 48 kHz, 240 samples is 5 ms, so 7 ms and infinity are clamped down to 5 ms. Zero,
    // negative and NaN lookaheads give no latency at all.
    const std::pair<double, int> lookaheads[] = { { 7.0, 240 }, { 5.0, 240 }, { 0.0, 0 }, { -3.0, 0 },
                                                  { std::numeric_limits<double>::quiet_NaN(), 0 },
                                                  { std::numeric_limits<double>::infinity(), 240 } };
    for (const auto& [lookahead, latency] : lookaheads)
    {
        DeEsserEngine engine;
        ASSERT_TRUE (engine.prepare (48000.0, 1024, 2, lookahead));
        EXPECT_EQ (engine.getLatencySamples(), latency) << lookahead;
    }
}

TEST (EngineRefusal, UnpreparedEngineLeavesTheSoundUnchanged)
{
    DeEsserEngine engine;
    ASSERT_TRUE (engine.prepare (48000.0, 1024, 2, 1.5));
    // 32000 Hz is below the accepted range, so this second prepare fails. The engine must then
    // count as unprepared rather than keep running on its earlier 48 kHz state.
    ASSERT_FALSE (engine.prepare (32000.0, 1024, 2, 1.5));

    float samples[64];
    for (int i = 0; i < 64; ++i)
        samples[i] = (float) i;
    float* channels[] = { samples };
    // A ramp makes any change visible: an unprepared engine must hand every sample back untouched.
    engine.process (channels, 1, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (samples[i], (float) i);
}

TEST (EngineProcess, IgnoresEmptyCallsAndNullPointers)
{
    DeEsserEngine engine;
    ASSERT_TRUE (engine.prepare (48000.0, 1024, 2, 1.5));
    float samples[16] = {};
    float* channels[] = { samples, nullptr };
    // Each call is refused: a null channel array, a null pointer among two channels, zero
    // channels, and zero or negative lengths. The counter staying at 0 proves none of them
    // advanced the engine.
    engine.process (nullptr, 2, 16);
    engine.process (channels, 2, 16);
    engine.process (channels, 0, 16);
    engine.process (channels, 1, 0);
    engine.process (channels, 1, -5);
    EXPECT_EQ (engine.getSampleCounter(), 0);
}

TEST (EngineChunking, ControlUpdatesFallOnMultiplesOf32)
{
    DeEsserEngine engine;
    ASSERT_TRUE (engine.prepare (48000.0, 1024, 1, 1.5));
    std::vector<float> block (100, 0.0f);
    float* channels[] = { block.data() };

    // Ten samples leave the engine 10 samples into its first 32-sample control period.
    engine.process (channels, 1, 10);
    ASSERT_EQ (engine.getSampleCounter(), 10);

    // 100 samples starting at 10 split at the multiples of 32. The first chunk has 22 samples and
    // no update before it, because 10 is not a boundary. Updates come at 32, 64 and 96, leaving a
    // last chunk of 14 that ends at 110.
    engine.process (channels, 1, 100);
    const auto& trace = engine.getLastCallTrace();
    ASSERT_EQ (trace.numChunks, 4);
    const int lengths[] = { 22, 32, 32, 14 };
    const bool updates[] = { false, true, true, true };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (trace.lengths[i], lengths[i]) << i;
        EXPECT_EQ (trace.updateBefore[i], updates[i]) << i;
    }

    // From 110, 18 samples end exactly at 128, so the call is a single chunk with no update before
    // it.
    engine.process (channels, 1, 18);
    ASSERT_EQ (engine.getLastCallTrace().numChunks, 1);
    EXPECT_EQ (engine.getLastCallTrace().lengths[0], 18);
    EXPECT_FALSE (engine.getLastCallTrace().updateBefore[0]);
    EXPECT_EQ (engine.getSampleCounter(), 128);
}

// One sanitise case: spoil damages one field of a default record, and check verifies how that
// field comes back.
struct SanitiseCase
{
    const char* name;
    void (*spoil) (DeEsserEngine::Parameters&);
    void (*check) (const DeEsserEngine::Parameters&);
};

TEST (EngineSanitise, RepairsEveryFieldByItsRule)
{
    using P = DeEsserEngine::Parameters;
    // In this table, NaN goes to a fixed value per field: ratio 4, threshold −12,
    // absoluteThreshold −40, release 50. Finite values out of range clamp to the nearest limit,
    // and infinite hold becomes 0. Integer choices outside their range become 0, while stereo 2 is
    // within range and kept.
    const SanitiseCase table[] = {
        { "ratio NaN", [] (P& p) { p.ratio = nan; }, [] (const P& p) { EXPECT_EQ (p.ratio, 4.0f); } },
        { "ratio huge", [] (P& p) { p.ratio = 1.0e9f; }, [] (const P& p) { EXPECT_EQ (p.ratio, 20.0f); } },
        { "hold -1", [] (P& p) { p.hold = -1.0f; }, [] (const P& p) { EXPECT_EQ (p.hold, 0.0f); } },
        { "hold inf", [] (P& p) { p.hold = inf; }, [] (const P& p) { EXPECT_EQ (p.hold, 0.0f); } },
        { "hold 80", [] (P& p) { p.hold = 80.0f; }, [] (const P& p) { EXPECT_EQ (p.hold, 50.0f); } },
        { "frequency 50000", [] (P& p) { p.frequency = 50000.0f; }, [] (const P& p) { EXPECT_EQ (p.frequency, 12000.0f); } },
        { "frequency -inf", [] (P& p) { p.frequency = -inf; }, [] (const P& p) { EXPECT_EQ (p.frequency, 3000.0f); } },
        { "bandTop 100", [] (P& p) { p.bandTop = 100.0f; }, [] (const P& p) { EXPECT_EQ (p.bandTop, 6000.0f); } },
        { "threshold NaN", [] (P& p) { p.threshold = nan; }, [] (const P& p) { EXPECT_EQ (p.threshold, -12.0f); } },
        { "threshold 3", [] (P& p) { p.threshold = 3.0f; }, [] (const P& p) { EXPECT_EQ (p.threshold, 0.0f); } },
        { "absoluteThreshold NaN", [] (P& p) { p.absoluteThreshold = nan; }, [] (const P& p) { EXPECT_EQ (p.absoluteThreshold, -40.0f); } },
        { "range 20", [] (P& p) { p.range = 20.0f; }, [] (const P& p) { EXPECT_EQ (p.range, 12.0f); } },
        { "attack 0", [] (P& p) { p.attack = 0.0f; }, [] (const P& p) { EXPECT_EQ (p.attack, 0.05f); } },
        { "release NaN", [] (P& p) { p.release = nan; }, [] (const P& p) { EXPECT_EQ (p.release, 50.0f); } },
        { "stereoLink 2", [] (P& p) { p.stereoLink = 2.0f; }, [] (const P& p) { EXPECT_EQ (p.stereoLink, 1.0f); } },
        { "stereo 3", [] (P& p) { p.stereo = 3; }, [] (const P& p) { EXPECT_EQ (p.stereo, 0); } },
        { "stereo -1", [] (P& p) { p.stereo = -1; }, [] (const P& p) { EXPECT_EQ (p.stereo, 0); } },
        { "stereo 2 kept", [] (P& p) { p.stereo = 2; }, [] (const P& p) { EXPECT_EQ (p.stereo, 2); } },
        { "mode 2", [] (P& p) { p.mode = 2; }, [] (const P& p) { EXPECT_EQ (p.mode, 0); } },
        { "phase 3", [] (P& p) { p.phase = 3; }, [] (const P& p) { EXPECT_EQ (p.phase, 0); } },
        { "listen -7", [] (P& p) { p.listen = -7; }, [] (const P& p) { EXPECT_EQ (p.listen, 0); } },
        { "absoluteDetection 5", [] (P& p) { p.absoluteDetection = 5; }, [] (const P& p) { EXPECT_EQ (p.absoluteDetection, 0); } },
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        P p;
        // Each case starts from a fresh default record, so only the one spoiled field can differ.
        c.spoil (p);
        c.check (DeEsserEngine::sanitise (p));
    }

    // A valid record passes unchanged.
    P valid;
    valid.mode = 1;
    valid.phase = 2;
    valid.ratio = 8.0f;
    const P repaired = DeEsserEngine::sanitise (valid);
    // Comparing bytes shows that sanitise rewrites nothing in a valid record, not even fields the
    // per-field checks skip.
    EXPECT_EQ (std::memcmp (&repaired, &valid, sizeof (P)), 0);
}

TEST (EngineSmoothing, RatioMovesInLog2AndSettlesExactly)
{
    DeEsserEngine engine;
    DeEsserEngine::Parameters p;
    p.ratio = 2.0f;
    // prepareEngine and the first 32 samples settle the ratio at 2 before the move starts.
    prepareEngine (engine, p);

    std::vector<float> left (32, 0.0f), right (32, 0.0f);
    float* channels[] = { left.data(), right.data() };
    engine.process (channels, 2, 32);
    EXPECT_EQ (engine.getCurrentParameters().ratio, 2.0f);

    p.ratio = 8.0f;
    engine.setParameters (p);
    // This is the one-pole step for one 32-sample control update with a 20 ms time constant: 1 −
    // exp(−32 / 960) ≈ 0.0328 at 48 kHz. The model runs in log2, so it starts at log2 2 = 1 and
    // moves toward log2 8 = 3 by that fraction each update.
    const double coefficient = 1.0 - std::exp (-32.0 / (0.02 * 48000.0));
    double expectedLog = 1.0;
    bool settled = false;
    for (int update = 0; update < 2000 && ! settled; ++update)
    {
        engine.process (channels, 2, 32);
        const float ratio = engine.getCurrentParameters().ratio;
        expectedLog += (3.0 - expectedLog) * coefficient;
        // Only exact equality with 8 counts as settled. Until then each value must follow the log2
        // model to within 1e-4.
        if (ratio == 8.0f)
        {
            settled = true;
            EXPECT_GT (update, 100); // a 20 ms time constant, not a jump
        }
        else
        {
            EXPECT_NEAR (std::log2 (ratio), expectedLog, 1.0e-4) << update;
        }
    }
    EXPECT_TRUE (settled);

    // After a reset the first update jumps to the target.
    p.ratio = 3.0f;
    engine.setParameters (p);
    engine.reset();
    // A single sample after reset is enough for the ratio to read exactly 3; no smoothing takes
    // place.
    engine.process (channels, 2, 1);
    EXPECT_EQ (engine.getCurrentParameters().ratio, 3.0f);
}

TEST (EngineStereo, OneChannelRunsSideAsLinked)
{
    DeEsserEngine engine;
    DeEsserEngine::Parameters p;
    p.stereo = 2;
    p.stereoLink = 0.25f;
    // With one prepared channel, the side mode asked for here cannot run. The current parameters
    // fall back to stereo 0 with a full link, while the target still holds what was set.
    prepareEngine (engine, p, 48000.0, 1);

    std::vector<float> mono (64, 0.0f);
    float* channels[] = { mono.data() };
    engine.process (channels, 1, 64);
    EXPECT_EQ (engine.getCurrentParameters().stereo, 0);
    EXPECT_EQ (engine.getCurrentParameters().stereoLink, 1.0f);
    EXPECT_EQ (engine.getTargetParameters().stereo, 2);
    EXPECT_FALSE (engine.isSetRunning (DeEsserEngine::sideSet));
}

TEST (EngineInput, NonFiniteSamplesBecomeSilenceAtTheirDelayedPosition)
{
    // Each kind of bad value goes into both channels at different positions.
    for (const float bad : { nan, inf, -inf })
    {
        DeEsserEngine engine;
        prepareEngine (engine, {});
        const int latency = engine.getLatencySamples();
        Channels in { makeSine (500.0, 48000.0, 4800, 0.5f), makeSine (700.0, 48000.0, 4800, 0.5f) };
        // The tones at 0.5 amplitude are low in frequency, so the neighbour check below expects
        // them to pass unchanged.
        in[0][1000] = bad;
        in[1][2000] = bad;
        const auto out = runEngine (engine, in, 256);
        for (const auto& channel : out)
            for (float s : channel)
                ASSERT_FALSE (std::isnan (s) || std::isinf (s));
        // Only the bad sample becomes 0 at its position plus the latency. The next sample still
        // equals its input, so the repair does not spread.
        EXPECT_EQ (out[0][(size_t) (1000 + latency)], 0.0f);
        EXPECT_EQ (out[1][(size_t) (2000 + latency)], 0.0f);
        EXPECT_EQ (out[0][(size_t) (1001 + latency)], in[0][1001]);
    }
}

TEST (EngineProcess, FewerChannelsThanPreparedLeaveTheOtherAlone)
{
    DeEsserEngine engine;
    prepareEngine (engine, {});
    auto tone = makeSine (6000.0, 48000.0, 9600, 0.3f);
    std::vector<float> second (9600, 0.25f);
    for (int offset = 0; offset < 9600; offset += 480)
    {
        float* channels[] = { tone.data() + offset, second.data() + offset };
        // Calls alternate in pairs: 480-sample calls with offsets 0 and 480 bring only the first
        // channel, the next two bring both, and so on. The second channel's constant 0.25 must
        // survive untouched wherever it was not handed in.
        engine.process (channels, (offset / 960) % 2 == 0 ? 1 : 2, 480);
    }
    for (int i = 0; i < 9600; ++i)
    {
        ASSERT_TRUE (std::isfinite (tone[(size_t) i]));
        if ((i / 960) % 2 == 0)
        {
            ASSERT_EQ (second[(size_t) i], 0.25f) << i;
        }
    }
    // The 6 kHz tone at 0.3 must still have drawn gain reduction, so the single-channel calls ran
    // the detector.
    EXPECT_LT (engine.getGainReductionDb(), 0.0f);
}

TEST (EngineDelay, EveryAcceptedLookaheadReadsOnlyPastSamples)
{
    // Tones that never trigger come out delayed by the latency; with
    // the longest lookahead a ring that is too short would hand back this chunk's own samples.
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // 5.0 ms is the top of the clamp, the longest delay the ring must hold.
        for (const double lookahead : { 0.0, 1.5, 4.7, 5.0 })
        {
            // Absolute detection at 0 dB: the onset of the tones never reaches it.
            DeEsserEngine::Parameters p;
            p.absoluteDetection = 1;
            p.absoluteThreshold = 0.0f;
            DeEsserEngine engine;
            // The 100-sample blocks below keep each call's start off the 32-sample boundaries.
            prepareEngine (engine, p, rate, 2, lookahead);
            const int latency = engine.getLatencySamples();
            const int total = 3 * 1024;
            Channels in { makeSine (220.0, rate, total, 0.2f), makeSine (330.0, rate, total, 0.2f) };
            const auto out = runEngine (engine, in, 100);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < total; ++i)
                {
                    // The expected output is a pure delay: zeros for the first latency samples,
                    // then the input. The comparison is exact.
                    const float expected = i >= latency ? in[(size_t) c][(size_t) (i - latency)] : 0.0f;
                    ASSERT_EQ (out[(size_t) c][(size_t) i], expected) << rate << " " << lookahead << " c" << c << " i" << i;
                }
        }
    }
}

TEST (EngineProcess, UnderTheCallersFlushScopeGivesTheSameSamples)
{
    // The processor holds the flush scope for the whole callback and skips the engine's own check
    // of it: the samples and the aligned dry must be process()'s to the bit, also where numbers
    // too small to be normal come in and where the filters ring down into them in a silence.
    const int total = 12000;
    Channels in;
    for (int c = 0; c < 2; ++c)
        in.push_back (makeVoice (48000.0, total, 170.0, 0.3f, { { 6200.0, 1500 + 900 * c, 2500, 0.6f } }));
    // From sample 6000 the input is silence, except every seventh sample, which holds a multiple
    // of 3e-39. These values lie below the smallest normal float.
    for (int i = 6000; i < total; ++i)
        for (auto& channel : in)
            channel[(size_t) i] = (i % 7 == 0) ? 3.0e-39f * (float) (1 + i % 5) : 0.0f;

    DeEsserEngine guarded, underScope;
    prepareEngine (guarded, {});
    prepareEngine (underScope, {});
    auto out = in, scopedOut = in;
    std::vector<float> dry[2], scopedDry[2];
    for (int c = 0; c < 2; ++c)
    {
        dry[c].assign ((size_t) total, 0.0f);
        scopedDry[c].assign ((size_t) total, 0.0f);
    }
    // Irregular lengths move each call's start across the 32-sample boundaries in ever-different
    // places.
    const int lengths[] = { 32, 7, 512, 1, 64, 33 };
    for (int offset = 0, call = 0; offset < total; ++call)
    {
        // The last call is cut short so that it ends exactly at total.
        const int length = std::min (lengths[call % 6], total - offset);
        float* io[2] = { out[0].data() + offset, out[1].data() + offset };
        float* dryOut[2] = { dry[0].data() + offset, dry[1].data() + offset };
        // The guarded engine runs process(), which handles the flush setting itself.
        guarded.process (io, 2, length, dryOut);

        float* scopedIo[2] = { scopedOut[0].data() + offset, scopedOut[1].data() + offset };
        float* scopedDryOut[2] = { scopedDry[0].data() + offset, scopedDry[1].data() + offset };
        {
            // The flush scope lives only for the one call, as the caller's callback would hold it.
            const ScopedFlushDenormals flush;
            underScope.processWithDenormalsFlushed (scopedIo, 2, length, scopedDryOut);
        }
        offset += length;
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
        {
            // Bits are compared rather than values, so a sign-of-zero or subnormal difference also
            // fails.
            ASSERT_EQ (dsp::floatBits (scopedOut[(size_t) c][(size_t) i]), dsp::floatBits (out[(size_t) c][(size_t) i])) << c << " at " << i;
            ASSERT_EQ (dsp::floatBits (scopedDry[c][(size_t) i]), dsp::floatBits (dry[c][(size_t) i])) << c << " at " << i;
        }
    // The meters must agree too, not only the audio.
    EXPECT_EQ (underScope.getGainReductionDb(), guarded.getGainReductionDb());
    EXPECT_EQ (underScope.getDetectorLevelDb(), guarded.getDetectorLevelDb());
}

TEST (EngineDelay, AlignedDryIsTheScrubbedInputLinedUpWithTheOutput)
{
    // The processor mixes this back in for bypass, so it must be the input exactly, at the
    // latency, whatever the host blocks and while the engine cuts, and asking for it must not
    // change the output. One call of the stereo run brings a single channel: the other is fed
    // silence and its dry is left alone.
    for (const int channels : { 1, 2 })
    {
        const int total = 9000;
        Channels in;
        for (int c = 0; c < channels; ++c)
            in.push_back (makeVoice (48000.0, total, 180.0, 0.3f, { { 6500.0, 2000 + 700 * c, 3000, 0.5f } }));
        // In the one-channel run both bad values land in channel 0.
        in[0][1234] = nan;
        in[(size_t) channels - 1][5000] = -inf;

        const int lengths[] = { 1, 37, 512, 3, 1024, 64, 31, 200 };
        // Only the sixth call of the stereo run, call 5 with 64 samples, brings one channel. The
        // later pass through the table brings two.
        const auto channelsOfCall = [&] (int call) { return (channels == 2 && call == 5) ? 1 : channels; };

        DeEsserEngine withDry, without;
        prepareEngine (withDry, {}, 48000.0, channels);
        prepareEngine (without, {}, 48000.0, channels);
        const int latency = withDry.getLatencySamples();

        auto out = in, plainOut = in;
        // The channels a call leaves out get zeros here, because the engine feeds silence into
        // their delays.
        auto fed = in; // what each channel's delay took in
        // −99 marks dry samples the engine never wrote, so a write to a channel that was not
        // handed in shows up.
        std::vector<std::vector<float>> dry ((size_t) channels, std::vector<float> ((size_t) total, -99.0f));
        std::vector<bool> brought ((size_t) total, true);
        for (int offset = 0, call = 0; offset < total; ++call)
        {
            const int length = std::min (lengths[call % 8], total - offset);
            const int given = channelsOfCall (call);
            // A mono run hands a null second pointer; the first call argument, given, decides how
            // many pointers are read.
            float* io[2] = { out[0].data() + offset, channels > 1 ? out[1].data() + offset : nullptr };
            float* dryOut[2] = { dry[0].data() + offset, channels > 1 ? dry[1].data() + offset : nullptr };
            withDry.process (io, given, length, dryOut);
            float* plainIo[2] = { plainOut[0].data() + offset, channels > 1 ? plainOut[1].data() + offset : nullptr };
            // This second engine gets no dry buffer, so any effect that asking for dry has on the
            // output shows up in the comparison.
            without.process (plainIo, given, length);
            for (int i = offset; i < offset + length; ++i)
            {
                // brought is kept per output position, the same index the dry buffer is written
                // at.
                brought[(size_t) i] = given == channels;
                for (int c = given; c < channels; ++c)
                    fed[(size_t) c][(size_t) i] = 0.0f;
            }
            offset += length;
        }

        bool cut = false;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < total; ++i)
            {
                ASSERT_EQ (out[(size_t) c][(size_t) i], plainOut[(size_t) c][(size_t) i]) << c << " " << i;
                // The expected dry is what the delay was fed, shifted by the latency, with
                // non-finite inputs scrubbed to 0.
                const float x = i >= latency ? fed[(size_t) c][(size_t) (i - latency)] : 0.0f;
                const float expected = std::isfinite (x) ? x : 0.0f;
                // Channel 0 is always handed in. The other channel's dry must keep its −99 marker
                // for the samples of the call that left it out.
                if (c == 0 || brought[(size_t) i])
                    ASSERT_EQ (dry[(size_t) c][(size_t) i], expected) << c << " " << i;
                else
                    ASSERT_EQ (dry[(size_t) c][(size_t) i], -99.0f) << c << " " << i;
                // At least one written sample must differ from the dry, showing that the engine
                // actually reduced the voice.
                cut = cut || ((c == 0 || brought[(size_t) i]) && out[(size_t) c][(size_t) i] != expected);
            }
        EXPECT_TRUE (cut) << "the voice must be cut for the test to mean anything";
    }
}

TEST (EngineRate, EveryFilterFollowsARePrepareAtAnotherRate)
{
    // The band and the crossover stand still while the rate moves: every design must follow anyway,
    // the listen filters too while no routing listens to them.
    for (const int listen : { 0, 1 })
    {
        SCOPED_TRACE (listen);
        DeEsserEngine::Parameters p;
        p.frequency = 5000.0f;
        p.listen = listen;
        DeEsserEngine engine;
        prepareEngine (engine, p, 48000.0);
        std::vector<float> left (64, 0.0f), right (64, 0.0f);
        float* channels[] = { left.data(), right.data() };
        // The first block runs the filters at 48 kHz before any re-prepare.
        engine.process (channels, 2, 64);

        for (const double rate : { 96000.0, 44100.0, 192000.0 })
        {
            // setParameters is sent again after each prepare, with values that do not move the
            // band or the crossover.
            ASSERT_TRUE (engine.prepare (rate, 1024, 2, 1.5));
            engine.setParameters (p);
            engine.process (channels, 2, 64);

            // The crossover sits at 8/9 of the frequency: 5000 × 8 / 9 ≈ 4444.4 Hz.
            const double crossover = 5000.0 * 8.0 / 9.0;
            EXPECT_DOUBLE_EQ (engine.getCrossoverHz(), crossover);
            for (int c = 0; c < 2; ++c)
            {
                EXPECT_EQ (engine.getCrossoverFilter (c).getDesignedRate(), rate);
                EXPECT_EQ (engine.getListenFilter (c).getLowPass().getDesignedRate(), rate);
                EXPECT_EQ (engine.getListenFilter (c).getHighPass().getDesignedRate(), rate);
            }
            EXPECT_EQ (engine.getMeasurementFilter().getLowPass().getDesignedRate(), rate);
            EXPECT_EQ (engine.getMeasurementFilter().getHighPass().getDesignedRate(), rate);
            EXPECT_DOUBLE_EQ (engine.getLinearPhaseSplit().getDesignedHz(), crossover);
            // The FIR length follows round(rate / 1000) | 1: 96000 → 97, 44100 → 45, 192000 → 193.
            EXPECT_EQ (engine.getLinearPhaseSplit().getLength(), (int) std::lround (rate / 1000.0) | 1);

            // A filter designed fresh at the same crossover and rate must give the same G, so the
            // engine's coefficient is not left over from the earlier rate.
            TptFilter fresh;
            fresh.design (crossover, rate);
            EXPECT_EQ (engine.getCrossoverFilter (0).getG(), fresh.getG()) << rate;
        }
    }
}
} // namespace
