// The chunk pass of DeEsserEngine: one stretch of at most 32 samples that never crosses a
// control update, from the scrubbed input to the written output and the measured reduction.

#include "engine/DeEsserEngine.h"

#include "engine/DspMath.h"
#include "engine/FilterPairs.h"
#include "engine/GainComputer.h"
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
        const int nc = chunkChannels;

        // Scrub: the caller's samples are only read here; non-finite ones count as silence.
        for (int c = 0; c < nc; ++c)
        {
            const float* in = channels[c] + offset;
            for (int i = 0; i < n; ++i)
                scrubbed[c][i] = isNonFinite (in[i]) ? 0.0f : in[i];
        }
        // A call with fewer channels than prepared feeds silence to the missing channel, so that both
        // delay rings stay in step.
        for (int c = nc; c < numChannels; ++c)
            std::fill (scrubbed[c], scrubbed[c] + n, 0.0f);

        if (nc == 1)
        {
            for (int i = 0; i < n; ++i)
                detectorInput[i] = (double) scrubbed[0][i];
        }
        else
        {
            for (int i = 0; i < n; ++i)
                detectorInput[i] = ((double) scrubbed[0][i] + (double) scrubbed[1][i]) / 2.0;
            if (setRunning[sideSet])
                for (int i = 0; i < n; ++i)
                    sideInput[i] = ((double) scrubbed[0][i] - (double) scrubbed[1][i]) / 2.0;
        }
        if (setRunning[sideSet] && nc == 1)
            std::fill (sideInput, sideInput + n, 0.0);

        // Which gain arrays the sounding routings ask for, and whether the FIR band is needed.
        bool needed[numGainArrays] {};
        firBandNeeded = false;
        for (int slot = 0; slot < RoutingFade::numSlots; ++slot)
        {
            if (! routingFade.sounds (slot))
                continue;
            const int code = routingFade.getCode (slot);
            const int stereo = routing::stereoOf (code);
            if (nc == 1 || stereo == routing::stereoLinked)
            {
                if (nc == 2 && setRunning[leftSet])
                    needed[leftGain] = needed[rightGain] = true;
                else
                    needed[linkedGain] = true;
            }
            else if (stereo == routing::stereoMid)
            {
                needed[linkedGain] = true;
            }
            else
            {
                needed[sideGain] = true;
            }
            // The measured reduction reads the band of the newest routing even while only the listen
            // band is heard, so the FIR runs for every sounding Split routing that uses it.
            if (routing::modeOf (code) == routing::modeSplit && routing::firOf (code))
                firBandNeeded = true;
        }
        const bool perChannelGains = nc == 2 && setRunning[leftSet];
        channelGain[0] = gainArrays[perChannelGains ? leftGain : linkedGain];
        channelGain[1] = gainArrays[perChannelGains ? rightGain : linkedGain];

        // The 8-sample steps of this chunk.
        int steps[DetectorSet::maxStepsPerChunk];
        int numSteps = 0;
        for (int j = (int) ((gainStep - sampleCounter % gainStep) % gainStep); j < n; j += gainStep)
            steps[numSteps++] = j;

        // Dry delay.
        chunkRingPosition = dryRing[0].getWritePosition();
        for (int c = 0; c < numChannels; ++c)
            dryRing[c].write (scrubbed[c], n);
        for (int c = 0; c < nc; ++c)
            dryRing[c].read (chunkRingPosition - latencySamples, n, dry[c]);
        // A caller that mixes the dry signal back in takes it from here rather than delaying its own copy.
        if (alignedDry != nullptr)
            for (int c = 0; c < nc; ++c)
                copyShort (alignedDry[c] + offset, dry[c], n);

        detectAndSplit (n, steps, numSteps);

        // Gains: the stretch before the first step continues the last step's ramp.
        unityGain = true;
        rampGains (needed, 0, numSteps > 0 ? steps[0] : n);
        for (int s = 0; s < numSets; ++s)
            if (setRunning[s])
                detectors[s].computeLevels (numSteps);
        for (int m = 0; m < numSteps; ++m)
        {
            computeGainsForStep (m);
            rampGains (needed, steps[m], m + 1 < numSteps ? steps[m + 1] : n);
        }

        if (latencySamples >= firLatencySamples)
            runLinearPhaseSplit (n, firBandNeeded);

        const bool outputIsWet = writeOutput (channels, offset, n);
        measure (channels, offset, n, outputIsWet);
    });
}

