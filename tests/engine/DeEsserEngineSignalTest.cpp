/*
 * Exercises a de-esser engine by feeding it synthetic signals and checking its output against the
 * input shifted by the engine's reported latency. Each test builds a fresh DeEsserEngine, fills
 * Parameters with small integer codes (mode, phase, stereo, listen), prepares it through the
 * shared helpers and runs a whole signal through runEngine in blocks of a given size. The callback
 * passed to runEngine receives the block offset, which lets a test change parameters or read
 * meters at a chosen sample. The tests cover reduction depth per mode and phase, bit-exact
 * pass-through below threshold, mid and side routing, lookahead, the listen crossfade, detection
 * hold time and the measured-reduction meter. They also check that neither the fast routing paths
 * nor the block size change a single output sample.
 */
#include "engine/DeEsserEngine.h"
#include "engine/DspMath.h"
#include "tests/engine/EngineTestHelpers.h"
#include "support/CaseNames.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace temolan;
using namespace temolan::test;
using Parameters = DeEsserEngine::Parameters;

namespace
{
// Every signal is generated at this rate, so sample counts below convert directly: 9600 is 200 ms,
// 1440 is 30 ms and 480 is 10 ms.
constexpr double rate = 48000.0;

// Amplitude ratio to decibels: 0.5 gives about -6.02 dB, and a zero ratio gives minus infinity.
double dbOf (double ratio) { return 20.0 * std::log10 (ratio); }

Channels stereoOf (const std::vector<float>& left, const std::vector<float>& right) { return { left, right }; }

/** A voice-like low tone with 6 kHz bursts: something to reduce now and then. */
std::vector<float> sibilantVoice (int numSamples, float burstLevel = 0.2f, juce::int64 seed = 99)
{
    // The 180 Hz base stays below the 6–6.5 kHz region where the bursts sit, so only the bursts
    // should draw reduction.
    auto voice = makeSine (180.0, rate, numSamples, 0.3f);
    const auto hiss = makeNoise (numSamples, burstLevel, seed);
    const auto tone = makeSine (6500.0, rate, numSamples, burstLevel);
    for (int i = 0; i < numSamples; ++i)
    {
        // Integer division makes bursts of 3000 samples (62.5 ms) separated by 6000 quiet samples:
        // samples 3000–5999 and 12000–14999 burst, while 0–2999 and 6000–11999 do not.
        const bool burst = (i / 3000) % 3 == 1;
        if (burst)
            voice[(size_t) i] += 0.5f * hiss[(size_t) i] + tone[(size_t) i];
    }
    return voice;
}

/** A signal that never reaches any threshold: a low tone with faint broadband noise. */
std::vector<float> quietVoice (int numSamples, juce::int64 seed = 5)
{
    // EngineTransparency relies on this input never triggering any mode: a 200 Hz tone plus noise
    // of amplitude 0.0005.
    auto voice = makeSine (200.0, rate, numSamples, 0.5f);
    const auto noise = makeNoise (numSamples, 0.0005f, seed);
    for (int i = 0; i < numSamples; ++i)
        voice[(size_t) i] += noise[(size_t) i];
    return voice;
}

// The first latency samples must be exactly zero, and every later sample must equal the input from
// latency samples earlier times scale. The comparison is exact float equality, so any rounding on
// the engine's path fails; ASSERT stops at the first mismatch.
void expectDelayedCopy (const Channels& in, const Channels& out, int latency, float scale = 1.0f)
{
    for (size_t c = 0; c < in.size(); ++c)
        for (size_t i = 0; i < in[c].size(); ++i)
        {
            const float expected = i >= (size_t) latency ? in[c][i - (size_t) latency] * scale : 0.0f;
            ASSERT_EQ (out[c][i], expected) << "channel " << c << " sample " << i;
        }
}

//==============================================================================
TEST (EngineReduction, SteadySineIsCutByTheRange)
{
    const int total = 48000;
    const auto tone = makeSine (6000.0, rate, total, 0.1f);

    struct Case { const char* name; int mode; int phase; };
    // The names only label the trace; mode and phase are the integer codes Parameters takes.
    const Case table[] = { { "Split Auto", 0, 0 }, { "Split Linear", 0, 2 }, { "Wide", 1, 0 } };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        DeEsserEngine engine;
        Parameters p;
        p.mode = c.mode;
        p.phase = c.phase;
        prepareEngine (engine, p);
        const auto out = runEngine (engine, stereoOf (tone, tone), 512);
        // With default parameters a steady 0.1-amplitude 6 kHz tone is expected to read exactly -6
        // dB of reduction.
        EXPECT_EQ (engine.getGainReductionDb(), -6.0f);

        const int latency = engine.getLatencySamples();
        // Only the last 9600 samples are measured, after the reduction has settled. The input
        // window starts latency samples earlier so both windows cover the same stretch of the
        // signal.
        const int from = total - 9600;
        for (int ch = 0; ch < 2; ++ch)
        {
            const double inAmp = toneAmplitude (tone.data() + from - latency, 9600, 6000.0, rate);
            const double outAmp = toneAmplitude (out[(size_t) ch].data() + from, 9600, 6000.0, rate);
            EXPECT_NEAR (dbOf (outAmp / inAmp), -6.0, 0.1);
        }

        if (c.mode == 1)
        {
            // Wide: the steady gain is exactly the 6 dB factor.
            for (int i = from; i < total; ++i)
            {
                const float dry = tone[(size_t) (i - latency)];
                // Zero dry samples are skipped to avoid dividing by zero.
                if (dry != 0.0f)
                {
                    // 0.501187 is 10^(-6/20), the linear gain of -6 dB, checked per sample to one
                    // part in a million.
                    ASSERT_NEAR (out[0][(size_t) i] / dry, 0.501187f, 1.0e-6f) << i;
                }
            }
        }
    }
}

