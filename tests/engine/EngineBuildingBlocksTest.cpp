/*
 * Tests the engine's building blocks on their own, mostly against exact library formulas with
 * explicit tolerances. Covered are instruction-path dispatch, filter and band design, fast
 * logarithms and gain conversion, the measured-reduction reading, the gain curve, the
 * windowed-maximum follower and its smoothing, the routing fade, the linear-phase kernel, the
 * detector levels and the parameter smoother. The tables trace worked values at limits such as
 * knee edges, window boundaries, ring capacities and rate caps.
 */
#include "engine/BandFilter.h"
#include "engine/DetectorSet.h"
#include "engine/DspMath.h"
#include "engine/GainComputer.h"
#include "engine/InstructionPath.h"
#include "engine/LinearPhaseSplit.h"
#include "engine/MeasuredReduction.h"
#include "engine/ReductionFollower.h"
#include "engine/RoutingFade.h"
#include "engine/TptFilter.h"

#include "support/InstructionPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace temolan;
using namespace temolan::dsp;

namespace
{
constexpr double pi = 3.14159265358979323846;

TEST (InstructionPaths, AForcedPathRunsItsOwnBuild)
{
    // A test that forces a path must run that path's build, or the paths it checks are not the ones
    // it names; a build without the fused paths runs the plain one whatever is asked.
    temolan::test::forEachInstructionPath ([&] (temolan::dsp::InstructionPath path) {
        // built carries the path that was compiled in, as a compile-time value, so the lambda
        // reports which build actually ran.
        const auto ran = temolan::dsp::onCurrentPath ([=] (auto built) TEMOLAN_INLINE_LOOP { return decltype (built)::value; });
        EXPECT_EQ (ran, path);
    });
#if ! TEMOLAN_FUSED_PATHS
    EXPECT_EQ (temolan::dsp::bestInstructionPath(), temolan::dsp::InstructionPath::plain);
#endif
}

TEST (TptFilterDesign, TangentApproximationAndRateLimit)
{
    TptFilter lowPass;
    lowPass.design (3000.0, 48000.0);
    // Direct-form G is tan(π·fc/fs): for 3000 / 48000 that is tan(π/16) ≈ 0.19891.
    EXPECT_NEAR (lowPass.getG(), 0.19891236737966, 1.0e-13);

    // The reflected form meets the direct one at pi/4.
    TptFilter quarter;
    quarter.design (12000.0, 48000.0);
    // 12000 / 48000 puts w at π/4, where tan is 1.
    EXPECT_NEAR (quarter.getG(), 1.0, 2.0e-13);

    // The sweep converts each angle w back to hertz, fc = w·fs/π, up to the 0.45π limit.
    for (double w = 0.01; w < 0.45 * pi; w += 0.01)
    {
        TptFilter f;
        f.design (w * 48000.0 / pi, 48000.0);
        EXPECT_NEAR (f.getG() / std::tan (w), 1.0, 1.0e-11) << w;
    }

    TptFilter limited;
    limited.design (30000.0, 48000.0);
    // 30000 Hz is above 0.45 × 48000 = 21600, so the designed frequency is clamped to that.
    EXPECT_EQ (limited.getDesignedHz(), 0.45 * 48000.0);

    // A second design with the same values changes nothing, not even the state.
    TptFilter stateful (true);
    stateful.design (2000.0, 48000.0);
    for (int i = 0; i < 10; ++i)
        stateful.processSample (1.0);
    // The copy carries the state built up by ten unit samples. After the repeated design both must
    // give the same next output, so the design kept the state.
    TptFilter copy = stateful;
    stateful.design (2000.0, 48000.0);
    EXPECT_EQ (stateful.processSample (0.5), copy.processSample (0.5));
}

TEST (TptFilterResponse, LowAndHighPassAddToTheInputMinusTheBandPass)
{
    TptFilter lowPass (false), highPass (true);
    lowPass.design (1000.0, 48000.0);
    highPass.design (1000.0, 48000.0);
    // DC passes the low-pass and is blocked by the high-pass.
    double low = 0.0, high = 0.0;
    // 20000 samples give the 1 kHz filters time to settle fully at DC.
    for (int i = 0; i < 20000; ++i)
    {
        low = lowPass.processSample (1.0);
        high = highPass.processSample (1.0);
    }
    EXPECT_NEAR (low, 1.0, 1.0e-9);
    EXPECT_NEAR (high, 0.0, 1.0e-9);
}

TEST (BandEdgesRule, WidthAndRateLimit)
{
    struct Case { double frequency, bandTop, rate, lower, upper; };
    // The rows show lower = frequency. Upper is bandTop but at least 1.25 × frequency (12000 →
    // 15000, 8000 → 10000), then capped at 0.45 × rate (44100 → 19845).
    const Case table[] = { { 3000.0, 11000.0, 48000.0, 3000.0, 11000.0 },
                           { 12000.0, 6000.0, 48000.0, 12000.0, 15000.0 },
                           { 3000.0, 20000.0, 44100.0, 3000.0, 19845.0 },
                           { 12000.0, 20000.0, 44100.0, 12000.0, 19845.0 },
                           { 8000.0, 9000.0, 96000.0, 8000.0, 10000.0 } };
    for (const auto& c : table)
    {
        const auto edges = computeBandEdges (c.frequency, c.bandTop, c.rate);
        EXPECT_DOUBLE_EQ (edges.lower, c.lower);
        EXPECT_DOUBLE_EQ (edges.upper, c.upper);
    }
}

TEST (FastMath, LogAndGainConversions)
{
    // 3.0103 is 10·log10 2, so this is the dB power floor of the 1e-20 offset: −200 dB.
    EXPECT_NEAR (3.010299956639812 * fastLog2 ((float) (0.0 + 1.0e-20)), -200.0, 1.0e-3);
    for (float x : { 1.0e-12f, 0.001f, 0.5f, 1.0f, 1.41f, 1.42f, 3.0f, 1000.0f })
        EXPECT_NEAR (fastLog2 (x), std::log2 (x), 1.0e-5) << x;
    for (double x : { 1.0e-20, 1.0e-9, 0.7, 1.0, 1.5, 1234.5 })
        EXPECT_NEAR (seriesLog2 (x), std::log2 (x), 1.0e-12) << x;

    EXPECT_EQ (dbToGain (0.0), 1.0f);
    // dbToGain takes a reduction, so +6 dB gives 10^(−6/20). At 1000 dB the gain reaches exactly
    // 0.
    EXPECT_NEAR (dbToGain (6.0), std::pow (10.0, -6.0 / 20.0), 1.0e-6);
    for (double db : { 0.001, 1.0, 9.0, 12.0, 60.0 })
        EXPECT_NEAR (dbToGain (db) / std::pow (10.0, -db / 20.0), 1.0, 1.0e-6) << db;
    EXPECT_EQ (dbToGain (1000.0), 0.0f);
}

TEST (MeasuredReductionReading, StaysWithinAThousandthOfADecibelOfTheExactRatio)
{
    // The reading takes single-precision logarithms; the exact reading is the ratio of the powers in dB.
    for (double input : { 0.0, 1.0e-19, 1.0e-12, 3.0e-7, 0.02, 0.5, 1.0, 40.0, 1.0e29, 1.0e35, 1.0e300 })
        for (double ratio : { 0.0, 1.0e-6, 0.03, 0.5, 0.999, 1.0, 1.001, 2.0, 1.0e3 })
        {
            const double output = input * ratio;
            // Both powers get the same 1e-20 floor, so zero input and zero output read 0 dB rather
            // than a division by zero.
            const double exact = 10.0 * std::log10 ((output + 1.0e-20) / (input + 1.0e-20));
            const float reading = MeasuredReduction::toDb ({ input, output });
            EXPECT_NEAR (reading, exact, 1.0e-3 + 1.0e-6 * std::abs (exact)) << input << " x " << ratio;
        }
    // Equal powers must read exactly 0, not a tiny residue.
    EXPECT_EQ (MeasuredReduction::toDb ({ 0.25, 0.25 }), 0.0f);
}

TEST (GainComputerCurve, SoftKneeRangeAndGate)
{
    struct Case { double level, band, expected; };
    // threshold -12, ratio 4, range 6
    const Case table[] = { { -2.0, -20.0, 6.0 },        // 7.5 clamped to the range
                           { -12.0, -20.0, 0.5625 },    // centre of the knee
                           { -15.0, -20.0, 0.0 },       // knee's lower end
                           { -5.0, -71.0, 0.0 },        // band below the gate
                           { -8.0, -70.0, 3.0 },        // at the gate the curve applies: 4 over -> 3
                           { -9.0, -30.0, 0.0 + 3.0 * 0.75 } };
    // The expected values fit a 6 dB knee centred on −12. The reduction is 0.75·(x + 15)²/12: at
    // −12 that gives 0.75·9/12 = 0.5625, and at −9 it gives 2.25. Above the knee the reduction is
    // 0.75 dB per dB over the threshold, so −2 gives 7.5, clamped to the 6 dB range.
    for (const auto& c : table)
        EXPECT_DOUBLE_EQ (GainComputer::computeReductionDb (c.level, c.band, -12.0, 4.0, 6.0), c.expected) << c.level;
}

TEST (ReductionFollowerWindow, HoldsTheMaximumForExactlyTheWindow)
{
    ReductionFollower follower;
    follower.prepare (332);
    // A window of 10 is short enough to be scanned; usesDeque reports false.
    follower.setWindow (10);
    EXPECT_FALSE (follower.usesDeque());
    // The 6 is held for ten pushes including its own, and the eleventh push drops it.
    EXPECT_EQ (follower.push (6.0f), 6.0f);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ (follower.push (0.0f), 6.0f) << i;
    EXPECT_EQ (follower.push (0.0f), 0.0f);
}

TEST (ReductionFollowerWindow, DequeAgreesWithAScanAndKeepsHistoryOnTheSwitch)
{
    ReductionFollower follower;
    follower.prepare (332);
    follower.setWindow (40);
    std::vector<float> pushed;
    uint32_t seed = 7;
    auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return (float) (seed >> 24) / 16.0f; };
    for (int i = 0; i < 30; ++i)
    {
        pushed.push_back (next());
        follower.push (pushed.back());
    }
    // Growing the window to 100 switches to the deque, which must still know the maximum of the 30
    // earlier pushes.
    follower.setWindow (100);
    EXPECT_TRUE (follower.usesDeque());
    EXPECT_EQ (follower.getLastMaximum(), *std::max_element (pushed.begin(), pushed.end()));

