#pragma once

// The detector pass of DeEsserEngine for two channels, shared by the two files that build it: every
// filter that runs over a chunk, in the lanes of three vectors. The narrow layout is built in
// DeEsserEngineDetect.cpp, the wide one in DeEsserEngineDetectWide.cpp (see engine/CMakeLists.txt).
//
// Those files are compiled with multiply-add fusion allowed: the builds for processors with FMA
// fuse, the plain build (no FMA in its target) cannot, and keeps the reference arithmetic. Nothing
// else belongs in them: its fast builds would fuse too.

#include "engine/DeEsserEngine.h"

#include "engine/DspMath.h"
#include "engine/FilterLanes.h"
#include "engine/InstructionPath.h"

namespace temolan::stereo_detection
{
// The lanes of the three filter stages. A stage's band lanes feed the same lanes of the next
// stage, so a stage's input is the last stage's output as it stands (its other lanes are free and
// step whatever comes), and the third stage takes the crossover's input in the lanes after the
// bands. The envelopes take the bands from the third stage and the references from the first.
//
// The narrow layout holds the main set, the measured reduction and the crossover: four lanes, one
// instruction of a 256-bit vector unit. The wide one adds the side set and the listen band.
struct NarrowLayout
{
    static constexpr int width = 4;
    static constexpr int bandLanes = 2; // lanes 0 .. bandLanes - 1 run band filters in every stage
    static constexpr bool hasSideAndListen = false;

    static constexpr int mainBand = 0;        // main set: band high-pass 1, high-pass 2, low-pass; band envelope
    static constexpr int measurement = 1;     // measured reduction: the band of the removed signal
    static constexpr int mainReference = 2;   // first stage: main reference high-pass; envelope: main reference
    static constexpr int crossoverLeft = 2;   // third stage
    static constexpr int crossoverRight = 3;  // third stage
    static constexpr int sideBand = -1, sideReference = -1, listenLeft = -1, listenRight = -1;

    static DoubleLanes<4> firstInput (double mid, double removed, double, double, double) noexcept
    {
        return DoubleLanes<4>::of (mid, removed, mid, 0.0);
    }
    static DoubleLanes<4> crossoverInput (double left, double right) noexcept
    {
        return DoubleLanes<4>::of (0.0, 0.0, left, right);
    }
};

struct WideLayout
{
    static constexpr int width = 8;
    static constexpr int bandLanes = 5;
    static constexpr bool hasSideAndListen = true;

    static constexpr int mainBand = 0;
    static constexpr int measurement = 1;
    static constexpr int sideBand = 2;        // side set: band; band envelope
    static constexpr int listenLeft = 3;
    static constexpr int listenRight = 4;
    static constexpr int mainReference = 5;   // first stage and envelope
    static constexpr int sideReference = 6;   // first stage and envelope
    static constexpr int crossoverLeft = 5;   // third stage
    static constexpr int crossoverRight = 6;  // third stage

    static DoubleLanes<8> firstInput (double mid, double removed, double side, double left, double right) noexcept
    {
        return DoubleLanes<8>::of (mid, removed, side, left, right, mid, side, 0.0);
    }
    static DoubleLanes<8> crossoverInput (double left, double right) noexcept
    {
        return DoubleLanes<8>::of (0.0, 0.0, 0.0, 0.0, 0.0, left, right, 0.0);
    }
};

template <int N>
void attachBand (TptFilterLanes<N>& first, TptFilterLanes<N>& second, TptFilterLanes<N>& third, BandFilter& band, int lane) noexcept
{
    first.attach (lane, band.firstHighPass());
    second.attach (lane, band.secondHighPass());
    third.attach (lane, band.lowPassStage());
}
} // namespace temolan::stereo_detection

