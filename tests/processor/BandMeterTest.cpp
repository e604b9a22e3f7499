/*
 * Tests for BandMeter, which is prepared with a sample rate and then fed pieces of dry and
 * processed audio along with the engine's read-outs for each call: band frequency, gain reduction,
 * detector level and active flag. It turns them into fixed-length MeterFrames that wait in its
 * `frames` FIFO until a reader pops them. It also keeps event statistics in atomics that a
 * `resetRequested` flag clears on the next call. Every test prepares the meter before its first
 * process call. The later tests check that splitting the audio into different pieces, or running
 * on a different instruction path, leaves the frames unchanged.
 */
#include <gtest/gtest.h>

#include "processor/BandMeter.h"
#include "support/CaseNames.h"
#include "support/InstructionPaths.h"
#include "support/Signals.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace temolan;

namespace
{
using temolan::test::makeSine;

// Pops every waiting frame, oldest first, so each test sees only the frames made since its last
// drain; the vector is sized from getNumReady before the pop.
std::vector<MeterFrame> drain (BandMeter& meter)
{
    std::vector<MeterFrame> frames ((size_t) meter.frames.getNumReady());
    meter.frames.pop (frames.data(), (int) frames.size());
    return frames;
}

/** One call with `numSamples` of silence and the given engine read-outs. */
void feedSilence (BandMeter& meter, int numSamples, float gainReductionDb, float detectorDb, bool active,
                  float frequency = 3000.0f)
{
    // The buffer has at least one sample, so data() points to real storage even when a zero-sample
    // call is made; the same buffer goes in as dry and output, so output equals input.
    const std::vector<float> silence ((size_t) juce::jmax (1, numSamples), 0.0f);
    meter.process (silence.data(), silence.data(), numSamples, frequency, gainReductionDb, detectorDb, active);
}

// One frame-length case: the rate given to prepare, the frame length expected, and the rate the
// meter reports back.
struct FrameLengthCase
{
    double sampleRate;
    int frameLength;
    double expectedRate;
};

// Cases are named after the rate alone, through NamedAfterPrintTo.
void PrintTo (const FrameLengthCase& c, std::ostream* os) { *os << c.sampleRate << " Hz"; }

class BandMeterFrameLength : public ::testing::TestWithParam<FrameLengthCase> {};

// 44100 Hz gives 220.5 samples in 5 ms and expects 220, and 88200 gives 441, so halves round to
// even. The 1000 Hz case expects 16, not 5, and zero, negative, NaN and infinite rates fall back
// to 48000 Hz with 240-sample frames.
TEST_P (BandMeterFrameLength, IsFiveMillisecondsRoundedHalfToEven)
{
    const auto c = GetParam();
    auto meter = std::make_unique<BandMeter>();
    meter->prepare (c.sampleRate);
    EXPECT_EQ (meter->getFrameLength(), c.frameLength);
    EXPECT_EQ (meter->getSampleRate(), c.expectedRate);

    // Exactly one frame per frame length of audio, whatever the piece sizes.
    const int total = c.frameLength * 5 + 3;
    // Each piece size is used while it still fits before the next size is tried. At 240 samples,
    // total is 1203: 171 pieces of 7 reach 1197, six pieces of 1 reach 1203, and the last call has
    // zero samples. The 3 spare samples never complete a sixth frame.
    int fed = 0;
    for (int piece : { 7, 100, 1, 1000 })
        while (fed + piece <= total)
        {
            feedSilence (*meter, piece, 0.0f, -120.0f, false);
            fed += piece;
        }
    feedSilence (*meter, total - fed, 0.0f, -120.0f, false);
    EXPECT_EQ (meter->frames.getNumReady(), 5);
}

INSTANTIATE_TEST_SUITE_P (Rates, BandMeterFrameLength, ::testing::Values (
    FrameLengthCase { 44100.0, 220, 44100.0 },
    FrameLengthCase { 48000.0, 240, 48000.0 },
    FrameLengthCase { 88200.0, 441, 88200.0 },
    FrameLengthCase { 96000.0, 480, 96000.0 },
    FrameLengthCase { 176400.0, 882, 176400.0 },
    FrameLengthCase { 192000.0, 960, 192000.0 },
    FrameLengthCase { 1000.0, 16, 1000.0 },
    FrameLengthCase { 0.0, 240, 48000.0 },
    FrameLengthCase { -44100.0, 240, 48000.0 },
    FrameLengthCase { std::numeric_limits<double>::quiet_NaN(), 240, 48000.0 },
    FrameLengthCase { std::numeric_limits<double>::infinity(), 240, 48000.0 }),
    temolan::test::NamedAfterPrintTo());

// A move of 0.4 Hz keeps the 3000 Hz design, while 0.6 Hz redesigns. The reported frequency is the
// one asked for, 10 and 30000 Hz, even though the next test shows the filter itself held to 20 Hz
// and 21.6 kHz.
TEST (BandMeter, RedesignsOnlyWhenTheBandMovesMoreThanHalfAHertz)
{
    auto meter = std::make_unique<BandMeter>();
    meter->prepare (48000.0);

    struct Step { float frequency; float designed; };
    for (const auto& step : { Step { 3000.0f, 3000.0f }, Step { 3000.4f, 3000.0f }, Step { 3000.6f, 3000.6f },
                              Step { 10.0f, 10.0f }, Step { 30000.0f, 30000.0f } })
    {
        feedSilence (*meter, 16, 0.0f, -120.0f, false, step.frequency);
        EXPECT_FLOAT_EQ (meter->getDesignedFrequency(), step.designed) << "after " << step.frequency;
    }

    // prepare forgets the design, so the next call designs again.
    meter->prepare (48000.0);
    // Zero means no design is held, so any frequency on the next call differs by more than half a
    // hertz.
    EXPECT_EQ (meter->getDesignedFrequency(), 0.0f);
}

TEST (BandMeter, HighPassSeparatesTheBandFromTheVoice)
{
    auto meter = std::make_unique<BandMeter>();
    meter->prepare (48000.0);

    // One second at 48 kHz in 240-sample frames gives the 200 frames asserted below.
    const int n = 48000;
    const auto low = makeSine (500.0, 48000.0, n, 0.5f);
    const auto high = makeSine (15000.0, 48000.0, n, 0.5f);
    std::vector<float> halfHigh (high);
    for (auto& s : halfHigh)
        s *= 0.5f;

    meter->process (low.data(), low.data(), n, 6000.0f, 0.0f, -120.0f, false);
    auto frames = drain (*meter);
    ASSERT_EQ ((int) frames.size(), 200);
    const auto& lowFrame = frames.back();
    // 20·log10(0.5) = -6.02 dB, the level of the sine's amplitude.
    EXPECT_NEAR (lowFrame.inputDb, -6.02f, 0.05f);
    EXPECT_LT (lowFrame.bandDb, -45.0f); // 500 Hz lies 3.6 octaves below a 12 dB/octave high-pass
    EXPECT_EQ (lowFrame.bandReductionDb, 0.0f); // the output is the input: nothing was cut

    // The output is the input halved, so the band out reads 6.02 dB under the band in, and
    // bandReductionDb is output band minus input band. At 15 kHz the tone lies well above the 6
    // kHz band edge and passes whole.
    meter->process (high.data(), halfHigh.data(), n, 6000.0f, -6.0f, -10.0f, true);
    frames = drain (*meter);
    const auto& highFrame = frames.back();
    EXPECT_NEAR (highFrame.bandDb, -6.02f, 0.3f);
    EXPECT_NEAR (highFrame.outputBandDb, -12.04f, 0.3f);
    EXPECT_NEAR (highFrame.bandReductionDb, -6.02f, 0.05f);
    EXPECT_EQ (highFrame.gainReductionDb, -6.0f);
    EXPECT_EQ (highFrame.detectorDb, -10.0f);
    EXPECT_TRUE (highFrame.active);
}

// Loss is inputDb minus bandDb. 10 Hz is held to 20 Hz; 30000 Hz is held to 0.9 × 24000 = 21600
// Hz, which still cuts a 5 kHz tone by about 51 dB.
TEST (BandMeter, BandFrequencyIsKeptWithinTwentyHertzAndNineTenthsOfNyquist)
{
    struct Case { float frequency; double toneHz; float minimumLossDb, maximumLossDb; };
    const Case cases[] = {
        { 10.0f, 1000.0, 0.0f, 0.1f },        // designed at 20 Hz: a 1 kHz tone passes whole
        { 30000.0f, 5000.0, 48.0f, 54.0f },   // designed at 21.6 kHz: 50.9 dB down after frequency warping
        { 6000.0f, 15000.0, 0.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        auto meter = std::make_unique<BandMeter>();
        meter->prepare (48000.0);
        const auto tone = makeSine (c.toneHz, 48000.0, 24000, 0.5f);
        meter->process (tone.data(), tone.data(), 24000, c.frequency, 0.0f, -120.0f, false);

        const auto frames = drain (*meter);
        ASSERT_FALSE (frames.empty());
        const auto& last = frames.back();
        ASSERT_TRUE (std::isfinite (last.bandDb));
        const float loss = last.inputDb - last.bandDb;
        EXPECT_GE (loss, c.minimumLossDb) << c.frequency;
        EXPECT_LE (loss, c.maximumLossDb) << c.frequency;
    }
}

// 480 samples of silence make two 240-sample frames. Levels read the -120 dB floor, while the
// engine read-outs pass through unchanged.
TEST (BandMeter, SilentFramesReadSilenceThenTheEngineValues)
{
    auto meter = std::make_unique<BandMeter>();
    meter->prepare (48000.0);
    feedSilence (*meter, 480, -2.5f, -33.0f, true);

    const auto frames = drain (*meter);
    ASSERT_EQ ((int) frames.size(), 2);
    for (const auto& frame : frames)
    {
        EXPECT_EQ (frame.inputDb, -120.0f);
        EXPECT_EQ (frame.bandDb, -120.0f);
        EXPECT_EQ (frame.outputBandDb, -120.0f);
        EXPECT_EQ (frame.bandReductionDb, 0.0f);
        EXPECT_EQ (frame.gainReductionDb, -2.5f);
        EXPECT_EQ (frame.detectorDb, -33.0f);
        EXPECT_TRUE (frame.active);
    }
}

// A frame fed over two 120-sample calls folds them. Gain reduction takes the deeper value, with
// positive values read as 0. The detector takes the higher value, and active is set if either call
// was. In the first case: min(-2, -1) = -2, max(-30, -20) = -20, and false or true is true.
TEST (BandMeter, FrameSpanningTwoCallsFoldsBothCalls)
{
    struct Case { float gr1, det1; bool act1; float gr2, det2; bool act2; float gr, det; bool act; };
    const Case cases[] = {
        { -2.0f, -30.0f, false, -1.0f, -20.0f, true,  -2.0f, -20.0f, true },
        { -1.0f, -20.0f, true,  -4.0f, -40.0f, false, -4.0f, -20.0f, true },
        {  3.0f, -50.0f, false,  0.0f, -60.0f, false,  0.0f, -50.0f, false }, // positive reductions read as 0
    };

    for (const auto& c : cases)
    {
        auto meter = std::make_unique<BandMeter>();
        meter->prepare (48000.0);
        feedSilence (*meter, 120, c.gr1, c.det1, c.act1);
        // Half a frame has been fed, so nothing is ready yet.
        EXPECT_EQ (meter->frames.getNumReady(), 0);
        feedSilence (*meter, 120, c.gr2, c.det2, c.act2);

        const auto frames = drain (*meter);
        ASSERT_EQ ((int) frames.size(), 1);
        EXPECT_EQ (frames[0].gainReductionDb, c.gr);
        EXPECT_EQ (frames[0].detectorDb, c.det);
        EXPECT_EQ (frames[0].active, c.act);
    }
}

// The first event's deepest cut is -3, counted when the inactive call ends it. The -6 event counts
// too. The -0.04 event is shallower than -0.05 and is not counted, so the average is (-3 + -6) / 2
// = -4.5 and the deepest is -6.
TEST (BandMeter, CountsEventsDeeperThanFiveHundredthsOfADecibel)
{
    auto meter = std::make_unique<BandMeter>();
    meter->prepare (48000.0);

    // An event is a run of active calls; its deepest cut counts once it ends.
    for (float cut : { -1.0f, -3.0f, -2.0f })
        feedSilence (*meter, 64, cut, -10.0f, true);
    feedSilence (*meter, 64, 0.0f, -60.0f, false);
    EXPECT_EQ (meter->eventCount.load(), 1);

    feedSilence (*meter, 64, -6.0f, -10.0f, true);
    feedSilence (*meter, 64, 0.0f, -60.0f, false);
    feedSilence (*meter, 64, -0.04f, -10.0f, true);
    feedSilence (*meter, 64, 0.0f, -60.0f, false);

    EXPECT_EQ (meter->eventCount.load(), 2);
    EXPECT_FLOAT_EQ (meter->averageCutDb.load(), -4.5f);
    EXPECT_FLOAT_EQ (meter->getAverageCutDb(), -4.5f);
    EXPECT_FLOAT_EQ (meter->deepestCutDb.load(), -6.0f);

    // Statistics survive prepare and reset.
    meter->prepare (44100.0);
    meter->reset();
    EXPECT_EQ (meter->eventCount.load(), 2);
}

// The request is taken up on the next process call, which clears the flag. The -8 dB event still
// running at that moment is dropped rather than counted, so the count is 0.
TEST (BandMeter, ResetRequestClearsStatisticsAndDropsTheRunningEvent)
{
    auto meter = std::make_unique<BandMeter>();
    meter->prepare (48000.0);

    feedSilence (*meter, 64, -5.0f, -10.0f, true);
    feedSilence (*meter, 64, 0.0f, -60.0f, false);
    feedSilence (*meter, 64, -8.0f, -10.0f, true); // running when the reset comes
    ASSERT_EQ (meter->eventCount.load(), 1);

    meter->resetRequested.store (true);
    feedSilence (*meter, 64, 0.0f, -60.0f, false);

    EXPECT_FALSE (meter->resetRequested.load());
    EXPECT_EQ (meter->eventCount.load(), 0);
    EXPECT_EQ (meter->averageCutDb.load(), 0.0f);
    EXPECT_EQ (meter->deepestCutDb.load(), 0.0f);
}

// At 1000 Hz each 16-sample call makes one frame, with detectorDb -0.01 × i marking frame i. After
// 5000 calls, 4095 frames wait and the first one kept is frame 0, so it is the newest frames that
// are lost.
TEST (BandMeter, FramesBeyond4095WaitingAreDroppedAndTheOldestKept)
{
    auto meter = std::make_unique<BandMeter>();
    meter->prepare (1000.0); // 16-sample frames

    for (int i = 0; i < 5000; ++i)
        feedSilence (*meter, 16, 0.0f, (float) -i * 0.01f, false);

    EXPECT_EQ (meter->frames.getNumReady(), 4095);
    MeterFrame oldest;
    meter->frames.pop (&oldest, 1);
    EXPECT_FLOAT_EQ (oldest.detectorDb, 0.0f);
}

// Covered here: NaN and infinity in the samples and in every read-out, a NaN band frequency, null
// pointers with a non-zero count, and a zero count.
TEST (BandMeter, NonFiniteInputNeverReachesTheFrames)
{
    auto meter = std::make_unique<BandMeter>();
    meter->prepare (48000.0);

    auto signal = makeSine (8000.0, 48000.0, 960, 0.25f);
    signal[100] = std::numeric_limits<float>::quiet_NaN();
    signal[300] = std::numeric_limits<float>::infinity();

    meter->process (signal.data(), signal.data(), 960, 4000.0f,
                    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), true);
    meter->process (signal.data(), signal.data(), 960, std::numeric_limits<float>::quiet_NaN(),
                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), false);
    meter->process (nullptr, nullptr, 960, 4000.0f, -1.0f, -20.0f, false);
    meter->process (signal.data(), signal.data(), 0, 4000.0f, -1.0f, -20.0f, false);