    // A window that grows takes in one more step per push, as the scan does; a window that
    // shrinks forgets at once.
    int visible = 30;
    for (int i = 0; i < 600; ++i)
    {
        if (i == 200)
        {
            // A capacity of 332 caps the window at 331.
            follower.setWindow (331 + 50);
            EXPECT_EQ (follower.getWindowLength(), 331); // limited to capacity - 1
        }
        if (i == 450)
            follower.setWindow (70);
        pushed.push_back (next());
        const float result = follower.push (pushed.back());
        // visible grows by at most one per push and drops at once to a shorter window, matching
        // the follower's rule.
        visible = std::min (visible + 1, follower.getWindowLength());
        EXPECT_EQ (result, *std::max_element (pushed.end() - visible, pushed.end())) << i;
    }
    EXPECT_EQ (follower.getWindowLength(), 70);
}

TEST (ReductionFollowerWindow, MatchesAPlainScanForEveryWindowAndCapacity)
{
    // Windows on both sides of the longest scanned one and of the ring, a clear in the middle,
    // and runs of zeros, as the gate gives.
    for (const int capacity : { 2, 9, 64, 65, 332 })
        for (const int window : { 1, 2, 7, 8, 9, 63, 64, 65, 200, 331 })
        {
            ReductionFollower follower;
            follower.prepare (capacity);
            follower.setWindow (window);
            const int length = follower.getWindowLength();
            std::vector<float> pushed;
            uint32_t seed = (uint32_t) (capacity * 1000 + window);
            for (int i = 0; i < 1500; ++i)
            {
                if (i == 700)
                {
                    // Clearing restarts both histories, so the reference scan restarts too.
                    follower.clear();
                    pushed.clear();
                }
                seed = seed * 1664525u + 1013904223u;
                // About 5 pushes in 16 are zero, giving the gate-like runs of zeros.
                pushed.push_back ((seed >> 28) < 5 ? 0.0f : (float) (seed >> 20) / 256.0f);
                const int visible = std::min ((int) pushed.size(), length);
                ASSERT_EQ (follower.push (pushed.back()), *std::max_element (pushed.end() - visible, pushed.end()))
                    << "capacity " << capacity << " window " << window << " step " << i;
            }
        }
}

