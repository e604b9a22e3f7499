/*
 * Tests SpectrumAnalyser, ScopeHistory and LevelHistory against exact counts and levels.
 * AnalyserRig owns an input and an output SampleFifo and an analyser whose onInputSamples tap
 * records what each pull hands on, and feed pushes both sides and pulls once. The analyser tests
 * fix the pairing of samples, one analysis per 512 pairs, draining in passes of at most 1024, 0 dB
 * for a full-scale sine on a bin centre, the independence of the two sides, a fall of 30 dB per
 * second of audio and a stop once every bin reaches -120 dB. The history tests check ring slots
 * found by running frame number and a capped count of quiet frames.
 */
#include "ui/editor/LevelHistory.h"
#include "ui/editor/ScopeHistory.h"
#include "ui/editor/SpectrumAnalyser.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace temolan
{
namespace
{
using SampleFifo = SpectrumAnalyser::SampleFifo;

// Values start, start + 1, ... let a test see which samples came through and in what order.
void pushRamp (SampleFifo& fifo, int count, float start)
{
    std::vector<float> samples ((size_t) count);
    for (int i = 0; i < count; ++i)
        samples[(size_t) i] = start + (float) i;
    fifo.push (samples.data(), count);
}

// The tap appends every sample that pull hands to onInputSamples to received and counts the calls,
// so tests see both what passed and in how many passes.
struct AnalyserRig
{
    AnalyserRig()
    {
        // The lambda captures this, so the rig must stay where it was built; a copied or moved rig
        // would still write into the old one.
        analyser->onInputSamples = [this] (const float* samples, int n)
        {
            received.insert (received.end(), samples, samples + n);
            ++calls;
        };
    }

    std::unique_ptr<SampleFifo> input = std::make_unique<SampleFifo>();
    std::unique_ptr<SampleFifo> output = std::make_unique<SampleFifo>();
    std::unique_ptr<SpectrumAnalyser> analyser = std::make_unique<SpectrumAnalyser>();
    std::vector<float> received;
    int calls = 0;

    bool feed (const std::vector<float>& in, const std::vector<float>& out, double rate = 48000.0)
    {
        input->push (in.data(), (int) in.size());
        output->push (out.data(), (int) out.size());
        // Returns pull's result, which the tests read as whether an analysis ran during this pull.
        return analyser->pull (*input, *output, rate);
    }

    /** The same full-scale sine at the centre of a bin on both sides. */
    std::vector<float> feedSineAtBin (int bin, double rate, int numSamples)
    {
        // bin * rate / fftSize puts the tone exactly on the centre of that bin at any rate, so its
        // whole energy lands in one bin.
        auto sine = test::makeSine (bin * rate / SpectrumAnalyser::fftSize, rate, numSamples, 1.0f);
        feed (sine, sine, rate);
        return sine;
    }
};
} // namespace

TEST (SpectrumAnalyser, StartsAtTheFloorWithNoAnalysis)
{
    AnalyserRig rig;
    // A new analyser has run no analysis, assumes 48000 Hz and holds every bin of both channels at
    // the -120 dB floor.
    EXPECT_EQ (rig.analyser->frameCount, 0);
    EXPECT_EQ (rig.analyser->sampleRate, 48000.0);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < SpectrumAnalyser::numBins; ++k)
            ASSERT_EQ (rig.analyser->spectraDb[c][k], -120.0f);

    // Empty FIFOs move nothing and analyse nothing.
    EXPECT_FALSE (rig.analyser->pull (*rig.input, *rig.output, 48000.0));
    EXPECT_EQ (rig.calls, 0);
}

TEST (SpectrumAnalyser, KeepsThePreviousRateWhenGivenNone)
{
    struct Case { double given; double expected; };
    AnalyserRig rig;
    // Zero and negative rates keep the last accepted one: 48000 survives 0 and -44100, 96000 then
    // replaces it and survives 0 and -1, and 44100 replaces that.
    for (const auto& c : { Case { 0.0, 48000.0 }, Case { -44100.0, 48000.0 }, Case { 96000.0, 96000.0 },
                           Case { 0.0, 96000.0 }, Case { -1.0, 96000.0 }, Case { 44100.0, 44100.0 } })
    {
        rig.analyser->pull (*rig.input, *rig.output, c.given);
        EXPECT_EQ (rig.analyser->sampleRate, c.expected) << "given " << c.given;
    }
}

