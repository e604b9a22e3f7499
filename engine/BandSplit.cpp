/*
 * Designs the per-channel crossover low-passes, the listen filters and one linear-phase filter
 * from the band edges, and feeds the linear-phase filter from the delay rings chunk by chunk.
 * historyStale ties calls together: a skipped or partial call marks the histories stale, and the
 * next full call refills them from the rings before appending.
 */
#include "engine/BandSplit.h"

#include <algorithm>
#include <cmath>

namespace temolan
{
namespace
{
double crossoverFor (float frequency, double rate) noexcept
{
    // The crossover sits at 8/9 of the band frequency, held between 1500 Hz and 0.4 of the rate.
    // At 48 kHz, 3000 Hz gives about 2667 Hz, and 1200 Hz gives 1500 Hz.
    return std::min (0.4 * rate, std::max (1500.0, (double) frequency * 8.0 / 9.0));
}
} // namespace

int BandSplit::prepare (double sampleRate, int numChannels)
{
    fir.prepare (sampleRate, numChannels);
    return fir.getCentre();
}

void BandSplit::reset() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
    {
        crossoverLowPass[c].clear();
        listenFilters[c].clear();
    }
    listenRunning = false;
    fir.clearHistories();
    historyStale = false;
}

void BandSplit::flushDenormals() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
    {
        crossoverLowPass[c].flushDenormals();
        if (listenRunning)
            listenFilters[c].flushDenormals();
    }
}

void BandSplit::design (const BandEdges& edges, float frequency, double sampleRate, bool firUsable, bool first, bool allFilters)
{
    if (listenRunning || allFilters)
        for (auto& filter : listenFilters)
            filter.design (edges, sampleRate);

    // The design compares the rate as well, so a re-prepare at another rate redesigns even when
    // the crossover frequency stands still.
    crossoverHz = crossoverFor (frequency, sampleRate);
    for (auto& filter : crossoverLowPass)
        filter.design (crossoverHz, sampleRate);

    if (firUsable)
    {
        const double designed = fir.getDesignedHz();
        // The linear-phase filter is redesigned on the first call, when it has no positive design
        // frequency, or when the crossover moved by more than 0.0001 octave.
        if (first || ! (designed > 0.0)
            || (crossoverHz != designed && std::abs (std::log2 (crossoverHz / designed)) > 0.0001))
            fir.design (crossoverHz);
    }
}

void BandSplit::setListenRunning (bool shouldRun) noexcept
{
    // A listen band that starts again begins from cleared state, not from the samples it held when
    // it stopped.
    if (shouldRun && ! listenRunning)
        for (auto& filter : listenFilters)
            filter.clear();
    listenRunning = shouldRun;
}

void BandSplit::runLinearPhase (ChunkBuffers& chunk, const DelayRing* rings, int inputPosition, int n, bool needed,
                                bool ringsHoldHistory, int numPrepared)
{
    const int nc = chunk.getNumChannels();
    if (! needed && ringsHoldHistory)
    {
        historyStale = true;
        return;
    }

    for (int c = 0; c < nc; ++c)
    {
        if (historyStale)
            fir.refillHistory (c, rings[c], inputPosition);
        fir.appendInput (c, rings[c], inputPosition, n);
    }
    if (needed && ! chunk.isUnityGain())
    {
        if (nc == 2)
            fir.convolvePair (n, chunk.firBand (0), chunk.firBand (1));
        else
            fir.convolve (0, n, chunk.firBand (0));
    }
    for (int c = 0; c < nc; ++c)
        fir.advance (c, n);
    // A channel left out of this call did not follow: refill every history from the ring next time.
    historyStale = nc < numPrepared;
}
} // namespace temolan