TEST (EngineReduction, IirSplitLimitsTheRangeTo9Db)
{
    const int total = 48000;
    const auto tone = makeSine (6000.0, rate, total, 0.1f);
    struct Case { int mode; int phase; float expectedDb; };
    // With range 12 dB every case expects the full -12 dB except mode 0 with phase 1, which is
    // held to -9 dB; mode 1 with phase 1 still reaches -12 dB.
    const Case table[] = { { 0, 2, -12.0f }, { 0, 0, -12.0f }, { 0, 1, -9.0f }, { 1, 1, -12.0f } };
    for (const auto& c : table)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " phase " << c.phase);
        DeEsserEngine engine;
        Parameters p;
        p.mode = c.mode;
        p.phase = c.phase;
        p.threshold = -30.0f;
        p.range = 12.0f;
        prepareEngine (engine, p);
        const auto out = runEngine (engine, stereoOf (tone, tone), 480);
        EXPECT_EQ (engine.getGainReductionDb(), c.expectedDb);

        // The output level is checked only for phases other than 1; for phase 1 only the reported
        // reduction is checked.
        if (c.phase != 1)
        {
            const int latency = engine.getLatencySamples();
            const int from = total - 9600;
            const double inAmp = toneAmplitude (tone.data() + from - latency, 9600, 6000.0, rate);
            const double outAmp = toneAmplitude (out[0].data() + from, 9600, 6000.0, rate);
            EXPECT_NEAR (dbOf (outAmp / inAmp), c.expectedDb, 0.1);
        }
    }
}

TEST (EngineReduction, BandBelowMinus70DbIsNeverCut)
{
    const int total = 24000;
    // 3e-4 is about -70.5 dB and 1e-3 is -60 dB. The first must pass bit for bit with no
    // reduction, while the second is cut by the default 6 dB.
    for (const float amplitude : { 3.0e-4f, 1.0e-3f })
    {
        const auto tone = makeSine (6000.0, rate, total, amplitude);
        DeEsserEngine engine;
        prepareEngine (engine, {});
        const Channels in = stereoOf (tone, tone);
        const auto out = runEngine (engine, in, 512);
        if (amplitude < 1.0e-3f)
        {
            expectDelayedCopy (in, out, engine.getLatencySamples());
            EXPECT_EQ (engine.getGainReductionDb(), 0.0f);
        }
        else
        {
            EXPECT_EQ (engine.getGainReductionDb(), -6.0f);
            const int latency = engine.getLatencySamples();
            const double ratio = toneAmplitude (out[0].data() + total - 4800, 4800, 6000.0, rate)
                                 / toneAmplitude (tone.data() + total - 4800 - latency, 4800, 6000.0, rate);
            EXPECT_NEAR (dbOf (ratio), -6.0, 0.1);
        }
    }
}