TEST (ReductionFollowerSmoothing, CoefficientsAndSnapToZero)
{
    ReductionFollower follower;
    follower.prepare (332);
    follower.setTimes (0.5, 50.0, 48000.0);
    // Both coefficients are one-pole coefficients with time constants of 3 and 300 steps. At 48
    // kHz, 0.5 ms and 50 ms are 24 and 2400 samples, which matches 8 samples per step.
    EXPECT_DOUBLE_EQ (follower.getAttackCoefficient(), 1.0 - std::exp (-1.0 / 3.0));
    EXPECT_DOUBLE_EQ (follower.getReleaseCoefficient(), 1.0 - std::exp (-1.0 / 300.0));

    follower.follow (6.0f);
    EXPECT_GT (follower.getReductionDb(), 0.0);
    int steps = 0;
    // The release must reach exactly 0 and not approach it forever, so dbToGain leaves no residual
    // gain.
    while (follower.getReductionDb() != 0.0 && steps < 100000)
    {
        follower.follow (0.0f);
        ++steps;
    }
    EXPECT_EQ (follower.getReductionDb(), 0.0);
    EXPECT_EQ (dbToGain (follower.getReductionDb()), 1.0f);
}

TEST (RoutingFadeSlots, ThreeSoundAtOnceAndTheWeakestMakesRoom)
{
    RoutingFade fade;
    // A step of 1/480 means a fade completes in 480 advances.
    fade.setStep (1.0f / 480.0f);
    fade.setImmediate (0);
    EXPECT_FALSE (fade.isFading());

    fade.setTarget (1);
    for (int i = 0; i < 100; ++i)
        fade.advance();
    fade.setTarget (2);
    for (int i = 0; i < 100; ++i)
        fade.advance();
    int sounding = 0;
    float sum = 0.0f;
    for (int s = 0; s < 3; ++s)
    {
        sounding += fade.getWeight (s) > 0.0f ? 1 : 0;
        sum += fade.getWeight (s);
    }
    EXPECT_EQ (sounding, 3);
    EXPECT_NEAR (sum, 1.0f, 1.0e-6f);

    // Switching back to a routing that is still fading out reuses its slot.
    const float weightOfCode1 = fade.getWeight (1);
    fade.setTarget (1);
    EXPECT_EQ (fade.getNewest(), 1);
    EXPECT_EQ (fade.getWeight (1), weightOfCode1);

    // A fourth routing drops the weakest slot and rescales the other two.
    for (int i = 0; i < 10; ++i)
        fade.advance();
    float w[3];
    for (int s = 0; s < 3; ++s)
        w[s] = fade.getWeight (s);
    // The lowest weight is found; ties go to the lower slot.
    int weakest = w[1] < w[0] ? 1 : 0;
    if (w[2] < w[weakest])
        weakest = 2;
    // Code 7 takes over the weakest slot at weight 0, and the other two are rescaled so the sum
    // stays 1.
    fade.setTarget (7);
    EXPECT_EQ (fade.getNewest(), weakest);
    EXPECT_EQ (fade.getCode (weakest), 7);
    EXPECT_EQ (fade.getWeight (weakest), 0.0f);
    EXPECT_NEAR (fade.getWeight (0) + fade.getWeight (1) + fade.getWeight (2), 1.0f, 1.0e-6f);

    for (int i = 0; i < 480; ++i)
        fade.advance();
    EXPECT_FALSE (fade.isFading());
    EXPECT_EQ (fade.getWeight (weakest), 1.0f);
}