void DeEsserEngine::detectAndSplit (int n, const int* steps, int numSteps)
{
    onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        // The measured reduction of the chunk before steps in the same loop as this chunk's detection
        // (MeasuredReduction::hold).
        const int held = measurement.beginHeld();
        if (chunkChannels == 2)
        {
            detectStereo (n, steps, numSteps, held);
        }
        else
        {
            // One channel: the main set (with the side set in the second lane of its filters, while a
            // call brings fewer channels than prepared), the crossover and the listen band share one
            // pass, so that their chains wait side by side.
            const bool sideFeedsMeasurement = currentParameters.stereo == routing::stereoSide && setRunning[sideSet];
            float* measurementOut = sideFeedsMeasurement ? nullptr : measurementBand;
            const auto runMainSet = [&] (auto&& perChannelSample) TEMOLAN_INLINE_LOOP {
                MeasuredReduction::HeldSteps measuring (measurement);
                const auto perSample = [&] (int i) TEMOLAN_INLINE_LOOP {
                    perChannelSample (i);
                    if (i < held)
                        measuring.step (i);
                };
                if (setRunning[sideSet])
                    detectors[mainSet].processWith (detectors[sideSet], detectorInput, sideInput, n, steps, numSteps,
                                                    measurementOut, sideFeedsMeasurement ? measurementBand : nullptr, perSample);
                else
                    detectors[mainSet].process (detectorInput, n, steps, numSteps, measurementOut, perSample);
            };
            const auto split = [this] (int i) TEMOLAN_INLINE_LOOP {
                const double x = (double) dry[0][i];
                iirBand[0][i] = (float) (x - crossoverLowPass[0].processLowPass (x));
            };
            if (listenBandRunning)
            {
                runMainSet ([this, &split] (int i) TEMOLAN_INLINE_LOOP {
                    split (i);
                    listenBand[0][i] = (float) listenFilters[0].processSample ((double) dry[0][i]);
                });
            }
            else
            {
                runMainSet (split);
            }
        }

        if (setRunning[leftSet])
        {
            for (int c = 0; c < maxChannels; ++c)
                for (int i = 0; i < n; ++i)
                    channelInput[c][i] = (double) scrubbed[c][i];
            detectors[leftSet].processWith (detectors[rightSet], channelInput[0], channelInput[1], n, steps, numSteps,
                                            nullptr, nullptr, [] (int) {});
        }

        measurement.finishHeld (std::min (n, held));
        if (measurementUpdateDue)
            finishMeasurementUpdate();

        measurementChunkPosition = measurement.append (measurementBand, n);
    });
}

