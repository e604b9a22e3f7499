#pragma once

#include <vector>

namespace temolan
{
// Holds a detector set's reduction over a sliding window of 8-sample steps (lookahead and hold)
// and smooths the window maximum with attack and release. Short windows are scanned; long ones
// keep a monotonic deque so each push costs amortised constant time.
class ReductionFollower
{
public:
    static constexpr int longestScannedWindow = 64;

    /** Allocates the rings; the only call that allocates. */
    void prepare (int capacitySteps);

    /** Attack and release in ms; the exponentials run only when an input changed. */
    void setTimes (double attackMs, double releaseMs, double sampleRate) noexcept;

    /** Window length in steps, limited to 1..capacity - 1. Switching to the deque rebuilds it from
        the stored values, so no history is lost. */
    void setWindow (int steps) noexcept;

    /** Stores the step's reduction and returns the maximum over the window. */
    float push (float reduction) noexcept;

    /** Smooths towards the window maximum w and returns the smoothed reduction in dB. */
    double follow (float windowMaximum) noexcept;

    void clear() noexcept;

    double getReductionDb() const noexcept { return reductionDb; }
    int getCapacity() const noexcept { return capacity; }
    int getWindowLength() const noexcept { return windowLength; }
    bool usesDeque() const noexcept { return useDeque; }
    float getLastMaximum() const noexcept { return lastMaximum; }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    int wrap (int position) const noexcept { return position >= capacity ? position - capacity : position; }
    int ageOf (int position) const noexcept
    {
        const int age = writePosition - position;
        return age < 0 ? age + capacity : age;
    }
    void appendToDeque (int position, float value) noexcept;

    // rings
    std::vector<float> values;
    std::vector<int> order;
    int capacity = 0;

    // window
    int windowLength = 1;
    int writePosition = 0, fill = 0;
    int head = 0, size = 0;
    bool useDeque = false;
    float lastMaximum = 0.0f;

    // smoothing
    double reductionDb = 0.0;
    double attackCoefficient = 1.0, releaseCoefficient = 1.0;
    double cachedAttackMs = -1.0, cachedReleaseMs = -1.0, cachedRate = -1.0;
};
} // namespace temolan
