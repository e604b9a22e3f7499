#pragma once

#include "engine/BandFilter.h"
#include "engine/DelayRing.h"
#include "engine/DetectorSet.h"
#include "engine/LinearPhaseSplit.h"
#include "engine/MeasuredReduction.h"
#include "engine/ParameterChoices.h"
#include "engine/ParameterTable.h"
#include "engine/ParameterSmoother.h"
#include "engine/ReductionFollower.h"
#include "engine/RoutingFade.h"
#include "engine/TptFilter.h"

#include <cstdint>

namespace temolan
{
// The de-essing signal processor. It delays one or two channels by a fixed lookahead, finds
// sibilants with a band detector and lowers either the sibilance band (Split) or the whole signal
// (Wide) by a gain recomputed every 8 samples; its settings follow every 32 samples. Driven only
// from the audio thread; allocates only in prepare().
class DeEsserEngine
{
public:
    /** The threshold of absolute detection, which the plug-in does not offer to change. */
    static constexpr float absoluteThresholdDb = -40.0f;
    /** The lookahead the plug-in prepares with; the attack knob's tooltip tells it as "1.5 ms". */
    static constexpr double defaultLookaheadMs = 1.5;

    // Filled field by field by the processor, so the order is part of the interface.
    struct Parameters
    {
        int32_t mode = temolan::modeSplit;     // a temolan::ModeChoice
        int32_t phase = temolan::phaseAuto;    // a temolan::PhaseChoice
        int32_t absoluteDetection = 0; // 0 relative, 1 absolute
        float threshold = temolan::parameterTable[temolan::pThreshold].defaultValue;
        float absoluteThreshold = absoluteThresholdDb;
        float ratio = temolan::parameterTable[temolan::pRatio].defaultValue;
        float range = temolan::parameterTable[temolan::pRange].defaultValue;
        float frequency = temolan::parameterTable[temolan::pFrequency].defaultValue;
        float bandTop = temolan::parameterTable[temolan::pBandTop].defaultValue;
        float attack = temolan::parameterTable[temolan::pAttack].defaultValue;
        float hold = temolan::parameterTable[temolan::pHold].defaultValue;
        float release = temolan::parameterTable[temolan::pRelease].defaultValue;
        int32_t stereo = temolan::stereoLinked; // a temolan::StereoChoice
        float stereoLink = 1.0f;
        int32_t listen = temolan::listenOff;   // a temolan::ListenChoice
    };

    /** Length of one control period and the most samples a chunk holds. */
    static constexpr int controlPeriod = 32;
    static constexpr int gainStep = 8;
    static constexpr int maxChannels = 2;

    /** What one process() call did, for tests: chunk lengths and whether a control update ran
        before each. Only the first maxTracedChunks chunks of a call are kept. */
    struct ChunkTrace
    {
        static constexpr int maxTracedChunks = 64;
        int numChunks = 0;
        int lengths[maxTracedChunks] {};
        bool updateBefore[maxTracedChunks] {};
    };

    DeEsserEngine();

    /** Accepts 44.1 to 192 kHz, one or two channels and a block size of at least 1; lookaheadMs is
        limited to 0..5 ms (NaN gives 0). Allocates every buffer; returns whether the engine is prepared. */
    bool prepare (double sampleRate, int maxBlockSize, int numChannels, double lookaheadMs);

    /** Takes the settings that the next control updates move towards (sanitised). */
    void setParameters (const Parameters& p);

    /** Repairs every out-of-range or non-finite field. */
    static Parameters sanitise (Parameters p);

    /** Processes in place; does nothing when unprepared or given no samples or channels. Channels
        beyond the prepared count are left untouched. When alignedDry is given, each of its first
        numChannels channels (at least numSamples long) receives the scrubbed input delayed by the
        latency: the dry sample that lines up with each output sample. */
    void process (float* const* channels, int numChannels, int numSamples, float* const* alignedDry = nullptr);

    void reset();

    bool isPrepared() const noexcept            { return prepared; }
    double getSampleRate() const noexcept       { return sampleRate; }
    int getLatencySamples() const noexcept      { return latencySamples; }
    float getGainReductionDb() const noexcept   { return gainReductionDb; }
    float getDetectorLevelDb() const noexcept   { return detectorLevelDb; }
    bool isSibilanceActive() const noexcept     { return sibilanceActive; }
    float getMeasuredReductionDb() const noexcept { return MeasuredReduction::toDb (measuredPowers); }
    /** The same reading before its logarithms, for a caller that hands it to another thread. */
    MeasuredReduction::Reading getMeasuredReading() const noexcept { return MeasuredReduction::pack (measuredPowers); }

    // Further read-outs for tests and diagnostics.
    int getNumChannels() const noexcept         { return numChannels; }
    int getFirLatencySamples() const noexcept   { return firLatencySamples; }
    int getFirLength() const noexcept           { return fir.getLength(); }
    int getCrossfadeSamples() const noexcept    { return crossfadeSamples; }
    int64_t getSampleCounter() const noexcept   { return sampleCounter; }
    const Parameters& getCurrentParameters() const noexcept { return currentParameters; }
    const Parameters& getTargetParameters() const noexcept  { return targetParameters; }
    const ChunkTrace& getLastCallTrace() const noexcept     { return trace; }
    const RoutingFade& getRoutingFade() const noexcept      { return routingFade; }
    double getCrossoverHz() const noexcept      { return crossoverHz; }
    const TptFilter& getCrossoverFilter (int channel) const noexcept { return crossoverLowPass[channel]; }
    const BandFilter& getListenFilter (int channel) const noexcept   { return listenFilters[channel]; }
    const BandFilter& getMeasurementFilter() const noexcept;
    const LinearPhaseSplit& getLinearPhaseSplit() const noexcept     { return fir; }
    bool isUsingLinearPhase() const noexcept    { return useLinearPhase; }
    double getEffectiveRangeDb() const noexcept { return effectiveRangeDb; }
    int getActivityCounter() const noexcept     { return activityCounter; }
    bool isSetRunning (int set) const noexcept  { return setRunning[set]; }