void DeEsserEngine::computeGainsForStep (int m) noexcept
{
    onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        const auto& p = currentParameters;
        const bool absolute = p.absoluteDetection == 1;
        const double threshold = absolute ? (double) p.absoluteThreshold : (double) p.threshold;
        const double ratio = (double) p.ratio;
        const int meterSet = p.stereo == routing::stereoSide ? sideSet : mainSet;

        for (int s = 0; s < numSets; ++s)
        {
            if (! setRunning[s])
                continue;
            const double raw = detectors[s].getBandDb (m);
            const double level = absolute ? raw : raw - detectors[s].getReferenceDb (m);
            const double reduction = GainComputer::computeReductionDb (level, raw, threshold, ratio, effectiveRangeDb);
            levelDb[s] = level;
            bandLevelDb[s] = raw;
            stepReductionDb[s] = reduction;

            const float windowMaximum = followers[s].push ((float) reduction);
            followers[s].follow (windowMaximum);

            if (s == meterSet && level > threshold && raw >= GainComputer::bandGateDb)
                activityDetected = true;
        }

        const bool perChannel = setRunning[leftSet];
        const double link = (double) p.stereoLink;
        linkedReductionDb = followers[mainSet].getReductionDb();
        if (perChannel)
        {
            leftReductionDb = (1.0 - link) * followers[leftSet].getReductionDb() + link * linkedReductionDb;
            rightReductionDb = (1.0 - link) * followers[rightSet].getReductionDb() + link * linkedReductionDb;
        }
        else
        {
            leftReductionDb = rightReductionDb = linkedReductionDb;
        }
        sideReductionDb = setRunning[sideSet] ? followers[sideSet].getReductionDb() : 0.0;

        for (int a = 0; a < numGainArrays; ++a)
            previousGains[a] = gains[a];
        gains[linkedGain] = dbToGain (linkedReductionDb);
        gains[leftGain] = perChannel ? dbToGain (leftReductionDb) : gains[linkedGain];
        gains[rightGain] = perChannel ? dbToGain (rightReductionDb) : gains[linkedGain];
        gains[sideGain] = setRunning[sideSet] ? dbToGain (sideReductionDb) : 1.0f;
    });
}

void DeEsserEngine::rampGains (const bool* needed, int from, int to) noexcept
{
    onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        if (from >= to)
            return;

        for (int a = 0; a < numGainArrays; ++a)
        {
            if (! needed[a])
                continue;
            const float p = previousGains[a];
            const float c = gains[a];
            float* gain = gainArrays[a];
            if (p != 1.0f || c != 1.0f)
                unityGain = false;
            if (p == c)
            {
                fillShort (gain + from, c, to - from);
                continue;
            }
            // The sample counter never goes negative, so the position in the step is its low bits. A
            // stretch never holds more than one step, so reading on from its first fraction stays
            // inside two periods of the table and the loop runs in vector lanes.
            static constexpr float fractions[2 * gainStep] = { 1.0f / 8.0f, 2.0f / 8.0f, 3.0f / 8.0f, 4.0f / 8.0f,
                                                               5.0f / 8.0f, 6.0f / 8.0f, 7.0f / 8.0f, 8.0f / 8.0f,
                                                               1.0f / 8.0f, 2.0f / 8.0f, 3.0f / 8.0f, 4.0f / 8.0f,
                                                               5.0f / 8.0f, 6.0f / 8.0f, 7.0f / 8.0f, 8.0f / 8.0f };
            const float difference = c - p;
            const float* fraction = fractions + (int) ((sampleCounter + from) & (gainStep - 1));
            const int length = std::min (to - from, gainStep);
            for (int j = 0; j < length; ++j)
                gain[from + j] = p + fraction[j] * difference;
        }
    });
}

void DeEsserEngine::runLinearPhaseSplit (int n, bool needed)
{
    const int nc = chunkChannels;
    const int delayToInput = latencySamples - firLatencySamples;
    const int inputPosition = chunkRingPosition - delayToInput;

    const bool follow = needed || latencySamples + firLatencySamples + controlPeriod > dryRing[0].getCapacity();
    if (! follow)
    {
        historyStale = true;
        return;
    }

    for (int c = 0; c < nc; ++c)
    {
        if (historyStale)
            fir.refillHistory (c, dryRing[c], inputPosition);
        fir.appendInput (c, dryRing[c], inputPosition, n);
    }
    if (needed && ! unityGain)
    {
        if (nc == 2)
            fir.convolvePair (n, firBand[0], firBand[1]);
        else
            fir.convolve (0, n, firBand[0]);
    }
    for (int c = 0; c < nc; ++c)
        fir.advance (c, n);
    // A channel left out of this call did not follow: refill every history from the ring next time.
    historyStale = nc < numChannels;
}