struct ModeCase
{
    // The fields are the integer codes copied into Parameters by parametersFor; name is used only
    // for printing.
    const char* name;
    int mode, phase, stereo, listen;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo (const ModeCase& c, std::ostream* os) { *os << c.name; }

// Thirteen cases; four of them have a non-zero listen, so the transparency test runs the other
// nine.
const ModeCase everyMode[] = {
    { "Split Auto Linked", 0, 0, 0, 0 }, { "Split Fast Linked", 0, 1, 0, 0 }, { "Split Linear Linked", 0, 2, 0, 0 },
    { "Wide Linked", 1, 0, 0, 0 },       { "Split Mid", 0, 0, 1, 0 },         { "Wide Mid", 1, 0, 1, 0 },
    { "Split Side", 0, 0, 2, 0 },        { "Wide Side", 1, 0, 2, 0 },         { "Fast Side", 0, 1, 2, 0 },
    { "listen Band", 0, 0, 0, 1 },       { "listen Removed", 0, 0, 0, 2 },    { "Wide Mid Removed", 1, 0, 1, 2 },
    { "Fast Mid Band", 0, 1, 1, 1 },
};

// Only the four routing codes are set; threshold, range and every other field keep their defaults.
Parameters parametersFor (const ModeCase& c)
{
    Parameters p;
    p.mode = c.mode;
    p.phase = c.phase;
    p.stereo = c.stereo;
    p.listen = c.listen;
    return p;
}

TEST (EngineTransparency, ASignalThatNeverTriggersPassesBitForBit)
{
    const int total = 24000;
    // Different noise seeds make left and right differ, so both mid and side carry signal.
    const Channels in { quietVoice (total, 5), quietVoice (total, 6) };
    for (const auto& c : everyMode)
    {
        if (c.listen != 0)
            continue;
        SCOPED_TRACE (c.name);
        DeEsserEngine engine;
        prepareEngine (engine, parametersFor (c));
        const auto out = runEngine (engine, in, 333);
        expectDelayedCopy (in, out, engine.getLatencySamples());
        EXPECT_EQ (engine.getGainReductionDb(), 0.0f);
    }
}

TEST (EngineStereo, ModesCutOnlyTheirOwnComponent)
{
    const int total = 24000;
    const auto tone = makeSine (6000.0, rate, total, 0.1f);
    // Left equal to right puts the tone entirely in mid; right equal to minus left puts it
    // entirely in side.
    std::vector<float> negated (tone);
    for (auto& s : negated)
        s = -s;

    struct Case { int stereo; bool sideSignal; bool cut; };
    // Stereo code 2 must cut only a side signal and code 1 only a mid signal; the other pairing
    // must pass as an exact delayed copy.
    const Case table[] = { { 2, false, false }, { 2, true, true }, { 1, false, true }, { 1, true, false } };
    for (const auto& c : table)
    {
        SCOPED_TRACE (testing::Message() << "stereo " << c.stereo << " side " << c.sideSignal);
        DeEsserEngine engine;
        Parameters p;
        p.stereo = c.stereo;
        prepareEngine (engine, p);
        const Channels in = stereoOf (tone, c.sideSignal ? negated : tone);
        const auto out = runEngine (engine, in, 512);
        if (c.cut)
        {
            EXPECT_EQ (engine.getGainReductionDb(), -6.0f);
            // Compared with the known input amplitude 0.1 rather than a measured one, hence the
            // looser 0.15 dB tolerance.
            const double ratio = toneAmplitude (out[1].data() + total - 4800, 4800, 6000.0, rate) / 0.1;
            EXPECT_NEAR (dbOf (ratio), -6.0, 0.15);
        }
        else
        {
            expectDelayedCopy (in, out, engine.getLatencySamples());
        }
    }
}

TEST (EngineStereo, MidAndSideLowerTheirShareOfEachChannel)
{
    // Only the left channel carries the tone: in Wide the mid (or side) part, half of it, is
    // lowered by g, so left keeps (1 + g) / 2 and right gets -(1 - g) / 2 (Mid) or +(1 - g) / 2 (Side).
    const int total = 24000;
    const auto tone = makeSine (6000.0, rate, total, 0.1f);
    const std::vector<float> silence ((size_t) total, 0.0f);
    const float g = temolan::dsp::dbToGain (6.0);

    for (const int stereo : { 1, 2 })
    {
        SCOPED_TRACE (stereo);
        DeEsserEngine engine;
        Parameters p;
        p.mode = 1;
        p.stereo = stereo;
        prepareEngine (engine, p);
        const auto out = runEngine (engine, stereoOf (tone, silence), 512);
        const int latency = engine.getLatencySamples();
        ASSERT_EQ (engine.getGainReductionDb(), -6.0f);
        const float rightShare = stereo == 1 ? -(1.0f - g) / 2.0f : (1.0f - g) / 2.0f;
        for (int i = total - 4800; i < total; ++i)
        {
            const double d = tone[(size_t) (i - latency)];
            ASSERT_NEAR (out[0][(size_t) i], d * (1.0 + g) / 2.0, 1.0e-6) << i;
            ASSERT_NEAR (out[1][(size_t) i], d * rightShare, 1.0e-6) << i;
        }
    }
}

// The burst starts with a cosine, so its first sample already has the full 0.1 amplitude, and that
// sample alone is examined at start + latency.
TEST (EngineLookahead, BurstIsCutFromItsFirstOutputSample)
{
    const int total = 9600;
    const int start = 4800;
    std::vector<float> burst ((size_t) total, 0.0f);
    for (int i = start; i < total; ++i)
        burst[(size_t) i] = (float) (0.1 * std::cos (2.0 * 3.14159265358979323846 * 6000.0 * (i - start) / rate));

    struct Case { int mode; double lookahead; bool cut; };
    // With lookahead 1.5 the first burst sample must already be at least 5 dB down; with no
    // lookahead it must be within 1 dB of the input.
    const Case table[] = { { 0, 1.5, true }, { 1, 1.5, true }, { 0, 0.0, false }, { 1, 0.0, false } };
    for (const auto& c : table)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " lookahead " << c.lookahead);
        DeEsserEngine engine;
        Parameters p;
        p.mode = c.mode;
        // The arguments after the parameters are sample rate, channel count and lookahead.
        prepareEngine (engine, p, rate, 1, c.lookahead);
        const auto out = runEngine (engine, { burst }, 256);
        const int latency = engine.getLatencySamples();
        const double change = dbOf (std::abs (out[0][(size_t) (start + latency)]) / 0.1);
        if (c.cut)
            EXPECT_LE (change, -5.0);
        else
            EXPECT_GT (change, -1.0);
    }
}

