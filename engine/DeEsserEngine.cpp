/*
 * Runs the de-esser in chunks of at most one 32-sample control period. process cuts each call at
 * period boundaries counted by sampleCounter, runs controlUpdate at each boundary and hands each
 * chunk to runChunk. controlUpdate steps the parameters and, when they changed or the routing
 * crossfade is still going, re-derives routing, edges, filter designs, range and times; the
 * measurement's part waits for finishMeasurementUpdate. prepare must succeed before anything runs.
 */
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
// The Split range is limited while the IIR band is in use: its phase shift makes deeper cuts comb.
constexpr double iirSplitRangeLimitDb = 9.0;
} // namespace

// The chunk buffers must hold exactly one control period and as many channels as the engine,
// because every chunk is cut at a period boundary.
static_assert (DeEsserEngine::controlPeriod == ChunkBuffers::maxLength && DeEsserEngine::maxChannels == ChunkBuffers::maxChannels);

DeEsserEngine::DeEsserEngine()
{
    routing.setFadeLength (crossfadeSamples);
}

bool DeEsserEngine::prepare (double newRate, int newMaxBlock, int newChannels, double newLookaheadMs)
{
    prepared = false;
    // A rate outside 44.1 to 192 kHz, no channels, more than maxChannels, or an empty block leaves
    // the engine unprepared, and process then does nothing.
    if (! (newRate >= 44100.0 && newRate <= 192000.0) || newChannels < 1 || newChannels > maxChannels || newMaxBlock < 1)
        return false;

    sampleRate = newRate;
    numChannels = newChannels;
    maxLookaheadSamples = roundHalfAway (0.005 * sampleRate);

    firLatencySamples = bands.prepare (sampleRate, numChannels);

    // The ring holds the longest lookahead plus a chunk plus the linear-phase filter's delay, so
    // a delayed read never reaches a sample of the chunk being written and the filter history can
    // always be refilled from it.
    const int ringLength = std::max (maxLookaheadSamples + 4, 1);
    // At 48 kHz ringLength is 244, so the capacity is the larger of 248 and 272 plus the filter's
    // delay, rounded up to a power of two.
    const int ringCapacity = nextPowerOfTwoAtLeast (std::max (ringLength + 4, maxLookaheadSamples + firLatencySamples + controlPeriod));
    for (auto& ring : dryRing)
        ring.prepare (ringCapacity);

    // The followers hold one entry per 8-sample step over the lookahead plus 50 ms, plus two. At
    // 48 kHz that is (240 + 2400 + 7) / 8 + 2 = 332.
    const int followerCapacity = (maxLookaheadSamples + roundHalfAway (0.05 * sampleRate) + 7) / 8 + 2;
    reduction.prepare (sampleRate, followerCapacity);

    crossfadeSamples = std::max (1, roundHalfAway (0.01 * sampleRate));
    routing.setFadeLength (crossfadeSamples);
    control.prepare (sampleRate);

    measurement.prepare (sampleRate, maxLookaheadSamples);
    readouts.prepare (sampleRate);

    // A NaN lookahead counts as none, and any other value is clamped to 0 to 5 ms. The latency is
    // that time in samples, so 2 ms at 48 kHz is 96.
    lookaheadMs = std::isnan (newLookaheadMs) ? 0.0 : std::clamp (newLookaheadMs, 0.0, 5.0);
    latencySamples = roundHalfAway (lookaheadMs * 0.001 * sampleRate);

    // Every filter follows the new rate now, even where its cut-off did not move.
    const auto& current = control.getCurrent();
    const BandEdges edges = computeBandEdges (current.frequency, current.bandTop, sampleRate);
    bands.design (edges, current.frequency, sampleRate, false, false, true);
    measurement.setBand (edges, sampleRate);

    prepared = true;
    reset();
    return true;
}

void DeEsserEngine::setParameters (const Parameters& p)
{
    control.setTarget (p);
}

const BandFilter& DeEsserEngine::getMeasurementFilter() const noexcept
{
    return measurement.getFilter();
}

void DeEsserEngine::reset()
{
    if (! prepared)
        return;

    sampleCounter = 0;
    firstUpdate = true;

    reduction.reset();

    for (auto& ring : dryRing)
        ring.clear();

    bands.reset();
    measurement.reset();

    measurementUpdateDue = false;
    readouts.reset();
}

