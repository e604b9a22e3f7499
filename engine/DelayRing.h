#pragma once

#include <cstddef>
#include <vector>

namespace temolan
{
// A power-of-two ring of float samples that delays one channel of the dry signal. Positions
// passed to it wrap by the mask, so a position before 0 reads the ring's end.
class DelayRing
{
public:
    /** Allocates capacity samples (a power of two), zeroed. */
    void prepare (int capacitySamples);

    /** Zeroes the part written since the last clear and rewinds. */
    void clear() noexcept;

    /** Appends n samples (at most the capacity). */
    void write (const float* samples, int n) noexcept;
    void read (int startPosition, int n, float* out) const noexcept;
    float at (int position) const noexcept { return data[(size_t) (position & mask)]; }

    int getWritePosition() const noexcept { return writePosition; }
    int getCapacity() const noexcept { return capacity; }

private:
    std::vector<float> data;
    int capacity = 0;
    int mask = 0;
    int writePosition = 0;
    int fill = 0;
};
} // namespace temolan