TEST (EngineLookahead, WithoutRoomForTheFirAutoFallsBackToTheIirSplit)
{
    DeEsserEngine engine;
    // Two channels and zero lookahead, with default parameters.
    prepareEngine (engine, {}, rate, 2, 0.0);
    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    float* channels[] = { left.data(), right.data() };
    // The split state is inspected only after one 64-sample block has been processed.
    engine.process (channels, 2, 64);
    EXPECT_FALSE (engine.isUsingLinearPhase());
    // A designed frequency of -1 means no linear-phase split was designed. The range reads 6 dB,
    // the default that gives -6 dB in the tests above.
    EXPECT_EQ (engine.getLinearPhaseSplit().getDesignedHz(), -1.0);
    EXPECT_EQ (engine.getEffectiveRangeDb(), 6.0);
}

TEST (EngineListen, RemovedWithoutReductionIsSilence)
{
    const int total = 12000;
    DeEsserEngine engine;
    Parameters p;
    // Listen code 2 on a signal that never triggers must output exact zeros everywhere, including
    // the initial latency samples.
    p.listen = 2;
    prepareEngine (engine, p);
    const auto out = runEngine (engine, { quietVoice (total), quietVoice (total, 8) }, 500);
    for (const auto& channel : out)
        for (float s : channel)
            ASSERT_EQ (s, 0.0f);
}

