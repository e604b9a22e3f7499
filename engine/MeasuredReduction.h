#pragma once

#include "engine/BandFilter.h"

#include <cstdint>
#include <vector>

// Estimates how much the sibilance band actually lost: the band of the detector input, delayed
// to line up with the output, against that band minus the band of what was taken away, each as a
// 50 ms power average.
class MeasuredReduction
{
public:
    /** Allocates the ring for the longest lookahead; sets the averaging and the reduction-free limit. */
    void prepare (double sampleRate, int maxLookaheadSamples);

    void reset() noexcept;

    void setBand (const BandEdges& edges, double sampleRate) noexcept { filter.design (edges, sampleRate); }

    /** Appends the chunk's measurement band; returns the ring position the chunk was written at. */
    int append (const float* band, int n) noexcept;

    /** x[j] = the band latencySamples before chunkPosition + j. */
    void readDelayed (int chunkPosition, int latencySamples, int n, double* x) const noexcept;

    /** Advances both power averages by n samples of band x and removed signal r. */
    void accumulate (const double* x, const double* removed, int n) noexcept;

    /** Counts chunks without any reduction; after 0.25 s of them the reading is exactly 0. */
    void countReductionFree (bool unityGain, int n) noexcept;

    void flushDenormals() noexcept;

    /** The reading in dB: 0 when both averages agree, negative while the band is cut. */
    float computeDb() const noexcept;

    const BandFilter& getFilter() const noexcept { return filter; }

private:
    // band delay
    std::vector<float> ring;
    int mask = 0;
    int writePosition = 0;

    // averaging
    BandFilter filter;
    double inputPower = 0.0, outputPower = 0.0;
    double powerCoefficient = 0.0;
    int64_t reductionFreeSamples = 0;
    int64_t reductionFreeLimit = 0;
};
