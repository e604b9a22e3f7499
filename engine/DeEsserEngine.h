#pragma once

#include "engine/BandSplit.h"
#include "engine/ChunkBuffers.h"
#include "engine/DelayRing.h"
#include "engine/EngineReadouts.h"
#include "engine/MeasuredReduction.h"
#include "engine/OutputRouting.h"
#include "engine/ParameterControl.h"
#include "engine/ReductionStage.h"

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
    static constexpr float absoluteThresholdDb = EngineParameters::absoluteThresholdDb;
    /** The lookahead the plug-in prepares with; the attack knob's tooltip tells it as "1.5 ms". */
    static constexpr double defaultLookaheadMs = 1.5;

    // Compared byte for byte, so it holds no padding (checked in ParameterControl.h).
    using Parameters = EngineParameters;

    /** Length of one control period and the most samples a chunk holds. */
    static constexpr int controlPeriod = 32;
    static constexpr int gainStep = ReductionStage::gainStep;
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
    static Parameters sanitise (Parameters p) { return ParameterControl::sanitise (p); }

    /** Processes in place; does nothing when unprepared or given no samples or channels. Channels
        beyond the prepared count are left untouched. When alignedDry is given, each of its first
        numChannels channels (at least numSamples long) receives the scrubbed input delayed by the
        latency: the dry sample that lines up with each output sample. */
    void process (float* const* channels, int numChannels, int numSamples, float* const* alignedDry = nullptr);

    /** process() for a caller that already holds a ScopedFlushDenormals: the same samples,
        without reading the floating-point control register again (a read waits for every
        floating-point operation before it, which a host's small blocks pay on every call). */
    void processWithDenormalsFlushed (float* const* channels, int numChannels, int numSamples,
                                      float* const* alignedDry = nullptr);

    void reset();

    bool isPrepared() const noexcept            { return prepared; }
    double getSampleRate() const noexcept       { return sampleRate; }
    int getLatencySamples() const noexcept      { return latencySamples; }
    float getGainReductionDb() const noexcept   { return readouts.getGainReductionDb(); }
    float getDetectorLevelDb() const noexcept   { return readouts.getDetectorLevelDb(); }
    bool isSibilanceActive() const noexcept     { return readouts.isSibilanceActive(); }
    float getMeasuredReductionDb() const noexcept { return readouts.getMeasuredReductionDb(); }
    /** The same reading before its logarithms, for a caller that hands it to another thread. */
    MeasuredReduction::Reading getMeasuredReading() const noexcept { return readouts.getMeasuredReading(); }

    // Further read-outs for tests and diagnostics.
    int getNumChannels() const noexcept         { return numChannels; }
    int getFirLatencySamples() const noexcept   { return firLatencySamples; }
    int getFirLength() const noexcept           { return bands.getLinearPhaseSplit().getLength(); }
    int getCrossfadeSamples() const noexcept    { return crossfadeSamples; }
    int64_t getSampleCounter() const noexcept   { return sampleCounter; }
    const Parameters& getCurrentParameters() const noexcept { return control.getCurrent(); }
    const Parameters& getTargetParameters() const noexcept  { return control.getTarget(); }
    const ChunkTrace& getLastCallTrace() const noexcept     { return trace; }
    const RoutingFade& getRoutingFade() const noexcept      { return routing.getFade(); }
    double getCrossoverHz() const noexcept      { return bands.getCrossoverHz(); }
    const TptFilter& getCrossoverFilter (int channel) const noexcept { return bands.crossover (channel); }
    const BandFilter& getListenFilter (int channel) const noexcept   { return bands.listenFilter (channel); }
    const BandFilter& getMeasurementFilter() const noexcept;
    const LinearPhaseSplit& getLinearPhaseSplit() const noexcept     { return bands.getLinearPhaseSplit(); }
    bool isUsingLinearPhase() const noexcept    { return useLinearPhase; }
    double getEffectiveRangeDb() const noexcept { return effectiveRangeDb; }
    int getActivityCounter() const noexcept     { return readouts.getActivityCounter(); }
    bool isSetRunning (int set) const noexcept  { return reduction.isRunning (set); }

    /** For tests: write every output through the per-sample routing instead of the no-fade fast
        paths, which must give the same samples bit for bit. */
    void setGeneralRoutingOnly (bool shouldUseGeneralRouting) noexcept { routing.setGeneralRoutingOnly (shouldUseGeneralRouting); }

    enum DetectorSetIndex
    {
        mainSet = ReductionStage::mainSet, leftSet = ReductionStage::leftSet, rightSet = ReductionStage::rightSet,
        sideSet = ReductionStage::sideSet, numSets = ReductionStage::numSets
    };

private:
    void controlUpdate();
    void deriveSettings (bool first);
    void updateRunningSets();

    void runChunk (float* const* channels, int offset, int n, float* const* alignedDry);
    void detectAndSplit (int n, const int* steps, int numSteps);
    void detectStereo (int n, const int* steps, int numSteps, int held) noexcept;
    template <typename Layout>
    friend struct StereoDetectionPaths;
    template <typename Layout>
    TEMOLAN_INLINE_LOOP inline void detectStereoIn (int n, const int* steps, int numSteps, int held) noexcept;
    void runLinearPhaseSplit (int n, bool needed);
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

    // settings
    ParameterControl control;
    int64_t sampleCounter = 0;
    bool firstUpdate = true;
    bool steady = false;
    bool useLinearPhase = true;
    double effectiveRangeDb = 6.0;

    // dry delay
    DelayRing dryRing[maxChannels];

    // detection and gain
    ReductionStage reduction;

    // band split, listen and routing
    BandSplit bands;
    OutputRouting routing;
    MeasuredReduction measurement;
    bool measurementUpdateDue = false;

    // the chunk in flight
    ChunkBuffers chunk;
    int chunkRingPosition = 0;
    int measurementChunkPosition = 0;
    ChunkTrace trace;

    // read-outs
    EngineReadouts readouts;
};
} // namespace temolan