TEST (EngineListen, SwitchCrossfadesOverTenMillisecondsFromAControlUpdate)
{
    const int total = 4800;
    const Channels in { quietVoice (total), quietVoice (total, 9) };
    DeEsserEngine engine;
    prepareEngine (engine, {});
    const int switchAt = 1000; // not a multiple of 32: the fade waits for the next update
    Parameters removed;
    removed.listen = 2;
    const auto out = runEngine (engine, in, 100, [&] (int offset) {
        if (offset == switchAt)
            engine.setParameters (removed);
    });

    const int latency = engine.getLatencySamples();
    // The fade starts at output sample 1024, the first multiple of 32 after the switch at 1000,
    // independent of latency.
    const int fadeStart = 1024;
    // 480 samples is 10 ms at 48 kHz.
    ASSERT_EQ (engine.getCrossfadeSamples(), 480);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = latency; i <= fadeStart; ++i)
            ASSERT_EQ (out[(size_t) c][(size_t) i], in[(size_t) c][(size_t) (i - latency)]) << i;
        // Inside the fade the output is the delayed dry signal scaled by 1 - k/480. At k = 240 it
        // must be half the dry sample; from 481 samples after the start it must be exactly zero.
        for (int k = 1; k < 479; ++k)
        {
            const float dry = in[(size_t) c][(size_t) (fadeStart + k - latency)];
            ASSERT_NEAR (out[(size_t) c][(size_t) (fadeStart + k)], (1.0f - (float) k / 480.0f) * dry, 1.0e-5f) << k;
        }
        for (int i = fadeStart + 481; i < total; ++i)
            ASSERT_EQ (out[(size_t) c][(size_t) i], 0.0f) << i;
    }
}

TEST (EngineActivity, TurnsOff30MillisecondsAfterTheLastDetection)
{
    const int total = 24000;
    const auto tone = makeSine (6000.0, rate, total, 0.1f);
    std::vector<float> input (tone);
    // A mono tone for 9600 samples, then silence, processed in 32-sample blocks by hand so each
    // call matches one update.
    std::fill (input.begin() + 9600, input.end(), 0.0f);

    DeEsserEngine engine;
    prepareEngine (engine, {}, rate, 1);
    int lastRefresh = -1, offAt = -1;
    std::vector<float> block (32);
    for (int offset = 0; offset < total; offset += 32)
    {
        std::copy (input.begin() + offset, input.begin() + offset + 32, block.begin());
        float* channels[] = { block.data() };
        engine.process (channels, 1, 32);
        // The update runs at the start of the call, so its count is this offset.
        if (engine.getActivityCounter() == 1440)
            lastRefresh = offset;
        // offAt is the first block after a refresh where sibilance reads inactive. Since the tone
        // keeps it active, this happens only after the detections stop.
        if (lastRefresh >= 0 && offAt < 0 && ! engine.isSibilanceActive())
            offAt = offset;
    }
    // Detection is expected to continue past the tone's end at sample 9600.
    ASSERT_GT (lastRefresh, 9600);
    EXPECT_EQ (offAt - lastRefresh, 1440);
}

TEST (EngineMeasuredReduction, NegativeWhileCuttingAndExactlyZeroAfterQuarterSecondUncut)
{
    const int total = 96000;
    const auto loud = makeSine (6000.0, rate, total, 0.1f);
    // Both tones share the same phase, so splicing at 24000 continues the waveform and only the
    // level drops.
    const auto faint = makeSine (6000.0, rate, total, 1.0e-4f); // under the band gate
    std::vector<float> input (loud.begin(), loud.begin() + 24000);
    input.insert (input.end(), faint.begin() + 24000, faint.end());

    for (const int listen : { 0, 1 })
    {
        SCOPED_TRACE (listen);
        DeEsserEngine engine;
        Parameters p;
        p.listen = listen;
        prepareEngine (engine, p);
        float duringCut = 0.0f;
        runEngine (engine, stereoOf (input, input), 480, [&] (int offset) {
            // 23520 is 24000 - 480, the last block of the loud part, where the cut is still in
            // effect.
            if (offset == 23520)
                duringCut = engine.getMeasuredReductionDb();
        });
        EXPECT_NEAR (duringCut, -6.0f, 0.5f);
        // After 72000 faint samples (1.5 s), well over a quarter second uncut, the meter must read
        // exactly zero, not just a small value.
        EXPECT_EQ (engine.getMeasuredReductionDb(), 0.0f);
    }
}

//==============================================================================
class EngineRoutingEquivalence : public ::testing::TestWithParam<ModeCase> {};