TEST (SpectrumAnalyser, OnlyPairedSamplesReachTheRings)
{
    AnalyserRig rig;
    pushRamp (*rig.input, 3000, 0.0f);
    pushRamp (*rig.output, 1000, 0.0f);
    rig.analyser->pull (*rig.input, *rig.output, 48000.0);

    // 3000 input and 1000 output samples make 1000 pairs; the tap sees input samples 0..999 in
    // order, and the other 2000 input samples are dropped, not kept for later output.
    ASSERT_EQ (rig.received.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (rig.received[(size_t) i], (float) i);
    EXPECT_EQ (rig.input->getNumReady(), 0) << "the unpaired input is discarded";
    EXPECT_EQ (rig.output->getNumReady(), 0);

    // Unpaired output alone is discarded too, and never reaches the input tap.
    pushRamp (*rig.output, 700, 0.0f);
    rig.analyser->pull (*rig.input, *rig.output, 48000.0);
    EXPECT_EQ (rig.output->getNumReady(), 0);
    EXPECT_EQ (rig.received.size(), 1000u);
}

TEST (SpectrumAnalyser, AnalysesOncePer512PairsWithoutCarry)
{
    AnalyserRig rig;
    const std::vector<float> block511 (511, 0.1f), one (1, 0.1f), block1000 (1000, 0.1f);

    // 511 pairs are one short of the 512 an analysis needs, so the single pair after them triggers
    // the first one.
    EXPECT_FALSE (rig.feed (block511, block511));
    EXPECT_EQ (rig.analyser->frameCount, 0);
    EXPECT_TRUE (rig.feed (one, one));
    EXPECT_EQ (rig.analyser->frameCount, 1);

    // 1000 pairs in one pass: one analysis, and the 488 over 512 are not carried.
    EXPECT_TRUE (rig.feed (block1000, block1000));
    EXPECT_EQ (rig.analyser->frameCount, 2);
    // Because nothing carries over, the count restarts at zero after each analysis, and 511 pairs
    // are again not enough.
    EXPECT_FALSE (rig.feed (block511, block511));
    EXPECT_EQ (rig.analyser->frameCount, 2);
    EXPECT_TRUE (rig.feed (one, one));
    EXPECT_EQ (rig.analyser->frameCount, 3);
}

TEST (SpectrumAnalyser, FullFifosDrainInPassesOfAtMost1024)
{
    AnalyserRig rig;
    // A FIFO holds at most capacity - 1 samples, so the last sample of each push is refused.
    pushRamp (*rig.input, SampleFifo::capacity, 0.0f);   // only capacity - 1 fit
    pushRamp (*rig.output, SampleFifo::capacity, 0.0f);
    ASSERT_EQ (rig.input->getNumReady(), SampleFifo::capacity - 1);

    EXPECT_TRUE (rig.analyser->pull (*rig.input, *rig.output, 48000.0));
    EXPECT_EQ (rig.input->getNumReady(), 0);
    EXPECT_EQ (rig.output->getNumReady(), 0);
    EXPECT_EQ (rig.received.size(), (size_t) SampleFifo::capacity - 1);
    // 15 × 1024 + 1023 = 16383 = capacity - 1; every pass has at least 512 pairs, so each of the
    // 16 passes analyses once.
    EXPECT_EQ (rig.calls, 16);           // 15 passes of 1024 and one of 1023
    EXPECT_EQ (rig.analyser->frameCount, 16);
}

TEST (SpectrumAnalyser, FullScaleSineAtABinCentreReadsZeroDecibels)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        AnalyserRig rig;
        const int bin = 100;
        rig.feedSineAtBin (bin, rate, 4096);

        for (int c = 0; c < 2; ++c)
        {
            // On a bin centre the tone must read 0 dB within 0.05 dB at each rate, and both
            // neighbouring bins at least 5 dB lower.
            EXPECT_NEAR (rig.analyser->spectraDb[c][bin], 0.0f, 0.05f) << "rate " << rate;
            EXPECT_LT (rig.analyser->spectraDb[c][bin + 1], rig.analyser->spectraDb[c][bin] - 5.0f);
            EXPECT_LT (rig.analyser->spectraDb[c][bin - 1], rig.analyser->spectraDb[c][bin] - 5.0f);
        }
    }
}