TEST (LinearPhaseSplitDesign, ComplementaryKernel)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        LinearPhaseSplit split;
        split.prepare (rate, 2);
        split.design (3000.0 * 8.0 / 9.0);
        const int length = split.getLength();
        const float* taps = split.getActiveTaps();
        const double* lowPass = split.getLowPassKernel();
        // The taps are the complement of the low-pass: a unit impulse at the centre minus the
        // low-pass. Since the low-pass sums to 1, the taps sum to 0.
        const double tapSum = std::accumulate (taps, taps + length, 0.0);
        EXPECT_NEAR (tapSum, 0.0, 1.0e-6) << rate;
        EXPECT_NEAR (std::accumulate (lowPass, lowPass + length, 0.0), 1.0, 1.0e-12);
        EXPECT_EQ (taps[split.getCentre()], (float) (1.0 - lowPass[split.getCentre()]));
        for (int i = 0; i < length; ++i)
            EXPECT_EQ (taps[i], taps[length - 1 - i]) << i; // symmetric: linear phase
    }
    // The reference value is I0 at 0, which is 1, and at 6.
    EXPECT_NEAR (LinearPhaseSplit::besselI0 (0.0), 1.0, 0.0);
    EXPECT_NEAR (LinearPhaseSplit::besselI0 (6.0), 67.23440697647798, 1.0e-9);
}

