#pragma once

#include "engine/BandFilter.h"
#include "engine/Double2.h"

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

    // A chunk's averaging is a chain of dependent steps from sample to sample, as is the detector's
    // loop of the next chunk, and the two share no data: the engine holds a chunk here and steps
    // it inside that loop, so the chains wait side by side. The steps are those of accumulate and
    // countReductionFree, in the same order, so the results do not change.

    /** Keeps the chunk's band and removed signal (n <= maxHeld) for the steps below. */
    void hold (const double* x, const double* removed, int n, bool unityGain) noexcept;

    /** Starts stepping the held chunk; returns its length (0 when nothing is held). */
    int beginHeld() noexcept;

    /** Steps the held chunk inside another loop. It works on its own copy of the filter and the
        averages, which the compiler keeps in registers, and hands them back when it goes. */
    class HeldSteps
    {
    public:
        explicit HeldSteps (MeasuredReduction& owner) noexcept
            : m (owner), filter (owner.filter), powers (owner.heldPowers), keep (owner.heldKeep), take (owner.heldTake),
              quiet (owner.heldQuiet)
        {
        }

        ~HeldSteps()
        {
            m.filter = filter;
            m.heldPowers = powers;
        }

        HeldSteps (const HeldSteps&) = delete;
        HeldSteps& operator= (const HeldSteps&) = delete;

        /** One sample of the held chunk, in order from 0. */
        inline void step (int j) noexcept
        {
            const double x = m.heldX[j];
            if (quiet)
            {
                // The filtered removal would be exactly 0: each average takes the band alone.
                const Double2 band = Double2::broadcast (x);
                powers = keep * powers + take * (band * band);
            }
            else
            {
                const double y = filter.processSample (m.heldRemoved[j]);
                const Double2 band = Double2::fromLanes (x, x - y);
                powers = keep * powers + take * (band * band);
            }
        }

    private:
        MeasuredReduction& m;
        BandFilter filter;
        Double2 powers, keep, take;
        bool quiet;
    };

    /** The held chunk, for a loop that steps its filter in the lanes of a vector beside others: it
        steps filter and powers as HeldSteps::step does and leaves them here when it goes. */
    struct HeldChunk
    {
        BandFilter& filter;
        const double* x;
        const double* removed;
        bool quiet;
        Double2 keep, take;
        Double2& powers;
    };
    HeldChunk getHeldChunk() noexcept { return { filter, heldX, heldRemoved, heldQuiet, heldKeep, heldTake, heldPowers }; }

    /** Steps the held samples from `from` to the end, counts the chunk as countReductionFree does,
        and lets the chunk go. */
    void finishHeld (int from) noexcept;

    /** The whole held chunk at once, where nothing else runs beside it. */
    void settleHeld() noexcept
    {
        beginHeld();
        finishHeld (0);
    }

    struct Powers
    {
        double input = 0.0, output = 0.0;
    };
    Powers getPowers() const noexcept { return { inputPower, outputPower }; }

    /** The reading in dB of a pair of averages. */
    static float toDb (Powers powers) noexcept;

    static constexpr int maxHeld = 32;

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

    // the held chunk
    double heldX[maxHeld] {};
    double heldRemoved[maxHeld] {};
    int heldLength = 0;
    bool heldUnityGain = true;
    bool heldQuiet = false;
    Double2 heldPowers = Double2::broadcast (0.0);
    Double2 heldKeep = Double2::broadcast (1.0);
    Double2 heldTake = Double2::broadcast (0.0);
};