/** Each side's spectrum after feeding the given sides, beside that of the same side fed
    with the other side silent: the largest difference over the bins above -100 dB. */
float largestDifferenceFromAlone (int side, const std::vector<float>& input, const std::vector<float>& output)
{
    // Two separate rigs: alone gets silence of the same length in place of the other side, so any
    // difference in the checked side comes from the other side's sound.
    AnalyserRig both, alone;
    const std::vector<float> silence (input.size(), 0.0f);
    both.feed (input, output);
    alone.feed (side == 0 ? input : silence, side == 1 ? output : silence);

    float largest = 0.0f;
    // Only bins above -100 dB in the alone spectrum count, so differences among bins resting near
    // the floor are ignored.
    for (int k = 0; k < SpectrumAnalyser::numBins; ++k)
        if (alone.analyser->spectraDb[side][k] > -100.0f)
            largest = std::max (largest, std::abs (both.analyser->spectraDb[side][k] - alone.analyser->spectraDb[side][k]));
    return largest;
}

TEST (SpectrumAnalyser, EachSideShowsOnlyItsOwnSound)
{
    // The two sides share one transform: what sounds on one side must not move the other.
    const double rate = 48000.0;
    const auto loud = test::makeSine (100 * rate / SpectrumAnalyser::fftSize, rate, 4096, 1.0f);
    // 301.5 puts the quiet tone halfway between two bin centres, so its energy spreads over many
    // bins instead of one.
    const auto quiet = test::makeSine (301.5 * rate / SpectrumAnalyser::fftSize, rate, 4096, 0.25f);

    EXPECT_LT (largestDifferenceFromAlone (0, loud, quiet), 0.01f);
    EXPECT_LT (largestDifferenceFromAlone (1, loud, quiet), 0.01f);
    EXPECT_LT (largestDifferenceFromAlone (0, quiet, loud), 0.01f);
    EXPECT_LT (largestDifferenceFromAlone (1, quiet, loud), 0.01f);
}

TEST (SpectrumAnalyser, ASampleThatIsNotFiniteSpoilsOnlyItsOwnSide)
{
    const double rate = 48000.0;
    const auto sine = test::makeSine (200 * rate / SpectrumAnalyser::fftSize, rate, 4096, 1.0f);
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto spoilt = test::makeSine (50 * rate / SpectrumAnalyser::fftSize, rate, 4096, 0.5f);
        // Only the clean side is checked: its spectrum must match its own alone within 0.01 dB
        // while the other side carries a NaN or an infinity.
        spoilt[3000] = bad;
        EXPECT_LT (largestDifferenceFromAlone (1, spoilt, sine), 0.01f) << bad;
        EXPECT_LT (largestDifferenceFromAlone (0, sine, spoilt), 0.01f) << bad;
    }
}

TEST (SpectrumAnalyser, AFallingBinDropsThirtyDecibelsPerSecondOfAudio)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        AnalyserRig rig;
        const int bin = 64;
        const auto sine = rig.feedSineAtBin (bin, rate, 2048);
        const float start = rig.analyser->spectraDb[0][bin];

        const std::vector<float> silence (512, 0.0f);
        // 30 dB per second over one analysis per 512 samples is 30 × 512 / rate = 15360 / rate dB
        // per analysis, e.g. 0.32 dB at 48000 Hz.
        const float fall = 15360.0f / (float) rate;
        for (int analysis = 1; analysis <= 40; ++analysis)
        {
            rig.feed (silence, silence, rate);
            ASSERT_NEAR (rig.analyser->spectraDb[0][bin], start - (float) analysis * fall, 1.0e-3f)
                << "rate " << rate << ", analysis " << analysis;
        }

        // Whatever the rate, the analyses of one second of audio take 30 dB off.
        const int perSecond = (int) (rate / 512.0);
        for (int analysis = 40; analysis < perSecond; ++analysis)
            rig.feed (silence, silence, rate);
        const double seconds = perSecond * 512.0 / rate;
        EXPECT_NEAR (rig.analyser->spectraDb[0][bin], start - 30.0 * seconds, 0.01) << "rate " << rate;

        // A rising bin follows at once.
        rig.feed (sine, sine, rate);
        rig.feed (sine, sine, rate);
        // The bin returns to its starting level within 0.05 dB, with no slope like the fall's.
        EXPECT_NEAR (rig.analyser->spectraDb[0][bin], start, 0.05f);
    }
}