    // Four clean frames follow. An 8 kHz sine of amplitude 0.25 sits above the 4 kHz band and
    // reads 20·log10(0.25) = -12.04 dB.
    const auto clean = makeSine (8000.0, 48000.0, 960, 0.25f);
    meter->process (clean.data(), clean.data(), 960, 4000.0f, -1.0f, -20.0f, false);

    const auto frames = drain (*meter);
    ASSERT_FALSE (frames.empty());
    for (const auto& f : frames)
        for (float v : { f.inputDb, f.bandDb, f.outputBandDb, f.bandReductionDb, f.gainReductionDb, f.detectorDb })
            EXPECT_TRUE (std::isfinite (v));

    // The filters recover once the input is clean again.
    EXPECT_NEAR (frames.back().bandDb, -12.04f, 0.5f);
    EXPECT_TRUE (std::isfinite (meter->averageCutDb.load()));
}

// Zero, 1e-6 (exactly -120 dB), negative and non-finite gains all give the -120 floor.
TEST (BandMeter, GainToDbFloorsAtMinus120)
{
    EXPECT_EQ (BandMeter::gainToDb (0.0f), -120.0f);
    EXPECT_EQ (BandMeter::gainToDb (0.000001f), -120.0f);
    EXPECT_EQ (BandMeter::gainToDb (-1.0f), -120.0f);
    EXPECT_EQ (BandMeter::gainToDb (std::numeric_limits<float>::infinity()), -120.0f);
    EXPECT_EQ (BandMeter::gainToDb (std::numeric_limits<float>::quiet_NaN()), -120.0f);
    EXPECT_FLOAT_EQ (BandMeter::gainToDb (1.0f), 0.0f);
    EXPECT_NEAR (BandMeter::gainToDb (0.5f), -6.0206f, 1.0e-4f);
}
} // namespace