    /** For tests: write every output through the per-sample routing instead of the no-fade fast
        paths, which must give the same samples bit for bit. */
    void setGeneralRoutingOnly (bool shouldUseGeneralRouting) noexcept { generalRoutingOnly = shouldUseGeneralRouting; }

    enum DetectorSetIndex { mainSet = 0, leftSet = 1, rightSet = 2, sideSet = 3, numSets = 4 };

private:
    enum GainArrayIndex { linkedGain = 0, leftGain = 1, rightGain = 2, sideGain = 3, numGainArrays = 4 };

    void controlUpdate();
    bool stepSmoothers (bool first);
    void deriveSettings (bool first);
    void updateRunningSets();
    void startSet (int set) noexcept;
    void stopSet (int set) noexcept;
    void clearSetValues (int set) noexcept;

    void runChunk (float* const* channels, int offset, int n, float* const* alignedDry);
    void detectAndSplit (int n, const int* steps, int numSteps);
    void detectStereo (int n, const int* steps, int numSteps, int held) noexcept;
    template <typename Layout>
    friend struct StereoDetectionPaths;
    template <typename Layout>
    TEMOLAN_INLINE_LOOP inline void detectStereoIn (int n, const int* steps, int numSteps, int held) noexcept;
    void computeGainsForStep (int step) noexcept;
    void rampGains (const bool* needed, int from, int to) noexcept;
    void runLinearPhaseSplit (int n, bool needed);
    bool writeOutput (float* const* channels, int offset, int n);
    float routingSample (int code, int channel, int j, bool honourListen) const noexcept;
    void wetOf (int code, int n, float* const* wet) const noexcept;
    void measure (float* const* channels, int offset, int n, bool outputIsWet);
    void finishMeasurementUpdate() noexcept;

    // configuration
    double sampleRate = 48000.0;
    double lookaheadMs = defaultLookaheadMs;
    int numChannels = 2;
    bool prepared = false;

    // sizes that follow from the rate
    int maxLookaheadSamples = 240;
    int firLatencySamples = 24;
    int crossfadeSamples = 480;
    int latencySamples = 72;
    int activityHoldSamples = 1440;

    // settings
    Parameters targetParameters;
    Parameters currentParameters;
    ParameterSmoother smoothers[10];
    bool targetsMoved = true;      // targetParameters changed since the last control update
    bool smoothersSettled = false; // every smoother had settled at the last control update
    int64_t sampleCounter = 0;
    bool firstUpdate = true;
    bool steady = false;
    bool useLinearPhase = true;
    double effectiveRangeDb = 6.0;
    double crossoverHz = 3000.0 * 8.0 / 9.0;
    bool historyStale = false;
    bool listenBandRunning = false;

    // dry delay
    DelayRing dryRing[maxChannels];

    // detection and gain
    DetectorSet detectors[numSets];
    ReductionFollower followers[numSets];
    bool setRunning[numSets] { true, false, false, false };
    double levelDb[numSets] { -200.0, -200.0, -200.0, -200.0 };
    double bandLevelDb[numSets] { -200.0, -200.0, -200.0, -200.0 };
    double stepReductionDb[numSets] {};
    double linkedReductionDb = 0.0, leftReductionDb = 0.0, rightReductionDb = 0.0, sideReductionDb = 0.0;
    float gains[numGainArrays] { 1.0f, 1.0f, 1.0f, 1.0f };
    float previousGains[numGainArrays] { 1.0f, 1.0f, 1.0f, 1.0f };
    bool activityDetected = false;
    int activityCounter = 0;

    // band split, listen and routing
    TptFilter crossoverLowPass[maxChannels];
    LinearPhaseSplit fir;
    BandFilter listenFilters[maxChannels];
    RoutingFade routingFade;
    MeasuredReduction measurement;
    bool measurementUpdateDue = false;
    MeasuredReduction::Powers measuredPowers; // at the last control update

    // the chunk in flight
    int chunkChannels = 0;
    bool unityGain = true;
    bool firBandNeeded = false;
    int chunkRingPosition = 0;
    int measurementChunkPosition = 0;
    float scrubbed[maxChannels][controlPeriod] {};
    float dry[maxChannels][controlPeriod] {};
    float iirBand[maxChannels][controlPeriod] {};
    float firBand[maxChannels][controlPeriod] {};
    float listenBand[maxChannels][controlPeriod] {};
    float gainArrays[numGainArrays][controlPeriod] {};
    const float* channelGain[maxChannels] { gainArrays[linkedGain], gainArrays[linkedGain] };
    double detectorInput[controlPeriod] {};
    double sideInput[controlPeriod] {};
    double channelInput[maxChannels][controlPeriod] {};
    float measurementBand[controlPeriod] {};
    ChunkTrace trace;
    bool generalRoutingOnly = false;

    // read-outs
    float gainReductionDb = 0.0f;
    float detectorLevelDb = -200.0f;
    bool sibilanceActive = false;
};
} // namespace temolan