float DeEsserEngine::routingSample (int code, int c, int j, bool honourListen) const noexcept
{
    const int listen = routing::listenOf (code);
    if (honourListen && listen == routing::listenBand)
        return listenBand[c][j];

    const float d = dry[c][j];
    const auto& band = routing::firOf (code) ? firBand : iirBand;
    const int mode = routing::modeOf (code);
    const int stereo = routing::stereoOf (code);

    float wet;
    if (stereo != routing::stereoLinked && chunkChannels == 2)
    {
        const float g = stereo == routing::stereoMid ? gainArrays[linkedGain][j] : gainArrays[sideGain][j];
        if (g == 1.0f)
        {
            wet = d;
        }
        else
        {
            const auto& source = mode == routing::modeWide ? dry : band;
            const double h = stereo == routing::stereoMid ? (double) source[0][j] + (double) source[1][j]
                                                          : (double) source[0][j] - (double) source[1][j];
            double part = h / 2.0;
            if (stereo == routing::stereoSide && c == 1)
                part = -part;
            wet = (float) ((double) d - (1.0 - (double) g) * part);
        }
    }
    else
    {
        const float g = channelGain[c][j];
        if (g == 1.0f)
            wet = d;
        else if (mode == routing::modeWide)
            wet = g * d;
        else
            wet = d - (1.0f - g) * band[c][j];
    }

    if (honourListen && listen == routing::listenRemoved)
        return d - wet;
    return wet;
}

TEMOLAN_INLINE_LOOP inline void DeEsserEngine::wetOf (int code, int n, float* const* wet) const noexcept
{
    // routingSample's wet samples with listen ignored, for a whole chunk of every channel of the
    // call, with the routing decided once for the chunk instead of once a sample. Both forms are
    // computed and one is chosen per sample, so that the loops run in vector lanes (wet is the
    // caller's channels or its own array, never the engine's arrays).
    const int mode = routing::modeOf (code);
    const int stereo = routing::stereoOf (code);
    const auto& band = routing::firOf (code) ? firBand : iirBand;

    if (stereo != routing::stereoLinked && chunkChannels == 2)
    {
        const bool side = stereo == routing::stereoSide;
        const double sign = side ? -1.0 : 1.0;
        const auto& source = mode == routing::modeWide ? dry : band;
        const float* __restrict g = gainArrays[side ? sideGain : linkedGain];
        const float* __restrict d0 = dry[0];
        const float* __restrict d1 = dry[1];
        const float* __restrict s0 = source[0];
        const float* __restrict s1 = source[1];
        float* __restrict w0 = wet[0];
        float* __restrict w1 = wet[1];
        for (int j = 0; j < n; ++j)
        {
            // The part of each channel that the middle or the side signal makes up.
            const double part = ((double) s0[j] + sign * (double) s1[j]) / 2.0;
            const double cut = 1.0 - (double) g[j];
            const float cut0 = (float) ((double) d0[j] - cut * part);
            const float cut1 = (float) ((double) d1[j] - cut * (sign * part));
            w0[j] = g[j] == 1.0f ? d0[j] : cut0;
            w1[j] = g[j] == 1.0f ? d1[j] : cut1;
        }
        return;
    }

    for (int c = 0; c < chunkChannels; ++c)
    {
        const float* __restrict g = channelGain[c];
        const float* __restrict d = dry[c];
        float* __restrict w = wet[c];
        if (mode == routing::modeWide)
        {
            for (int j = 0; j < n; ++j)
                w[j] = g[j] == 1.0f ? d[j] : g[j] * d[j];
            continue;
        }
        const float* __restrict b = band[c];
        for (int j = 0; j < n; ++j)
        {
            const float cut = d[j] - (1.0f - g[j]) * b[j];
            w[j] = g[j] == 1.0f ? d[j] : cut;
        }
    }
}