TEST (BandMeter, EveryInstructionPathReadsWithinRoundingOfThePlainOne)
{
    // Noise and a tone in and out, in pieces of odd and even lengths (the fused filters step two
    // samples at a time and finish an odd piece alone).
    const int length = 48000;
    const auto noise = temolan::test::makeNoise (length, 0.3f, 5);
    const auto tone = makeSine (7000.0, 48000.0, length, 0.2f);
    std::vector<float> dry ((size_t) length), output ((size_t) length);
    for (size_t i = 0; i < dry.size(); ++i)
    {
        dry[i] = noise[i] + tone[i];
        // The output switches every 4000 samples between the dry signal and 0.4 times it, so the
        // band reduction moves between 0 and about -8 dB.
        output[i] = (i / 4000) % 2 == 0 ? dry[i] : 0.4f * dry[i];
    }

    std::vector<std::vector<MeterFrame>> runs;
    temolan::test::forEachInstructionPath ([&] (temolan::dsp::InstructionPath) {
        auto meter = std::make_unique<BandMeter>();
        meter->prepare (48000.0);
        std::vector<MeterFrame> frames;
        int at = 0;
        // These six sizes add up to 799 samples per cycle, mixing odd and even lengths. The band
        // moves from 5 kHz to 3 kHz after the fortieth call.
        const int pieces[] = { 1, 37, 240, 512, 7, 2 };
        for (int k = 0; at < length; ++k)
        {
            const int piece = juce::jmin (length - at, pieces[k % 6]);
            meter->process (dry.data() + at, output.data() + at, piece, k < 40 ? 5000.0f : 3000.0f, -3.0f, -20.0f, true);
            at += piece;
            const auto drained = drain (*meter);
            frames.insert (frames.end(), drained.begin(), drained.end());
        }
        runs.push_back (frames);
    });

    ASSERT_GE (runs.size(), 1u);
    // 48000 samples make 200 frames at 240 samples each.
    ASSERT_GT (runs[0].size(), 150u);
    for (size_t r = 1; r < runs.size(); ++r)
    {
        ASSERT_EQ (runs[r].size(), runs[0].size());
        for (size_t f = 0; f < runs[0].size(); ++f)
        {
            EXPECT_NEAR (runs[r][f].bandDb, runs[0][f].bandDb, 0.001) << "path " << r << " frame " << f;
            EXPECT_NEAR (runs[r][f].outputBandDb, runs[0][f].outputBandDb, 0.001) << "path " << r << " frame " << f;
            EXPECT_NEAR (runs[r][f].bandReductionDb, runs[0][f].bandReductionDb, 0.001) << "path " << r << " frame " << f;
            EXPECT_EQ (runs[r][f].inputDb, runs[0][f].inputDb) << "path " << r << " frame " << f;
        }
    }
}