namespace temolan
{
/** The pass of one layout, built for each instruction path. Each layout's file instantiates its own. */
template <typename Layout>
struct StereoDetectionPaths
{
    static void run (DeEsserEngine& e, int n, const int* steps, int numSteps, int held) noexcept;
};

template <typename Layout>
void StereoDetectionPaths<Layout>::run (DeEsserEngine& e, int n, const int* steps, int numSteps, int held) noexcept
{
    DeEsserEngine* const engine = &e;
    temolan::dsp::onCurrentPath ([=] () TEMOLAN_INLINE_LOOP { engine->detectStereoIn<Layout> (n, steps, numSteps, held); });
}

template <typename Layout>
TEMOLAN_INLINE_LOOP inline void DeEsserEngine::detectStereoIn (int n, const int* steps, int numSteps, int held) noexcept
{
    constexpr int width = Layout::width;
    using Lanes = DoubleLanes<width>;
    using temolan::stereo_detection::attachBand;

    const bool side = Layout::hasSideAndListen && reduction.isRunning (sideSet);
    const bool sideFeedsMeasurement = control.getCurrent().stereo == routing::stereoSide && side;
    const bool listen = Layout::hasSideAndListen && bands.isListenRunning();
    const int measured = held < n ? held : n;
    auto heldChunk = measurement.getHeldChunk();

    // The chains of a chunk (each filter's states from sample to sample) are independent of one
    // another; in lanes they share the instructions and wait side by side.
    TptFilterLanes<width> first, second, third;
    EnvelopeLanes<width> envelopes;
    DetectorSet& mainDetector = reduction.detector (mainSet);
    DetectorSet& sideDetector = reduction.detector (sideSet);
    attachBand (first, second, third, mainDetector.getBandFilter(), Layout::mainBand);
    first.attach (Layout::mainReference, mainDetector.getReferenceHighPass());
    envelopes.attach (Layout::mainBand, mainDetector.getBandEnvelope());
    envelopes.attach (Layout::mainReference, mainDetector.getReferenceEnvelope());
    if (side)
    {
        attachBand (first, second, third, sideDetector.getBandFilter(), Layout::sideBand);
        first.attach (Layout::sideReference, sideDetector.getReferenceHighPass());
        envelopes.attach (Layout::sideBand, sideDetector.getBandEnvelope());
        envelopes.attach (Layout::sideReference, sideDetector.getReferenceEnvelope());
    }
    if (listen)
    {
        attachBand (first, second, third, bands.listenFilter (0), Layout::listenLeft);
        attachBand (first, second, third, bands.listenFilter (1), Layout::listenRight);
    }
    third.attach (Layout::crossoverLeft, bands.crossover (0));
    third.attach (Layout::crossoverRight, bands.crossover (1));
    // While the held chunk is quiet its filter is clear and takes zeros: it is left alone, as the
    // held steps leave it.
    if (measured > 0 && ! heldChunk.quiet)
        attachBand (first, second, third, heldChunk.filter, Layout::measurement);

    // Every stage input of the chunk, laid out by lane, so that the loop loads each as one vector.
    Lanes firstInput[controlPeriod], crossoverInput[controlPeriod], thirdOutput[controlPeriod];
    const float* const dry0 = chunk.dry (0);
    const float* const dry1 = chunk.dry (1);
    const double* const detectorInput = chunk.detectorInput();
    const double* const sideInput = chunk.sideInput();
    for (int i = 0; i < n; ++i)
    {
        const double left = (double) dry0[i];
        const double right = (double) dry1[i];
        firstInput[i] = Layout::firstInput (detectorInput[i], i < measured ? heldChunk.removed[i] : 0.0,
                                            side ? sideInput[i] : 0.0, left, right);
        crossoverInput[i] = Layout::crossoverInput (left, right);
    }

    Double2 powers = heldChunk.powers;
    int step = 0;
    const auto stepSample = [&] (int i, bool measureSample) TEMOLAN_INLINE_LOOP {
        const Lanes a = first.processHighPass (firstInput[i]);
        const Lanes b = second.processHighPass (a);
        const Lanes c = third.processLowPass (Lanes::template blend<Layout::bandLanes> (b, crossoverInput[i]));
        envelopes.processSample (Lanes::template blend<Layout::bandLanes> (c, a));
        thirdOutput[i] = c;

        if (measureSample)
            powers = MeasuredReduction::averageStep (powers, heldChunk.keep, heldChunk.take, heldChunk.x[i],
                                                     heldChunk.quiet ? 0.0 : c[Layout::measurement]);

        if (step < numSteps && steps[step] == i)
        {
            const Lanes peaks = envelopes.getPeak();
            mainDetector.recordPeaks (step, peaks[Layout::mainBand], peaks[Layout::mainReference]);
            if (side)
                sideDetector.recordPeaks (step, peaks[Layout::sideBand], peaks[Layout::sideReference]);
            ++step;
        }
    };

    int i = 0;
    for (; i < measured; ++i)
        stepSample (i, true);
    // The held chunk ends here; its filter and averages go back for the steps after this chunk.
    first.detach (Layout::measurement);
    second.detach (Layout::measurement);
    third.detach (Layout::measurement);
    heldChunk.powers = powers;
    for (; i < n; ++i)
        stepSample (i, false);

    const int measuredBandLane = sideFeedsMeasurement ? Layout::sideBand : Layout::mainBand;
    float* const iirBand0 = chunk.iirBand (0);
    float* const iirBand1 = chunk.iirBand (1);
    float* const measurementBand = chunk.measurementBand();
    for (int j = 0; j < n; ++j)
    {
        const Lanes& c = thirdOutput[j];
        iirBand0[j] = (float) ((double) dry0[j] - c[Layout::crossoverLeft]);
        iirBand1[j] = (float) ((double) dry1[j] - c[Layout::crossoverRight]);
        measurementBand[j] = (float) c[measuredBandLane];
    }
    if (listen)
    {
        float* const listenBand0 = chunk.listenBand (0);
        float* const listenBand1 = chunk.listenBand (1);
        for (int j = 0; j < n; ++j)
        {
            listenBand0[j] = (float) thirdOutput[j][Layout::listenLeft];
            listenBand1[j] = (float) thirdOutput[j][Layout::listenRight];
        }
    }
}
} // namespace temolan
