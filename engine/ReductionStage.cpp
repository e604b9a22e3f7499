/*
 * Runs the main, left, right and side detector sets, each feeding its own ReductionFollower, and
 * turns their smoothed reductions into per-step gains and per-sample gain arrays for a chunk.
 * After reset only the main set runs. setRunning starts or stops the others, and a started set
 * begins at unity gain. computeChunkGains drives a chunk: it ramps the stretch before the first
 * step, has every running detector compute the chunk's levels, then for each step computes new
 * gains and ramps them up to the next step.
 */
#include "engine/ReductionStage.h"

#include "engine/DspMath.h"
#include "engine/GainComputer.h"
#include "engine/InstructionPath.h"
#include "engine/SampleCopy.h"

#include <algorithm>

namespace temolan
{
using namespace temolan::dsp;

void ReductionStage::prepare (double sampleRate, int followerCapacitySteps)
{
    for (int s = 0; s < numSets; ++s)
    {
        detectors[s].prepare (sampleRate);
        followers[s].prepare (followerCapacitySteps);
    }
}

void ReductionStage::clearSetValues (int set) noexcept
{
    levelDb[set] = -200.0;
}

void ReductionStage::reset() noexcept
{
    for (int s = 0; s < numSets; ++s)
    {
        detectors[s].clear();
        followers[s].clear();
        // Only the main set runs after a reset; setRunning starts the rest, and nothing here ever
        // stops the main set.
        running[s] = s == mainSet;
        clearSetValues (s);
    }
    linkedReductionDb = leftReductionDb = rightReductionDb = sideReductionDb = 0.0;
    for (int a = 0; a < numGainArrays; ++a)
        gains[a] = previousGains[a] = 1.0f;
    activityDetected = false;
}

void ReductionStage::setRunning (bool perChannel, bool side) noexcept
{
    for (int s : { leftSet, rightSet })
    {
        // Left and right start and stop together, as the per-channel pair.
        if (perChannel && ! running[s])
            startSet (s);
        else if (! perChannel && running[s])
            stopSet (s);
    }
    if (side && ! running[sideSet])
        startSet (sideSet);
    else if (! side && running[sideSet])
        stopSet (sideSet);
}

void ReductionStage::startSet (int set) noexcept
{
    detectors[set].clear();
    followers[set].clear();
    clearSetValues (set);
    if (set == sideSet)
    {
        // Unity in both the current and previous gains makes the first ramp after a start begin at
        // 1, not at the gains left when the set last stopped.
        gains[ChunkBuffers::sideGain] = previousGains[ChunkBuffers::sideGain] = 1.0f;
    }
    else
    {
        const int array = set == leftSet ? ChunkBuffers::leftGain : ChunkBuffers::rightGain;
        gains[array] = previousGains[array] = 1.0f;
    }
    running[set] = true;
}

void ReductionStage::stopSet (int set) noexcept
{
    running[set] = false;
    clearSetValues (set);
    // Zeroing the reductions keeps getReductionDb from returning a stopped set's last value.
    if (set == sideSet)
        sideReductionDb = 0.0;
    else
        leftReductionDb = rightReductionDb = 0.0;
}

void ReductionStage::setBand (const BandEdges& edges) noexcept
{
    for (int s = 0; s < numSets; ++s)
        if (running[s])
            detectors[s].setBand (edges);
}

void ReductionStage::setTimes (double attackMs, double releaseMs, double sampleRate, int windowSteps) noexcept
{
    // Every follower, running or not, takes the times and window, so a set started later already
    // has them.
    for (auto& follower : followers)
    {
        follower.setTimes (attackMs, releaseMs, sampleRate);
        follower.setWindow (windowSteps);
    }
}

void ReductionStage::flushDenormals() noexcept
{
    for (int s = 0; s < numSets; ++s)
        if (running[s])
            detectors[s].flushDenormals();
}

void ReductionStage::computeLevels (int numSteps) noexcept
{
    for (int s = 0; s < numSets; ++s)
        if (running[s])
            detectors[s].computeLevels (numSteps);
}

double ReductionStage::getReductionDb (int stereo) const noexcept
{
    if (stereo == temolan::stereoSide)
        return sideReductionDb;
    // Linked stereo with the per-channel sets running meters the larger of the two channels'
    // reductions.
    if (stereo == temolan::stereoLinked && running[leftSet])
        return std::max (leftReductionDb, rightReductionDb);
    return linkedReductionDb;
}

TEMOLAN_INLINE_LOOP inline void ReductionStage::computeGainsForStep (int m, const EngineParameters& p, double effectiveRangeDb) noexcept
{
    const bool absolute = p.absoluteDetection == 1;
    const double threshold = absolute ? (double) p.absoluteThreshold : (double) p.threshold;
    const double ratio = (double) p.ratio;
    const int meterSet = p.stereo == temolan::stereoSide ? sideSet : mainSet;

    for (int s = 0; s < numSets; ++s)
    {
        if (! running[s])
            continue;
        const double raw = detectors[s].getBandDb (m);
        // Relative detection measures the band against the detector's reference level; absolute
        // detection uses the band level itself.
        const double level = absolute ? raw : raw - detectors[s].getReferenceDb (m);
        const double reduction = GainComputer::computeReductionDb (level, raw, threshold, ratio, effectiveRangeDb);
        levelDb[s] = level;

        // The follower's window holds the largest reduction over its steps before attack and
        // release smooth it.
        const float windowMaximum = followers[s].push ((float) reduction);
        followers[s].follow (windowMaximum);

        // Only the metered set (side for side stereo, else main) raises activityDetected, and only
        // when the level passes threshold with the raw band at or above the gate; in this stage
        // only reset clears it.
        if (s == meterSet && level > threshold && raw >= GainComputer::bandGateDb)
            activityDetected = true;
    }

    const bool perChannel = running[leftSet];
    const double link = (double) p.stereoLink;
    linkedReductionDb = followers[mainSet].getReductionDb();
    if (perChannel)
    {
        // stereoLink blends each channel's own reduction with the linked one: a link of 0.5 with 6
        // dB left and 2 dB linked gives 4 dB.
        leftReductionDb = (1.0 - link) * followers[leftSet].getReductionDb() + link * linkedReductionDb;
        rightReductionDb = (1.0 - link) * followers[rightSet].getReductionDb() + link * linkedReductionDb;
    }
    else
    {
        leftReductionDb = rightReductionDb = linkedReductionDb;
    }
    sideReductionDb = running[sideSet] ? followers[sideSet].getReductionDb() : 0.0;

    // The gains are saved before the update so that rampGains can glide from the last step's gains
    // to the new ones.
    for (int a = 0; a < numGainArrays; ++a)
        previousGains[a] = gains[a];
    gains[ChunkBuffers::linkedGain] = dbToGain (linkedReductionDb);
    gains[ChunkBuffers::leftGain] = perChannel ? dbToGain (leftReductionDb) : gains[ChunkBuffers::linkedGain];
    gains[ChunkBuffers::rightGain] = perChannel ? dbToGain (rightReductionDb) : gains[ChunkBuffers::linkedGain];
    // Without a running side set, the side gain stays at unity.
    gains[ChunkBuffers::sideGain] = running[sideSet] ? dbToGain (sideReductionDb) : 1.0f;
}

TEMOLAN_INLINE_LOOP inline void ReductionStage::rampGains (ChunkBuffers& chunk, const bool* needed, int from, int to, int64_t sampleCounter) noexcept
{
    if (from >= to)
        return;

    for (int a = 0; a < numGainArrays; ++a)
    {
        if (! needed[a])
            continue;
        const float p = previousGains[a];
        const float c = gains[a];
        float* gain = chunk.gain (a);
        // Any needed array away from unity marks the chunk as not unity, so the flag set by
        // computeChunkGains survives only if every needed array stays at 1.
        if (p != 1.0f || c != 1.0f)
            chunk.setUnityGain (false);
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
        // The fraction starts at the sample's place in its step. With sampleCounter + from ≡ 5 mod
        // 8, the ramp reads 6/8, 7/8 and 8/8, so it lands on c exactly at the step's end.
        const float* fraction = fractions + (int) ((sampleCounter + from) & (gainStep - 1));
        const int length = std::min (to - from, gainStep);
        for (int j = 0; j < length; ++j)
            gain[from + j] = p + fraction[j] * difference;
    }
}

void ReductionStage::computeChunkGains (ChunkBuffers& buffers, const bool* neededArrays, const int* steps, int numSteps, int n,
                                        int64_t sampleCounter, const EngineParameters& parameters, double effectiveRangeDb) noexcept
{
    ChunkBuffers* const chunk = &buffers;
    const EngineParameters* const settings = &parameters;
    onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        bool needed[numGainArrays];
        for (int a = 0; a < numGainArrays; ++a)
            needed[a] = neededArrays[a];

        // The stretch before the first step continues the last step's ramp.
        chunk->setUnityGain (true);
        // With no step in the chunk, this stretch covers all n samples.
        rampGains (*chunk, needed, 0, numSteps > 0 ? steps[0] : n, sampleCounter);
        // Levels for all of the chunk's steps are computed before any step's gains, which read
        // them by step index m.
        computeLevels (numSteps);
        for (int m = 0; m < numSteps; ++m)
        {
            computeGainsForStep (m, *settings, effectiveRangeDb);
            // Each step ramps from its own sample to the next step's, or to the chunk's end after
            // the last step.
            rampGains (*chunk, needed, steps[m], m + 1 < numSteps ? steps[m + 1] : n, sampleCounter);
        }
    });
}
} // namespace temolan
