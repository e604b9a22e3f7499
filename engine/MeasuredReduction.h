#pragma once

#include "engine/BandFilter.h"
#include "engine/Lanes.h"

#include <cstdint>
#include <vector>

namespace temolan
{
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

    /** Counts chunks without any reduction; after 0.25 s of them the reading is exactly 0. */
    void countReductionFree (bool unityGain, int n) noexcept;

    // A chunk's averaging is a chain of dependent steps from sample to sample, as is the detector's
    // loop of the next chunk, and the two share no data: the engine holds a chunk here and steps
    // it inside that loop, so the chains wait side by side.

    /** One step of both averages: lane 0 takes the band x of the input, lane 1 the band of the
        output, x less the band y of what was removed. */
    static Double2 averageStep (Double2 powers, Double2 keep, Double2 take, double x, double y) noexcept
    {
        const Double2 band = Double2::of (x, x - y);
        return keep * powers + take * (band * band);
    }

    /** Where the next chunk's band and removed signal are written; hold then keeps them where they
        are, with no copy. A chunk still held is stepped to its end first. */
    struct HoldSpace
    {
        double* x;
        double* removed;
    };
    HoldSpace prepareHold() noexcept
    {
        if (heldLength != 0)
            settleHeld();
        return { heldX, heldRemoved };
    }

    /** Keeps the first n samples (n <= maxHeld) written to the hold space for the steps below. */
    void hold (int n, bool unityGain) noexcept;

    /** Starts stepping the held chunk; returns its length (0 when nothing is held). */
    int beginHeld() noexcept;

    /** Steps the held chunk inside another loop. It works on its own copy of the filter and the
        averages, which the compiler keeps in registers, and hands them back when it goes. */
    class HeldSteps
    {
    public:
        explicit HeldSteps (MeasuredReduction& owner) noexcept
            : m (owner), filter (owner.filter), powers (owner.heldPowers), keep (owner.keepFactor()),
              take (owner.takeFactor()), quiet (owner.heldQuiet)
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
            // While quiet the filtered removal would be exactly 0: each average takes the band alone.
            const double y = quiet ? 0.0 : filter.processSample (m.heldRemoved[j]);
            powers = averageStep (powers, keep, take, m.heldX[j], y);
        }

    private:
        MeasuredReduction& m;
        BandFilter filter;
        Double2 powers, keep, take;
        bool quiet;
    };

    /** The held chunk, for a loop that steps its filter in the lanes of a vector beside others: it
        steps filter and powers as HeldSteps::step does (averageStep) and leaves them here when it goes. */
    struct HeldChunk
    {
        BandFilter& filter;
        const double* x;
        const double* removed;
        bool quiet;
        Double2 keep, take;
        Double2& powers;
    };
    HeldChunk getHeldChunk() noexcept { return { filter, heldX, heldRemoved, heldQuiet, keepFactor(), takeFactor(), heldPowers }; }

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

    /** A pair of averages reduced to what the reading needs, in 64 bits, so that one atomic store
        hands it to another thread whole; the logarithms are left to whoever reads it. When input
        is NaN, output already holds the reading in dB. */
    struct Reading
    {
        float output, input; // left plain, so that the pair copies as the bits it is
    };
    // By reference: a pair passed in two registers is put on the stack and read back as one
    // vector, a read that has to wait for both writes to land.
    static Reading pack (const Powers& powers) noexcept;
    static float unpackDb (Reading reading) noexcept;

    /** The reading in dB of a pair of averages. */
    static float toDb (Powers powers) noexcept { return unpackDb (pack (powers)); }

    static constexpr int maxHeld = 32;

    void flushDenormals() noexcept;

    const BandFilter& getFilter() const noexcept { return filter; }

private:
    // What an average keeps of itself and takes of each new sample.
    Double2 keepFactor() const noexcept { return Double2::broadcast (1.0 - powerCoefficient); }
    Double2 takeFactor() const noexcept { return Double2::broadcast (powerCoefficient); }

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
};
} // namespace temolan
