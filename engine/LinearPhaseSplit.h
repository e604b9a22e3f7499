#pragma once

#include <vector>

namespace temolan
{
class DelayRing;

// The linear-phase band split: a Kaiser-windowed FIR high-pass, complementary to a windowed-sinc
// low-pass, whose delay is its centre tap. Two tap banks let a redesign swap kernels whole.
class LinearPhaseSplit
{
public:
    static constexpr int maxChunk = 32;

    /** Sizes the filter for the rate (about 1 ms of taps, odd) and the channel count; allocates. */
    void prepare (double sampleRate, int numChannels);

    /** Designs the high-pass kernel for a crossover in Hz into the inactive bank, then swaps. */
    void design (double crossoverHz) noexcept;

    /** Zeroes the input histories. */
    void clearHistories() noexcept;

    /** Fills channel's history with the length - 1 samples of ring that precede position. */
    void refillHistory (int channel, const DelayRing& ring, int position) noexcept;

    /** Appends n samples of ring from position on as the chunk's input. */
    void appendInput (int channel, const DelayRing& ring, int position, int n) noexcept;

    /** Filters the n appended samples into band (single precision). */
    void convolve (int channel, int n, float* band) const noexcept;

    /** convolve for channels 0 and 1 at once (two channels prepared). */
    void convolvePair (int n, float* band0, float* band1) const noexcept;

    /** Keeps the newest length - 1 samples for the next chunk. */
    void advance (int channel, int n) noexcept;

    int getLength() const noexcept { return length; }
    int getCentre() const noexcept { return centre; }
    double getDesignedHz() const noexcept { return designedHz; }
    const float* getActiveTaps() const noexcept { return taps[activeBank].data(); }
    const double* getLowPassKernel() const noexcept { return work.data(); }

    /** The modified Bessel function of the first kind, order 0, by its power series. */
    static double besselI0 (double x) noexcept;

private:
    int length = 1;
    int centre = 0;
    int channels = 1;
    int activeBank = 0;
    double rate = 48000.0;
    double designedHz = -1.0;

    std::vector<double> window;
    std::vector<double> work;
    std::vector<float> taps[2];
    std::vector<float> history[2];
    int historyStart[2] {};
    static constexpr int historySlack = 8 * maxChunk;
};
} // namespace temolan
