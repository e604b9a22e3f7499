#pragma once

#include "engine/ChunkBuffers.h"
#include "engine/DetectorSet.h"
#include "engine/ParameterControl.h"
#include "engine/ReductionFollower.h"

#include <cstdint>

namespace temolan
{
// The detector sets and what they make of each 8-sample step: the level over the threshold, the
// reduction held and smoothed by each set's follower, and the gains of the step that the chunk's
// gain arrays ramp between. The main set always runs; the left and right sets run while linked
// stereo is less than fully linked, the side set while a Side routing sounds.
class ReductionStage
{
public:
    enum SetIndex { mainSet = 0, leftSet = 1, rightSet = 2, sideSet = 3, numSets = 4 };

    /** Samples a step: each set's level, reduction and gain are recomputed every gainStep samples. */
    static constexpr int gainStep = 8;

    /** Allocates each follower's window; the only call that allocates. */
    void prepare (double sampleRate, int followerCapacitySteps);

    /** Back to the main set alone, every reduction 0 dB and every gain 1. */
    void reset() noexcept;

    /** Starts or stops the per-channel pair and the side set; a started set begins cleared. */
    void setRunning (bool perChannel, bool side) noexcept;
    bool isRunning (int set) const noexcept { return running[set]; }

    DetectorSet& detector (int set) noexcept { return detectors[set]; }

    void setBand (const BandEdges& edges) noexcept;
    void setTimes (double attackMs, double releaseMs, double sampleRate, int windowSteps) noexcept;
    void flushDenormals() noexcept;

    /** The gains of a chunk: the needed gain arrays ramp from the last step's gains through each
        of the chunk's 8-sample steps (at positions steps[0..numSteps)), whose reductions follow
        the detector levels; sampleCounter is the chunk's first sample. Notes in the chunk
        whether every gain stayed 1. */
    void computeChunkGains (ChunkBuffers& chunk, const bool* needed, const int* steps, int numSteps, int n,
                            int64_t sampleCounter, const EngineParameters& p, double effectiveRangeDb) noexcept;

    /** Whether a step since the last call found sibilance over the threshold; clears it. */
    bool takeActivity() noexcept
    {
        const bool detected = activityDetected;
        activityDetected = false;
        return detected;
    }

    /** The reduction shown for the stereo choice (the deeper channel while per-channel), in dB. */
    double getReductionDb (int stereo) const noexcept;
    double getLevelDb (int set) const noexcept { return levelDb[set]; }

private:
    void computeLevels (int numSteps) noexcept;
    void computeGainsForStep (int m, const EngineParameters& p, double effectiveRangeDb) noexcept;
    void rampGains (ChunkBuffers& chunk, const bool* needed, int from, int to, int64_t sampleCounter) noexcept;
    void startSet (int set) noexcept;
    void stopSet (int set) noexcept;
    void clearSetValues (int set) noexcept;

    static constexpr int numGainArrays = ChunkBuffers::numGainArrays;

    DetectorSet detectors[numSets];
    ReductionFollower followers[numSets];
    bool running[numSets] { true, false, false, false };
    double levelDb[numSets] { -200.0, -200.0, -200.0, -200.0 };
    double linkedReductionDb = 0.0, leftReductionDb = 0.0, rightReductionDb = 0.0, sideReductionDb = 0.0;
    float gains[numGainArrays] { 1.0f, 1.0f, 1.0f, 1.0f };
    float previousGains[numGainArrays] { 1.0f, 1.0f, 1.0f, 1.0f };
    bool activityDetected = false;
};
} // namespace temolan
