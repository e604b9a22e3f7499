#include "engine/DelayRing.h"

#include <algorithm>

void DelayRing::prepare (int capacitySamples)
{
    capacity = capacitySamples;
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
    for (int i = 0; i < n; ++i)
    {
        data[(size_t) writePosition] = samples[i];
        writePosition = (writePosition + 1) & mask;
        if (writePosition == 0)
            fill = capacity;
        else
            fill = std::max (fill, writePosition);
    }
}

void DelayRing::read (int startPosition, int n, float* out) const noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = data[(size_t) ((startPosition + i) & mask)];
}