void DeEsserEngine::process (float* const* channels, int channelsGiven, int numSamples, float* const* alignedDry)
{
    const ScopedFlushDenormals noDenormals;
    processWithDenormalsFlushed (channels, channelsGiven, numSamples, alignedDry);
}

void DeEsserEngine::processWithDenormalsFlushed (float* const* channels, int channelsGiven, int numSamples,
                                                 float* const* alignedDry)
{
    jassert (ScopedFlushDenormals::areOn());
    trace.numChunks = 0;
    if (! prepared || channels == nullptr || numSamples <= 0 || channelsGiven < 1)
        return;

    // Channels beyond the prepared count are ignored. A null pointer among the used channels skips
    // the whole call.
    const int n = std::min (channelsGiven, numChannels);
    for (int c = 0; c < n; ++c)
        if (channels[c] == nullptr || (alignedDry != nullptr && alignedDry[c] == nullptr))
            return;

    chunk.setNumChannels (n);

    int offset = 0;
    while (offset < numSamples)
    {
        // p is the position within the control period, so a call that starts mid-period first
        // finishes that period. With sampleCounter at 40 and 100 samples, the chunks are 24, 32,
        // 32 and 12.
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

    const bool changed = control.step (first, numChannels);

    // Settings are re-derived on the first update, while the crossfade runs, once more on the
    // update after it ends (steady is still false then), and whenever a parameter moved.
    if (first || ! steady || routing.isFading() || changed)
    {
        // A new band design must not reach the chunk that is still waiting to be averaged.
        measurement.settleHeld();
        deriveSettings (first);
    }

    steady = ! routing.isFading();

    reduction.flushDenormals();
    bands.flushDenormals();
    // The measurement's share of the update waits for the held chunk (finishMeasurementUpdate).
    measurementUpdateDue = true;

    const int stereo = control.getCurrent().stereo;
    readouts.update (reduction.takeActivity(), controlPeriod, reduction.getReductionDb (stereo),
                     reduction.getLevelDb (stereo == routing::stereoSide ? sideSet : mainSet));
}

void DeEsserEngine::finishMeasurementUpdate() noexcept
{
    measurement.flushDenormals();
    // The reading is worked out from these when it is asked for.
    readouts.setMeasuredPowers (measurement.getPowers());
    measurementUpdateDue = false;
}

void DeEsserEngine::deriveSettings (bool first)
{
    const auto& p = control.getCurrent();

    useLinearPhase = p.phase != temolan::phaseFast && latencySamples >= firLatencySamples;

    const bool firBit = useLinearPhase && p.mode == routing::modeSplit;
    const int code = routing::makeCode (p.listen, firBit, p.mode, p.stereo);
    routing.select (code, first);

    updateRunningSets();

    const BandEdges edges = computeBandEdges (p.frequency, p.bandTop, sampleRate);
    reduction.setBand (edges);
    measurement.setBand (edges, sampleRate);
    bands.design (edges, p.frequency, sampleRate, latencySamples >= firLatencySamples, first, false);

    // Split mode through the IIR band caps the range at 9 dB; linear phase or any other mode keeps
    // the full range.
    effectiveRangeDb = (p.mode == routing::modeSplit && ! useLinearPhase && p.range > iirSplitRangeLimitDb)
                           ? iirSplitRangeLimitDb
                           : (double) p.range;

    const int holdSamples = roundHalfAway ((double) p.hold * 0.001 * sampleRate);
    // The hold window is counted in 8-sample steps, rounded up, plus one. A 10 ms hold with 96
    // samples of latency at 48 kHz gives (480 + 96 + 7) / 8 + 1 = 73.
    const int windowSteps = (holdSamples + latencySamples + 7) / 8 + 1;
    reduction.setTimes ((double) p.attack, (double) p.release, sampleRate, windowSteps);
}

void DeEsserEngine::updateRunningSets()
{
    const auto sounding = routing.sounding();

    bands.setListenRunning (sounding.listenBand);

    // Gains per channel are used only for two linked channels with a link below 1. A full link
    // keeps the single linked gain.
    const bool perChannel = numChannels == 2 && sounding.linked && control.getCurrent().stereoLink < 1.0f;
    const bool side = numChannels == 2 && sounding.side;
    reduction.setRunning (perChannel, side);
}

} // namespace temolan