TEST (DetectorSetLevels, SilenceReadsMinus200AndThePeakReleasesSlowly)
{
    DetectorSet set;
    set.prepare (48000.0);
    double silence[32] = {};
    // Four measurement points, 8 samples apart inside each 32-sample block; computeLevels(4) reads
    // one level per point.
    const int steps[] = { 7, 15, 23, 31 };
    set.process (silence, 32, steps, 4, nullptr);
    set.computeLevels (4);
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_NEAR (set.getBandDb (m), -200.0, 1.0e-3);
        EXPECT_NEAR (set.getReferenceDb (m), -200.0, 1.0e-3);
    }

    double tone[32];
    double level = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 32; ++i)
            tone[i] = 0.5 * std::sin (2.0 * pi * 6000.0 * (block * 32 + i) / 48000.0);
        set.process (tone, 32, steps, 4, nullptr);
        set.computeLevels (4);
        level = set.getBandDb (3);
    }
    // A sine of amplitude 0.5 has power 0.125, about −9.03 dB; the tolerance allows for detector
    // ripple.
    EXPECT_NEAR (level, 10.0 * std::log10 (0.125), 1.5);

    // 5 ms after the tone stops the peak has fallen by about 1/e in power, not to silence.
    for (int block = 0; block < 8; ++block)
    {
        set.process (silence, 32, steps, 4, nullptr);
        set.computeLevels (4);
    }
    // Eight silent blocks are 256 samples, about 5.3 ms at 48 kHz. The drop must land between 2
    // and 8 dB.
    EXPECT_LT (set.getBandDb (3), level - 2.0);
    EXPECT_GT (set.getBandDb (3), level - 8.0);
}
} // namespace

#include "engine/ParameterSmoother.h"

namespace
{
TEST (ParameterSmootherSteps, EveryMoveEndsExactlyOnItsTarget)
{
    // Single-precision steps stall some ulps short of the target; the smoother must still arrive.
    struct Case { bool log2Domain; float minimum, maximum, from, to; };
    const Case table[] = { { true, 1.5f, 20.0f, 2.0f, 8.0f },          { true, 1.5f, 20.0f, 20.0f, 1.5f },
                           { false, -30.0f, 0.0f, -12.0f, -20.0f },    { false, -30.0f, 0.0f, -30.0f, 0.0f },
                           { true, 2000.0f, 12000.0f, 3000.0f, 7000.0f }, { true, 6000.0f, 20000.0f, 20000.0f, 6000.0f },
                           { false, 20.0f, 200.0f, 50.0f, 180.0f },    { false, 0.0f, 1.0f, 1.0f, 0.3f } };
    for (const double rate : { 44100.0, 192000.0 })
    {
        // This is the same 20 ms per 32-sample update coefficient as the engine uses, worked out
        // at each rate.
        const auto coefficient = (float) (1.0 - std::exp (-32.0 / (0.02 * rate)));
        for (const auto& c : table)
        {
            SCOPED_TRACE (testing::Message() << rate << ": " << c.from << " -> " << c.to);
            ParameterSmoother smoother;
            smoother.configure (c.log2Domain, c.minimum, c.maximum, coefficient);
            // true jumps straight to the value without smoothing.
            EXPECT_EQ (smoother.step (c.from, true), c.from);
            int steps = 0;
            float previous = c.from;
            // At least one step runs even though the smoother starts settled at the start value.
            while (! smoother.isSettled() || steps == 0)
            {
                const float out = smoother.step (c.to, false);
                ASSERT_GE (out, c.minimum);
                ASSERT_LE (out, c.maximum);
                // Moves monotonically towards the target.
                ASSERT_TRUE (c.to > c.from ? out >= previous : out <= previous);
                previous = out;
                ASSERT_LT (++steps, 5000);
            }
            EXPECT_EQ (smoother.getOutput(), c.to);
            // More than 20 steps show the move was smoothed, not a jump.
            EXPECT_GT (steps, 20);
            // Once settled, further steps stay exactly on the target.
            EXPECT_EQ (smoother.step (c.to, false), c.to);
        }
    }
}
} // namespace
