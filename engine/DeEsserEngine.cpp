#include "engine/DeEsserEngine.h"

#include "engine/DspMath.h"
#include "engine/ScopedFlushDenormals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace temolan
{
using namespace temolan::dsp;

namespace
{
enum SmootherIndex
{
    smoothThreshold, smoothAbsoluteThreshold, smoothRatio, smoothRange, smoothFrequency,
    smoothBandTop, smoothAttack, smoothHold, smoothRelease, smoothStereoLink, numSmoothers
};

struct SmootherRange
{
    bool logDomain;
    float minimum, maximum;
};

constexpr SmootherRange hostRange (bool logDomain, temolan::ParameterIndex index)
{
    return { logDomain, temolan::parameterTable[index].minimum, temolan::parameterTable[index].maximum };
}

// The settings that are host parameters keep to the host's ranges; the two that are not have
// their own.
constexpr SmootherRange smootherRanges[numSmoothers] = {
    hostRange (false, temolan::pThreshold),
    { false, -60.0f, 0.0f }, // absoluteThreshold
    hostRange (true, temolan::pRatio),
    hostRange (false, temolan::pRange),
    hostRange (true, temolan::pFrequency),
    hostRange (true, temolan::pBandTop),
    hostRange (false, temolan::pAttack),
    hostRange (false, temolan::pHold),
    hostRange (false, temolan::pRelease),
    { false, 0.0f, 1.0f },   // stereoLink
};

constexpr int32_t highestChoiceOf (temolan::ParameterIndex index)
{
    return temolan::parameterTable[index].highestChoice();
}

float repair (float value, int smoother, float fallback) noexcept
{
    const auto& range = smootherRanges[smoother];
    return isNonFinite (value) ? fallback : std::clamp (value, range.minimum, range.maximum);
}

double crossoverFor (float frequency, double rate) noexcept
{
    return std::min (0.4 * rate, std::max (1500.0, (double) frequency * 8.0 / 9.0));
}

int32_t repairChoice (int32_t value, int32_t highest) noexcept
{
    return value < 0 || value > highest ? 0 : value;
}

// The Split range is limited while the IIR band is in use: its phase shift makes deeper cuts comb.
constexpr double iirSplitRangeLimitDb = 9.0;
} // namespace

DeEsserEngine::DeEsserEngine()
{
    routingFade.setStep (1.0f / (float) crossfadeSamples);
}

DeEsserEngine::Parameters DeEsserEngine::sanitise (Parameters p)
{
    const Parameters defaults;
    p.mode = repairChoice (p.mode, highestChoiceOf (temolan::pMode));
    p.phase = repairChoice (p.phase, highestChoiceOf (temolan::pPhase));
    p.absoluteDetection = repairChoice (p.absoluteDetection, 1);
    p.threshold = repair (p.threshold, smoothThreshold, defaults.threshold);
    p.absoluteThreshold = repair (p.absoluteThreshold, smoothAbsoluteThreshold, defaults.absoluteThreshold);
    p.ratio = repair (p.ratio, smoothRatio, defaults.ratio);
    p.range = repair (p.range, smoothRange, defaults.range);
    p.frequency = repair (p.frequency, smoothFrequency, defaults.frequency);
    p.bandTop = repair (p.bandTop, smoothBandTop, defaults.bandTop);
    p.attack = repair (p.attack, smoothAttack, defaults.attack);
    p.hold = isNonFinite (p.hold) || p.hold < 0.0f ? 0.0f : std::min (p.hold, smootherRanges[smoothHold].maximum);
    p.release = repair (p.release, smoothRelease, defaults.release);
    p.stereo = repairChoice (p.stereo, highestChoiceOf (temolan::pStereo));
    p.stereoLink = repair (p.stereoLink, smoothStereoLink, defaults.stereoLink);
    p.listen = repairChoice (p.listen, highestChoiceOf (temolan::pListen));
    return p;
}

bool DeEsserEngine::prepare (double newRate, int newMaxBlock, int newChannels, double newLookaheadMs)
{
    prepared = false;
    if (! (newRate >= 44100.0 && newRate <= 192000.0) || newChannels < 1 || newChannels > maxChannels || newMaxBlock < 1)
        return false;

    sampleRate = newRate;
    numChannels = newChannels;
    maxLookaheadSamples = roundHalfAway (0.005 * sampleRate);

    fir.prepare (sampleRate, numChannels);
    firLatencySamples = fir.getCentre();

    // The ring holds the longest lookahead plus a chunk plus the linear-phase filter's delay, so
    // a delayed read never reaches a sample of the chunk being written and the filter history can
    // always be refilled from it.
    const int ringLength = std::max (maxLookaheadSamples + 4, 1);
    const int ringCapacity = nextPowerOfTwoAtLeast (std::max (ringLength + 4, maxLookaheadSamples + firLatencySamples + controlPeriod));
    for (auto& ring : dryRing)
        ring.prepare (ringCapacity);

    const int followerCapacity = (maxLookaheadSamples + roundHalfAway (0.05 * sampleRate) + 7) / 8 + 2;
    for (int s = 0; s < numSets; ++s)
    {
        detectors[s].prepare (sampleRate);
        followers[s].prepare (followerCapacity);
    }

    crossfadeSamples = std::max (1, roundHalfAway (0.01 * sampleRate));
    routingFade.setStep (1.0f / (float) crossfadeSamples);

    const auto smootherCoefficient = (float) (1.0 - std::exp (-32.0 / (0.02 * sampleRate)));
    for (int i = 0; i < numSmoothers; ++i)
        smoothers[i].configure (smootherRanges[i].logDomain, smootherRanges[i].minimum, smootherRanges[i].maximum,
                                smootherCoefficient);

    measurement.prepare (sampleRate, maxLookaheadSamples);
    activityHoldSamples = roundHalfAway (0.03 * sampleRate);

    lookaheadMs = std::isnan (newLookaheadMs) ? 0.0 : std::clamp (newLookaheadMs, 0.0, 5.0);
    latencySamples = roundHalfAway (lookaheadMs * 0.001 * sampleRate);

    // Every filter follows the new rate now, even where its cut-off did not move.
    const BandEdges edges = computeBandEdges (currentParameters.frequency, currentParameters.bandTop, sampleRate);
    crossoverHz = crossoverFor (currentParameters.frequency, sampleRate);
    for (int c = 0; c < maxChannels; ++c)
    {
        crossoverLowPass[c].design (crossoverHz, sampleRate);
        listenFilters[c].design (edges, sampleRate);
    }
    measurement.setBand (edges, sampleRate);

    prepared = true;
    reset();
    return true;
}

void DeEsserEngine::setParameters (const Parameters& p)
{
    const Parameters next = sanitise (p);
    if (std::memcmp (&next, &targetParameters, sizeof (Parameters)) != 0)
    {
        targetParameters = next;
        targetsMoved = true;
    }
}

const BandFilter& DeEsserEngine::getMeasurementFilter() const noexcept
{
    return measurement.getFilter();
}

void DeEsserEngine::clearSetValues (int set) noexcept
{
    levelDb[set] = -200.0;
    bandLevelDb[set] = -200.0;
    stepReductionDb[set] = 0.0;
}

void DeEsserEngine::reset()
{
    if (! prepared)
        return;

    sampleCounter = 0;
    firstUpdate = true;

    for (int s = 0; s < numSets; ++s)
    {
        detectors[s].clear();
        followers[s].clear();
        setRunning[s] = s == mainSet;
        clearSetValues (s);
    }
    linkedReductionDb = leftReductionDb = rightReductionDb = sideReductionDb = 0.0;
    for (int a = 0; a < numGainArrays; ++a)
        gains[a] = previousGains[a] = 1.0f;

    for (auto& ring : dryRing)
        ring.clear();

    for (int c = 0; c < maxChannels; ++c)
    {
        crossoverLowPass[c].clear();
        listenFilters[c].clear();
    }
    listenBandRunning = false;
    fir.clearHistories();
    historyStale = false;
    measurement.reset();

    activityDetected = false;
    activityCounter = 0;
    measuredPowers = {};
    measurementUpdateDue = false;
    gainReductionDb = 0.0f;
    detectorLevelDb = -200.0f;
    sibilanceActive = false;
}

void DeEsserEngine::process (float* const* channels, int channelsGiven, int numSamples, float* const* alignedDry)
{
    trace.numChunks = 0;
    if (! prepared || channels == nullptr || numSamples <= 0 || channelsGiven < 1)
        return;

    const int n = std::min (channelsGiven, numChannels);
    for (int c = 0; c < n; ++c)
        if (channels[c] == nullptr || (alignedDry != nullptr && alignedDry[c] == nullptr))
            return;

    const ScopedFlushDenormals noDenormals;
    chunkChannels = n;

    int offset = 0;
    while (offset < numSamples)
    {
        const int p = (int) (sampleCounter % controlPeriod);
        if (p == 0)
            controlUpdate();
        const int length = std::min (controlPeriod - p, numSamples - offset);

        if (trace.numChunks < ChunkTrace::maxTracedChunks)
        {
            trace.lengths[trace.numChunks] = length;
            trace.updateBefore[trace.numChunks] = p == 0;
            ++trace.numChunks;
        }

        runChunk (channels, offset, length, alignedDry);
        sampleCounter += length;
        offset += length;
    }
}

//==============================================================================
void DeEsserEngine::controlUpdate()
{
    const bool first = firstUpdate;
    firstUpdate = false;

    // With the targets where they were at the last update and every smoother settled, each step
    // would hand on its output unchanged and the record would come out as it stands.
    bool changed = false;
    if (first || targetsMoved || ! smoothersSettled)
    {
        targetsMoved = false;
        changed = stepSmoothers (first);
    }

    if (first || ! steady || routingFade.isFading() || changed)
    {
        // A new band design must not reach the chunk that is still waiting to be averaged.
        measurement.settleHeld();
        deriveSettings (first);
    }

    steady = ! routingFade.isFading();

    for (int s = 0; s < numSets; ++s)
        if (setRunning[s])
            detectors[s].flushDenormals();
    for (int c = 0; c < maxChannels; ++c)
    {
        crossoverLowPass[c].flushDenormals();
        if (listenBandRunning)
            listenFilters[c].flushDenormals();
    }
    // The measurement's share of the update waits for the held chunk (finishMeasurementUpdate).
    measurementUpdateDue = true;

    activityCounter = activityDetected ? activityHoldSamples : (activityCounter <= controlPeriod ? 0 : activityCounter - controlPeriod);
    activityDetected = false;
    sibilanceActive = activityCounter > 0;

    const int stereo = currentParameters.stereo;
    if (stereo == routing::stereoSide)
        gainReductionDb = (float) -sideReductionDb;
    else if (stereo == routing::stereoLinked && setRunning[leftSet])
        gainReductionDb = (float) -std::max (leftReductionDb, rightReductionDb);
    else
        gainReductionDb = (float) -linkedReductionDb;
    detectorLevelDb = (float) levelDb[stereo == routing::stereoSide ? sideSet : mainSet];
}

void DeEsserEngine::finishMeasurementUpdate() noexcept
{
    measurement.flushDenormals();
    // The reading is worked out from these when it is asked for.
    measuredPowers = measurement.getPowers();
    measurementUpdateDue = false;
}

bool DeEsserEngine::stepSmoothers (bool first)
{
    const auto& t = targetParameters;
    const float targets[numSmoothers] = { t.threshold, t.absoluteThreshold, t.ratio, t.range, t.frequency,
                                          t.bandTop, t.attack, t.hold, t.release, t.stereoLink };
    smoothersSettled = true;
    for (int i = 0; i < numSmoothers; ++i)
    {
        smoothers[i].step (targets[i], first);
        smoothersSettled = smoothersSettled && smoothers[i].isSettled();
    }

    Parameters next = targetParameters;
    next.threshold = smoothers[smoothThreshold].getOutput();
    next.absoluteThreshold = smoothers[smoothAbsoluteThreshold].getOutput();
    next.ratio = smoothers[smoothRatio].getOutput();
    next.range = smoothers[smoothRange].getOutput();
    next.frequency = smoothers[smoothFrequency].getOutput();
    next.bandTop = smoothers[smoothBandTop].getOutput();
    next.attack = smoothers[smoothAttack].getOutput();
    next.hold = smoothers[smoothHold].getOutput();
    next.release = smoothers[smoothRelease].getOutput();
    next.stereoLink = smoothers[smoothStereoLink].getOutput();
    if (numChannels != 2)
    {
        next.stereo = routing::stereoLinked;
        next.stereoLink = 1.0f;
    }

    const bool changed = std::memcmp (&next, &currentParameters, sizeof (Parameters)) != 0;
    currentParameters = next;
    return changed;
}

void DeEsserEngine::deriveSettings (bool first)
{
    const auto& p = currentParameters;

    useLinearPhase = p.phase != temolan::phaseFast && latencySamples >= firLatencySamples;

    const bool firBit = useLinearPhase && p.mode == routing::modeSplit;
    const int code = routing::makeCode (p.listen, firBit, p.mode, p.stereo);
    if (first)
        routingFade.setImmediate (code);
    else
        routingFade.setTarget (code);

    updateRunningSets();

    const BandEdges edges = computeBandEdges (p.frequency, p.bandTop, sampleRate);
    for (int s = 0; s < numSets; ++s)
        if (setRunning[s])
            detectors[s].setBand (edges);
    if (listenBandRunning)
        for (auto& filter : listenFilters)
            filter.design (edges, sampleRate);
    measurement.setBand (edges, sampleRate);

    // The design compares the rate as well, so a re-prepare at another rate redesigns even when
    // the crossover frequency stands still.
    crossoverHz = crossoverFor (p.frequency, sampleRate);
    for (auto& filter : crossoverLowPass)
        filter.design (crossoverHz, sampleRate);

    if (latencySamples >= firLatencySamples)
    {
        const double designed = fir.getDesignedHz();
        if (first || ! (designed > 0.0)
            || (crossoverHz != designed && std::abs (std::log2 (crossoverHz / designed)) > 0.0001))
            fir.design (crossoverHz);
    }

    effectiveRangeDb = (p.mode == routing::modeSplit && ! useLinearPhase && p.range > iirSplitRangeLimitDb)
                           ? iirSplitRangeLimitDb
                           : (double) p.range;

    const int holdSamples = roundHalfAway ((double) p.hold * 0.001 * sampleRate);
    const int windowSteps = (holdSamples + latencySamples + 7) / 8 + 1;
    for (auto& follower : followers)
    {
        follower.setTimes ((double) p.attack, (double) p.release, sampleRate);
        follower.setWindow (windowSteps);
    }
}

void DeEsserEngine::updateRunningSets()
{
    bool listenNeeded = false, linkedNeeded = false, sideNeeded = false;
    for (int slot = 0; slot < RoutingFade::numSlots; ++slot)
    {
        if (! routingFade.sounds (slot))
            continue;
        const int code = routingFade.getCode (slot);
        listenNeeded = listenNeeded || routing::listenOf (code) == routing::listenBand;
        linkedNeeded = linkedNeeded || routing::stereoOf (code) == routing::stereoLinked;
        sideNeeded = sideNeeded || routing::stereoOf (code) == routing::stereoSide;
    }

    if (listenNeeded && ! listenBandRunning)
        for (auto& filter : listenFilters)
            filter.clear();
    listenBandRunning = listenNeeded;

    const bool perChannel = numChannels == 2 && linkedNeeded && currentParameters.stereoLink < 1.0f;
    const bool side = numChannels == 2 && sideNeeded;

    for (int s : { leftSet, rightSet })
    {
        if (perChannel && ! setRunning[s])
            startSet (s);
        else if (! perChannel && setRunning[s])
            stopSet (s);
    }
    if (side && ! setRunning[sideSet])
        startSet (sideSet);
    else if (! side && setRunning[sideSet])
        stopSet (sideSet);
}

void DeEsserEngine::startSet (int set) noexcept
{
    detectors[set].clear();
    followers[set].clear();
    clearSetValues (set);
    if (set == sideSet)
    {
        gains[sideGain] = previousGains[sideGain] = 1.0f;
    }
    else
    {
        const int array = set == leftSet ? leftGain : rightGain;
        gains[array] = previousGains[array] = 1.0f;
    }
    setRunning[set] = true;
}

void DeEsserEngine::stopSet (int set) noexcept
{
    setRunning[set] = false;
    clearSetValues (set);
    if (set == sideSet)
        sideReductionDb = 0.0;
    else
        leftReductionDb = rightReductionDb = 0.0;
}
} // namespace temolan
