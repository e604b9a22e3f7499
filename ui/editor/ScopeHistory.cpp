/*
 * Keeps the newest samples in a fixed ring. push writes forward and wraps at size, and readLatest
 * walks back n slots from the write position, then copies forward, oldest first.
 */
#include "ui/editor/ScopeHistory.h"

#include <algorithm>

namespace temolan
{
void ScopeHistory::push (const float* samples, int count) noexcept
{
    if (samples == nullptr)
        return;

    for (int i = 0; i < count; ++i)
    {
        ring[writeIndex] = samples[i];
        writeIndex = (writeIndex + 1) % size;
    }
}

void ScopeHistory::readLatest (float* destination, int count) const noexcept
{
    if (destination == nullptr)
        return;

    const int n = std::min (count, size);
    // Adding size keeps the index non-negative: with writeIndex 10 and n 4096, (10 - 4096 + 4096)
    // % 4096 is 10.
    int readIndex = (writeIndex - n + size) % size;
    for (int i = 0; i < n; ++i)
    {
        destination[i] = ring[readIndex];
        readIndex = (readIndex + 1) % size;
    }
}
} // namespace temolan