TEST (SpectrumAnalyser, SilenceStaysAtTheFloor)
{
    AnalyserRig rig;
    const std::vector<float> silence (2048, 0.0f);
    rig.feed (silence, silence);
    // All-zero input leaves the bins exactly on -120 dB rather than just below or above it.
    EXPECT_EQ (rig.analyser->spectraDb[0][10], -120.0f);
    EXPECT_EQ (rig.analyser->spectraDb[1][1023], -120.0f);
}

TEST (SpectrumAnalyser, SilenceAlreadyShownIsNotAnalysedAgain)
{
    AnalyserRig rig;
    // An amplitude of 1e-8 is 160 dB below full scale, under the -120 dB floor, and the analyser
    // still treats it as nothing to analyse.
    const std::vector<float> silence (1024, 0.0f), whisper (1024, 1.0e-8f);

    // From the start the rings are silent and the spectra on the floor: nothing to analyse.
    EXPECT_FALSE (rig.feed (silence, silence));
    EXPECT_FALSE (rig.feed (whisper, silence));
    EXPECT_EQ (rig.analyser->frameCount, 0);

    // After a sound the spectra fall by 0.32 dB an analysis (one a block of 1024 here): the
    // analyses go on until every bin rests on the floor, 120 dB below a full-scale sine, and
    // then stop.
    rig.feedSineAtBin (100, 48000.0, 4096);
    const int afterSound = rig.analyser->frameCount;
    ASSERT_GT (afterSound, 0);

    int lastCount = afterSound;
    int blocksUntilStill = 0;
    // A block of 1024 is one pass and one analysis, and a bin at 0 dB falling 0.32 dB per analysis
    // needs 120 / 0.32 = 375 analyses to reach -120 dB; the bounds 360..400 bracket that.
    // blocksUntilStill records the first block after which frameCount did not change.
    for (int block = 0; block < 500 && blocksUntilStill == 0; ++block)
    {
        rig.feed (silence, silence);
        if (rig.analyser->frameCount == lastCount)
            blocksUntilStill = block + 1;
        lastCount = rig.analyser->frameCount;
    }
    ASSERT_GT (blocksUntilStill, 360) << "stopped before the spectra reached the floor";
    ASSERT_LT (blocksUntilStill, 400);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < SpectrumAnalyser::numBins; ++k)
            ASSERT_EQ (rig.analyser->spectraDb[c][k], -120.0f) << "channel " << c << " bin " << k;

    // Once everything rests on the floor, further silence runs no analysis at all.
    for (int block = 0; block < 20; ++block)
        EXPECT_FALSE (rig.feed (silence, silence));
    EXPECT_EQ (rig.analyser->frameCount, lastCount);

    // One loud sample on either side starts the analyses again at the next hop.
    for (int side = 0; side < 2; ++side)
    {
        auto click = silence;
        // A single 0.5 sample in a 1024-sample block brings exactly one analysis and lifts bin 50
        // of that side above the floor.
        click[700] = 0.5f;
        const int before = rig.analyser->frameCount;
        EXPECT_TRUE (side == 0 ? rig.feed (click, silence) : rig.feed (silence, click));
        EXPECT_EQ (rig.analyser->frameCount, before + 1);
        EXPECT_GT (rig.analyser->spectraDb[side][50], -120.0f);
    }
}

