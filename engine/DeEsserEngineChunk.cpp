// The chunk pass of DeEsserEngine: one stretch of at most 32 samples that never crosses a
// control update, from the scrubbed input to the gains (the output is OutputRouting's) and the
// measured reduction.

#include "engine/DeEsserEngine.h"

#include "engine/DspMath.h"
#include "engine/FilterPairs.h"
#include "engine/InstructionPath.h"
#include "engine/SampleCopy.h"

#include <algorithm>
#include <cstring>

namespace temolan
{
using namespace temolan::dsp;

static_assert (DeEsserEngine::controlPeriod <= MeasuredReduction::maxHeld, "a whole chunk is held for the next one");

void DeEsserEngine::runChunk (float* const* channels, int offset, int n, float* const* alignedDry)
{
    onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        const int nc = chunk.getNumChannels();

        // Scrub: the caller's samples are only read here; non-finite ones count as silence.
        chunk.scrub (channels, offset, n, numChannels);
        chunk.mixDetectorInputs (n, reduction.isRunning (sideSet));

        // Which gain arrays the sounding routings ask for, and whether the FIR band is needed.
        const auto needs = routing.needsOf (nc, reduction.isRunning (leftSet));
        const bool* needed = needs.gains;
        chunk.useGainsPerChannel (nc == 2 && reduction.isRunning (leftSet));

        // The 8-sample steps of this chunk.
        int steps[DetectorSet::maxStepsPerChunk];
        int numSteps = 0;
        for (int j = (int) ((gainStep - sampleCounter % gainStep) % gainStep); j < n; j += gainStep)
            steps[numSteps++] = j;

        // Dry delay.
        chunkRingPosition = dryRing[0].getWritePosition();
        for (int c = 0; c < numChannels; ++c)
            dryRing[c].write (chunk.scrubbed (c), n);
        for (int c = 0; c < nc; ++c)
            dryRing[c].read (chunkRingPosition - latencySamples, n, chunk.dry (c));
        // A caller that mixes the dry signal back in takes it from here rather than delaying its own copy.
        if (alignedDry != nullptr)
            for (int c = 0; c < nc; ++c)
                copyShort (alignedDry[c] + offset, chunk.dry (c), n);

        detectAndSplit (n, steps, numSteps);

        reduction.computeChunkGains (chunk, needed, steps, numSteps, n, sampleCounter, control.getCurrent(), effectiveRangeDb);

        if (latencySamples >= firLatencySamples)
            runLinearPhaseSplit (n, needs.firBand);

        const bool outputIsWet = routing.write (chunk, channels, offset, n);
        measure (channels, offset, n, outputIsWet);
    });
}

void DeEsserEngine::detectAndSplit (int n, const int* steps, int numSteps)
{
    onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        // The measured reduction of the chunk before steps in the same loop as this chunk's detection
        // (MeasuredReduction::hold).
        const int held = measurement.beginHeld();
        if (chunk.getNumChannels() == 2)
        {
            detectStereo (n, steps, numSteps, held);
        }
        else
        {
            // One channel: the main set (with the side set in the second lane of its filters, while a
            // call brings fewer channels than prepared), the crossover and the listen band share one
            // pass, so that their chains wait side by side.
            const bool sideFeedsMeasurement = control.getCurrent().stereo == routing::stereoSide && reduction.isRunning (sideSet);
            float* const measurementBand = chunk.measurementBand();
            float* measurementOut = sideFeedsMeasurement ? nullptr : measurementBand;
            const auto runMainSet = [&] (auto&& perChannelSample) TEMOLAN_INLINE_LOOP {
                MeasuredReduction::HeldSteps measuring (measurement);
                const auto perSample = [&] (int i) TEMOLAN_INLINE_LOOP {
                    perChannelSample (i);
                    if (i < held)
                        measuring.step (i);
                };
                if (reduction.isRunning (sideSet))
                    reduction.detector (mainSet).processWith (reduction.detector (sideSet), chunk.detectorInput(), chunk.sideInput(), n, steps, numSteps,
                                                    measurementOut, sideFeedsMeasurement ? measurementBand : nullptr, perSample);
                else
                    reduction.detector (mainSet).process (chunk.detectorInput(), n, steps, numSteps, measurementOut, perSample);
            };
            const float* const dry = chunk.dry (0);
            float* const iirBand = chunk.iirBand (0);
            const auto split = [this, dry, iirBand] (int i) TEMOLAN_INLINE_LOOP {
                const double x = (double) dry[i];
                iirBand[i] = (float) (x - bands.crossover (0).processLowPass (x));
            };
            if (bands.isListenRunning())
            {
                float* const listenBand = chunk.listenBand (0);
                runMainSet ([this, &split, dry, listenBand] (int i) TEMOLAN_INLINE_LOOP {
                    split (i);
                    listenBand[i] = (float) bands.listenFilter (0).processSample ((double) dry[i]);
                });
            }
            else
            {
                runMainSet (split);
            }
        }

        if (reduction.isRunning (leftSet))
        {
            for (int c = 0; c < maxChannels; ++c)
            {
                const float* scrubbed = chunk.scrubbed (c);
                double* input = chunk.channelInput (c);
                for (int i = 0; i < n; ++i)
                    input[i] = (double) scrubbed[i];
            }
            reduction.detector (leftSet).processWith (reduction.detector (rightSet), chunk.channelInput (0), chunk.channelInput (1), n, steps, numSteps,
                                            nullptr, nullptr, [] (int) {});
        }

        measurement.finishHeld (std::min (n, held));
        if (measurementUpdateDue)
            finishMeasurementUpdate();

        measurementChunkPosition = measurement.append (chunk.measurementBand(), n);
    });
}

void DeEsserEngine::runLinearPhaseSplit (int n, bool needed)
{
    const int delayToInput = latencySamples - firLatencySamples;
    const bool ringsHoldHistory = latencySamples + firLatencySamples + controlPeriod <= dryRing[0].getCapacity();
    bands.runLinearPhase (chunk, dryRing, chunkRingPosition - delayToInput, n, needed, ringsHoldHistory, numChannels);
}

void DeEsserEngine::measure (float* const* channels, int offset, int n, bool outputIsWet)
{
    // Written where the measurement holds them until the next chunk's detector loop.
    const auto space = measurement.prepareHold();
    measurement.readDelayed (measurementChunkPosition, latencySamples, n, space.x);
    routing.removed (chunk, channels, offset, n, outputIsWet, space.removed);

    // Averaged inside the next chunk's detector loop (detectAndSplit).
    measurement.hold (n, chunk.isUnityGain());
}
} // namespace temolan