bool DeEsserEngine::writeOutput (float* const* channels, int offset, int n)
{
    return onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        const int nc = chunkChannels;

        if (routingFade.isFading())
        {
            for (int j = 0; j < n; ++j)
            {
                for (int c = 0; c < nc; ++c)
                {
                    float sum = 0.0f;
                    for (int slot = 0; slot < RoutingFade::numSlots; ++slot)
                    {
                        const float weight = routingFade.getWeight (slot);
                        if (weight > 0.0f)
                            sum += weight * routingSample (routingFade.getCode (slot), c, j, true);
                    }
                    channels[c][offset + j] = sum;
                }
                // One step per sample frame, shared by the channels.
                routingFade.advance();
            }
            return false;
        }

        const int code = routingFade.getNewestCode();
        const int listen = routing::listenOf (code);

        if (! generalRoutingOnly)
        {
            if (listen == routing::listenOff && unityGain)
            {
                for (int c = 0; c < nc; ++c)
                    copyShort (channels[c] + offset, dry[c], n);
                return true;
            }
            if (listen == routing::listenBand)
            {
                for (int c = 0; c < nc; ++c)
                    copyShort (channels[c] + offset, listenBand[c], n);
                return false;
            }
            float* out[maxChannels] = { channels[0] + offset, nc > 1 ? channels[1] + offset : nullptr };
            wetOf (code, n, out);
            if (listen == routing::listenRemoved)
                for (int c = 0; c < nc; ++c)
                    for (int j = 0; j < n; ++j)
                        out[c][j] = dry[c][j] - out[c][j];
            return listen == routing::listenOff;
        }

        for (int c = 0; c < nc; ++c)
            for (int j = 0; j < n; ++j)
                channels[c][offset + j] = routingSample (code, c, j, true);
        return listen == routing::listenOff;
    });
}

void DeEsserEngine::measure (float* const* channels, int offset, int n, bool outputIsWet)
{
    onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        const int nc = chunkChannels;
        const int code = routingFade.getNewestCode();
        const bool twoChannelSide = nc == 2 && routing::stereoOf (code) == routing::stereoSide;

        // Written where the measurement holds them until the next chunk's detector loop.
        const auto space = measurement.prepareHold();
        double* const x = space.x;
        double* const removed = space.removed;
        measurement.readDelayed (measurementChunkPosition, latencySamples, n, x);

        if (outputIsWet && unityGain)
        {
            fillShort (removed, 0.0, n);
        }
        else
        {
            // What left the signal: the output itself, or, while the output is not the wet signal (a
            // listen mode, or a routing fade), what the newest routing would have left.
            float wetChunk[maxChannels][controlPeriod];
            float* wet[maxChannels] = { wetChunk[0], wetChunk[1] };
            if (outputIsWet)
                for (int c = 0; c < nc; ++c)
                    wet[c] = channels[c] + offset;
            else if (generalRoutingOnly)
                for (int c = 0; c < nc; ++c)
                    for (int j = 0; j < n; ++j)
                        wetChunk[c][j] = routingSample (code, c, j, false);
            else
                wetOf (code, n, wet);
            const float* d0 = dry[0];
            const float* d1 = dry[nc > 1 ? 1 : 0];
            const float* w0 = wet[0];
            const float* w1 = wet[nc > 1 ? 1 : 0];
            if (nc == 1)
                for (int j = 0; j < n; ++j)
                    removed[j] = (double) d0[j] - (double) w0[j];
            else if (twoChannelSide)
                for (int j = 0; j < n; ++j)
                    removed[j] = (((double) d0[j] - (double) w0[j]) - ((double) d1[j] - (double) w1[j])) / 2.0;
            else
                for (int j = 0; j < n; ++j)
                    removed[j] = (((double) d0[j] - (double) w0[j]) + ((double) d1[j] - (double) w1[j])) / 2.0;
        }

        // Averaged inside the next chunk's detector loop (detectAndSplit).
        measurement.hold (n, unityGain);
    });
}
} // namespace temolan