TEST (ScopeHistory, ReadsTheNewestSamplesOldestFirst)
{
    auto scope = std::make_unique<ScopeHistory>();
    std::vector<float> samples (5000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) i;
    scope->push (samples.data(), 3000);
    scope->push (samples.data() + 3000, 2000);
    // 5000 samples in a ring of 4096 leave writeIndex at 5000 - 4096 = 904.
    EXPECT_EQ (scope->writeIndex, 5000 % 4096);

    struct Case { int asked; int copied; };
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 1470, 1470 }, Case { 4096, 4096 }, Case { 9000, 4096 } })
    {
        // One extra slot preset to -1 shows whether readLatest wrote past the samples it copied.
        std::vector<float> out ((size_t) c.asked + 1, -1.0f);
        scope->readLatest (out.data(), c.asked);
        for (int i = 0; i < c.copied; ++i)
            ASSERT_EQ (out[(size_t) i], (float) (5000 - c.copied + i)) << "asked " << c.asked << " at " << i;
        EXPECT_EQ (out[(size_t) c.copied], -1.0f) << "nothing written past the copied samples";
    }
}

namespace
{
std::vector<MeterFrame> numberedFrames (int count, int firstNumber, float inputDb)
{
    std::vector<MeterFrame> frames ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        // detectorDb holds the frame's running number, so a read slot shows which frame it holds.
        frames[(size_t) i].detectorDb = (float) (firstNumber + i);
        frames[(size_t) i].inputDb = inputDb;
    }
    return frames;
}
} // namespace

TEST (LevelHistory, KeepsTheNewest2048FramesFoundByRunningNumber)
{
    auto fifo = std::make_unique<LevelHistory::FrameFifo>();
    auto history = std::make_unique<LevelHistory>();

    EXPECT_EQ (history->pull (*fifo), 0);
    EXPECT_EQ (history->count, 0);

    const auto frames = numberedFrames (3000, 0, -20.0f);
    fifo->push (frames.data(), 3000);
    EXPECT_EQ (history->pull (*fifo), 3000);
    // 3000 frames in a ring of 2048 keep the newest 2048, frames 952..2999, and leave writeIndex
    // at 3000 - 2048 = 952.
    EXPECT_EQ (history->count, 2048);
    EXPECT_EQ (history->totalFrames, 3000);
    EXPECT_EQ (history->writeIndex, 3000 % 2048);
    EXPECT_EQ (fifo->getNumReady(), 0);

    for (juce::int64 f = 3000 - 2048; f < 3000; ++f)
        ASSERT_EQ (history->ring[history->slotOfFrame (f)].detectorDb, (float) f);
    for (int k = 0; k < 2048; ++k)
        ASSERT_EQ (history->ring[(history->writeIndex - 1 - k + 2048) % 2048].detectorDb, (float) (2999 - k));

    // A few more frames keep the numbering.
    const auto more = numberedFrames (5, 3000, -20.0f);
    fifo->push (more.data(), 5);
    EXPECT_EQ (history->pull (*fifo), 5);
    EXPECT_EQ (history->ring[history->slotOfFrame (3004)].detectorDb, 3004.0f);
    // After 3005 frames the oldest frame still kept is 3004 - 2047 = 957.
    EXPECT_EQ (history->ring[history->slotOfFrame (3004 - 2047)].detectorDb, (float) (3004 - 2047));
}

TEST (LevelHistory, CountsQuietFramesUpTo2048)
{
    auto fifo = std::make_unique<LevelHistory::FrameFifo>();
    auto history = std::make_unique<LevelHistory>();
    EXPECT_EQ (history->quietFrames, 2048) << "a new history starts silent";

    struct Step { int frames; float inputDb; int quietAfter; };
    // quietFrames counts the newest run of frames at or below -70 dB, restarts at 0 on a louder
    // frame and stops at 2048: 1605 quiet frames followed by 3000 more reach the cap.
    const Step steps[] = {
        { 1, -69.9f, 0 },       // above -70 dB is voice
        { 10, -70.0f, 10 },     // -70 dB itself is quiet
        { 1, -10.0f, 0 },
        { 1605, -120.0f, 1605 },
        { 3000, -90.0f, 2048 }, // capped
        { 2, -30.0f, 0 },
    };
    for (const auto& step : steps)
    {
        const auto frames = numberedFrames (step.frames, 0, step.inputDb);
        fifo->push (frames.data(), step.frames);
        history->pull (*fifo);
        EXPECT_EQ (history->quietFrames, step.quietAfter) << step.frames << " frames at " << step.inputDb;
    }
}
} // namespace temolan
