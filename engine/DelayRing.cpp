/*
 * Holds one channel's delayed samples: prepare allocates, write appends with wrap-around, read
 * copies any stretch back by masking its start, and clear zeroes only what was written.
 */
#include "engine/DelayRing.h"

#include "engine/SampleCopy.h"

#include <algorithm>
#include <cstring>

namespace temolan
{
void DelayRing::prepare (int capacitySamples)
{
    capacity = capacitySamples;
    // The mask gives the wrap only because the capacity is a power of two.
    mask = capacity - 1;
    data.assign ((size_t) capacity, 0.0f);
    writePosition = 0;
    fill = 0;
}

void DelayRing::clear() noexcept
{
    std::fill (data.begin(), data.begin() + fill, 0.0f);
    writePosition = 0;
    fill = 0;
}

void DelayRing::write (const float* samples, int n) noexcept
{
    // Example: capacity 256, writePosition 250, n 10 copies 6 samples to the end, 4 to the start,
    // leaving writePosition at 4.
    const int first = std::min (n, capacity - writePosition);
    temolan::dsp::copyShort (data.data() + writePosition, samples, first);
    if (n > first)
        temolan::dsp::copyShort (data.data(), samples + first, n - first);
    const int end = writePosition + n;
    if (end >= capacity)
    {
        fill = capacity;
        writePosition = end & mask;
    }
    else
    {
        fill = std::max (fill, end);
        writePosition = end;
    }
}

void DelayRing::read (int startPosition, int n, float* out) const noexcept
{
    // A negative start wraps too: -72 & 255 is 184.
    const int start = startPosition & mask;
    const int first = std::min (n, capacity - start);
    temolan::dsp::copyShort (out, data.data() + start, first);
    if (n > first)
        temolan::dsp::copyShort (out + first, data.data(), n - first);
}
} // namespace temolan