// Each piece pattern must match the one-sample-per-call reference exactly. Only the level fields
// are compared, because the active flag toggles every seven calls and so differs between patterns.
TEST (BandMeter, FramesAreTheSameWhateverTheHostPieces)
{
    // Samples wait for their frame's end before they are filtered: with the band moving between
    // two calls and frames longer than the wait, every path must still give the frames of one
    // sample per call, bit for bit.
    for (const double rate : { 48000.0, 192000.0 })
    {
        const int length = 20000, bandMoves = 9700;
        const auto noise = temolan::test::makeNoise (length, 0.3f, 9);
        const auto tone = makeSine (7000.0, rate, length, 0.2f);

        std::vector<float> dry ((size_t) length), output ((size_t) length);
        for (size_t i = 0; i < dry.size(); ++i)
        {
            dry[i] = noise[i] + tone[i];
            output[i] = (i / 3000) % 2 == 0 ? dry[i] : 0.4f * dry[i];
        }

        temolan::test::forEachInstructionPath ([&] (temolan::dsp::InstructionPath) {
            const auto framesIn = [&] (std::initializer_list<int> pieces) {
                auto meter = std::make_unique<BandMeter>();
                meter->prepare (rate);
                std::vector<MeterFrame> frames;
                const std::vector<int> cycle (pieces);
                for (int at = 0, k = 0; at < length; ++k)
                {
                    // Pieces are cut at sample 9700 so that the band moves at the same sample in
                    // every pattern. That sample falls mid-frame at both rates: 9700 / 240 ≈ 40.4
                    // and 9700 / 960 ≈ 10.1.
                    const int end = at < bandMoves ? bandMoves : length;
                    const int piece = juce::jmin (end - at, cycle[(size_t) k % cycle.size()]);
                    meter->process (dry.data() + at, output.data() + at, piece, at < bandMoves ? 5000.0f : 3000.0f,
                                    -3.0f, -20.0f, (k / 7) % 2 == 0);
                    at += piece;
                    const auto drained = drain (*meter);
                    frames.insert (frames.end(), drained.begin(), drained.end());
                }
                return frames;
            };

            const auto reference = framesIn ({ 1 });
            ASSERT_GE (reference.size(), 20u);
            for (const auto pieces : { std::initializer_list<int> { 32 }, { 37, 1, 512, 3 }, { 1000 }, { 20000 } })
            {
                const auto frames = framesIn (pieces);
                ASSERT_EQ (frames.size(), reference.size());
                for (size_t f = 0; f < frames.size(); ++f)
                {
                    EXPECT_EQ (frames[f].inputDb, reference[f].inputDb) << rate << " frame " << f;
                    EXPECT_EQ (frames[f].bandDb, reference[f].bandDb) << rate << " frame " << f;
                    EXPECT_EQ (frames[f].outputBandDb, reference[f].outputBandDb) << rate << " frame " << f;
                }
            }
        });
    }
}