// The same parameters run through the fast path and through setGeneralRoutingOnly(true); every
// output sample and the summed meter readings must match exactly.
TEST_P (EngineRoutingEquivalence, FastPathsEqualTheGeneralRoutingBitForBit)
{
    const int total = 30000;
    const auto p = parametersFor (GetParam());
    for (const int channels : { 2, 1 })
    {
        Channels in { sibilantVoice (total, 0.2f, 1), sibilantVoice (total, 0.1f, 2) };
        // Resizing to one channel drops the second signal, so the mono case reuses the left input.
        in.resize ((size_t) channels);

        DeEsserEngine fast, general;
        prepareEngine (fast, p, 48000.0, channels);
        prepareEngine (general, p, 48000.0, channels);
        general.setGeneralRoutingOnly (true);

        Parameters switched = p;
        // Cycling listen 0→1→2→0 forces a listen crossfade halfway through each run; 15360 is 60
        // blocks of 256.
        switched.listen = (p.listen + 1) % 3;
        float fastReading = 0.0f, generalReading = 0.0f;
        const auto a = runEngine (fast, in, 256, [&] (int offset) {
            if (offset == 15360)
                fast.setParameters (switched);
            fastReading += fast.getMeasuredReductionDb();
        });
        const auto b = runEngine (general, in, 256, [&] (int offset) {
            if (offset == 15360)
                general.setParameters (switched);
            generalReading += general.getMeasuredReductionDb();
        });
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (a[(size_t) c][(size_t) i], b[(size_t) c][(size_t) i]) << channels << " channels: " << c << " " << i;
        EXPECT_EQ (fastReading, generalReading) << channels << " channels";
        // A negative sum proves some reduction happened, so the equality is not trivially between
        // two silent meters.
        EXPECT_LT (fastReading, 0.0f) << channels << " channels";
    }
}

INSTANTIATE_TEST_SUITE_P (EveryMode, EngineRoutingEquivalence, ::testing::ValuesIn (everyMode),
                          NamedAfterPrintTo());

TEST (EngineBlocks, OutputDoesNotDependOnTheBlockSizes)
{
    const int total = 20000;
    const Channels in { sibilantVoice (total, 0.2f, 3), sibilantVoice (total, 0.15f, 4) };
    // Split Auto Linked, Wide Linked and Split Side.
    for (const auto& c : { everyMode[0], everyMode[3], everyMode[6] })
    {
        SCOPED_TRACE (c.name);
        Channels reference;
        // The sizes include 1 and 7, which are not multiples of 32, and sizes larger than 512;
        // every run must equal the first one exactly.
        for (const int block : { 1, 7, 32, 100, 512, 1024 })
        {
            DeEsserEngine engine;
            prepareEngine (engine, parametersFor (c));
            const auto out = runEngine (engine, in, block);
            if (reference.empty())
                reference = out;
            else
                ASSERT_TRUE (out == reference) << block;
        }
    }
}

TEST (EngineSplit, AutoAndLinearAreTheSame)
{
    const int total = 20000;
    const Channels in { sibilantVoice (total, 0.2f, 3), sibilantVoice (total, 0.15f, 4) };
    Parameters autoPhase, linear;
    linear.phase = 2;
    DeEsserEngine a, b;
    prepareEngine (a, autoPhase);
    prepareEngine (b, linear);
    // Phase codes 0 and 2 must give identical output at the default rate and lookahead.
    EXPECT_TRUE (runEngine (a, in, 256) == runEngine (b, in, 256));
}

TEST (EngineRouting, FadeAdvancesOncePerFrameInStereo)
{
    DeEsserEngine engine;
    prepareEngine (engine, {});
    std::vector<float> left (32, 0.0f), right (32, 0.0f);
    float* channels[] = { left.data(), right.data() };
    // One block is processed before the switch, so the fade starts from a running engine.
    engine.process (channels, 2, 32);
    Parameters band;
    band.listen = 1;
    engine.setParameters (band);
    int frames = 0;
    do
    {
        engine.process (channels, 2, 1);
        ++frames;
    } while (engine.getRoutingFade().isFading() && frames < 2000);
    // About 480 single-frame calls show the fade advances once per stereo frame. Advancing once
    // per channel sample would end it after about 240.
    EXPECT_NEAR (frames, 480, 1);
}
} // namespace
