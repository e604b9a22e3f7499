#pragma once

#include "engine/BandFilter.h"
#include "engine/ChunkBuffers.h"
#include "engine/DelayRing.h"
#include "engine/LinearPhaseSplit.h"
#include "engine/TptFilter.h"

namespace temolan
{
// The bands that the routings cut from and listen to: the crossover's high band (dry minus its
// low-pass), the linear-phase band from the delayed input, and the listen band. The crossover
// sits at 8/9 of the band's lower edge, at least 1.5 kHz and at most 0.4 x the rate.
class BandSplit
{
public:
    /** Allocates the linear-phase filter; returns its delay in samples. */
    int prepare (double sampleRate, int numChannels);

    void reset() noexcept;
    void flushDenormals() noexcept;

    /** Designs the crossover and the listen band (while it runs, or always when allFilters is
        set) for these edges and this band frequency, and the linear-phase filter when it is used
        (firUsable) and its crossover moved. first designs the linear-phase filter in any case. */
    void design (const BandEdges& edges, float frequency, double sampleRate, bool firUsable, bool first, bool allFilters);

    /** Starts the listen band from silence or stops it. */
    void setListenRunning (bool shouldRun) noexcept;
    bool isListenRunning() const noexcept { return listenRunning; }

    /** Feeds the linear-phase filter the chunk's input from the delay rings (inputPosition: the
        ring position of its first sample) and, when needed, writes the chunk's linear-phase band.
        A filter that is not needed skips the work as long as the rings can refill its history. */
    void runLinearPhase (ChunkBuffers& chunk, const DelayRing* rings, int inputPosition, int n, bool needed,
                         bool ringsHoldHistory, int numPrepared);

    TptFilter& crossover (int channel) noexcept                 { return crossoverLowPass[channel]; }
    const TptFilter& crossover (int channel) const noexcept     { return crossoverLowPass[channel]; }
    BandFilter& listenFilter (int channel) noexcept             { return listenFilters[channel]; }
    const BandFilter& listenFilter (int channel) const noexcept { return listenFilters[channel]; }
    const LinearPhaseSplit& getLinearPhaseSplit() const noexcept { return fir; }
    double getCrossoverHz() const noexcept { return crossoverHz; }

private:
    static constexpr int maxChannels = ChunkBuffers::maxChannels;

    TptFilter crossoverLowPass[maxChannels];
    LinearPhaseSplit fir;
    BandFilter listenFilters[maxChannels];
    double crossoverHz = 3000.0 * 8.0 / 9.0;
    bool listenRunning = false;
    bool historyStale = false; // the linear-phase histories missed input and refill from the rings
};
} // namespace temolan