TEST (BandMeter, SamplesHeardBeforeTheBandMovesKeepTheOldBand)
{
    // A smooth 3 kHz burst just before the band moves from 2 kHz up to 8 kHz, in the middle of a
    // frame: the burst was heard through the 2 kHz band and must read as it does when the band stays.
    const int length = 12000, burstStart = 9580, moveAt = 9700, frameOfBurst = 9600 / 240;
    auto signal = makeSine (3000.0, 48000.0, length, 0.5f);
    for (int i = 0; i < length; ++i)
    {
        const double phase = (double) (i - burstStart) / (moveAt - burstStart);
        // The envelope rises from 0 to 1 and back to 0 over the 120 samples of the burst, so the
        // burst carries no sharp edges into the filter.
        signal[(size_t) i] *= (i < burstStart || i >= moveAt) ? 0.0f : (float) std::pow (std::sin (3.14159265358979 * phase), 2.0);
    }

    const auto burstFrameDb = [&] (float before, float after) {
        auto meter = std::make_unique<BandMeter>();
        meter->prepare (48000.0);
        // The 100-sample calls put the move exactly at the start of the call that begins at sample
        // 9700.
        for (int at = 0; at < length; at += 100)
            meter->process (signal.data() + at, signal.data() + at, 100, at < moveAt ? before : after, 0.0f, -20.0f, false);
        const auto frames = drain (*meter);
        return frames.at ((size_t) frameOfBurst).bandDb;
    };

    const float stays = burstFrameDb (2000.0f, 2000.0f);
    EXPECT_NEAR (burstFrameDb (2000.0f, 8000.0f), stays, 0.5f);
    // Through the 8 kHz high-pass the 3 kHz burst is cut much harder, so the same frame must read
    // more than 6 dB lower. Otherwise the comparison above could pass without telling the two
    // bands apart.
    EXPECT_LT (burstFrameDb (8000.0f, 8000.0f), stays - 6.0f) << "the two bands must read the burst apart";
}
