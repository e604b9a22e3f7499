/*
 * Keeps a ring of per-step reductions, returns the largest of the last windowLength pushes, and
 * smooths that maximum into reductionDb with one coefficient for rises and another for falls.
 * Windows up to longestScannedWindow steps rescan the newest fill values on each push. Longer ones
 * keep order, ring positions whose values fall strictly from head to back, so the head always
 * holds the maximum. prepare must come before push.
 */
#include "engine/ReductionFollower.h"

#include <algorithm>
#include <cmath>

namespace temolan
{
void ReductionFollower::prepare (int capacitySteps)
{
    capacity = std::max (2, capacitySteps);
    values.assign ((size_t) capacity, 0.0f);
    order.assign ((size_t) capacity, 0);
    // The window stays at least one below the ring size, so every age taken modulo capacity that
    // the window keeps stays distinct.
    windowLength = std::clamp (windowLength, 1, capacity - 1);
    writePosition = fill = head = size = 0;
    useDeque = windowLength > longestScannedWindow;
    lastMaximum = 0.0f;
    reductionDb = 0.0;
}

void ReductionFollower::setTimes (double attackMs, double releaseMs, double sampleRate) noexcept
{
    if (attackMs == cachedAttackMs && releaseMs == cachedReleaseMs && sampleRate == cachedRate)
        return;

    cachedAttackMs = attackMs;
    cachedReleaseMs = releaseMs;
    cachedRate = sampleRate;
    // Each coefficient applies per 8-sample step: an attack of 0.5 ms at 48 kHz spans 24 samples,
    // so 1 - exp(-8/24) ≈ 0.283 of the gap closes each step.
    attackCoefficient = 1.0 - std::exp (-8.0 / (attackMs * 0.001 * sampleRate));
    releaseCoefficient = 1.0 - std::exp (-8.0 / (releaseMs * 0.001 * sampleRate));
}

void ReductionFollower::appendToDeque (int position, float value) noexcept
{
    // An entry not above the new value can never again be the maximum while the new one is in the
    // window. Dropping it keeps values falling from head to back, and on a tie the newer,
    // longer-lived entry stays.
    while (size > 0 && ! (values[(size_t) order[(size_t) wrap (head + size - 1)]] > value))
        --size;
    order[(size_t) wrap (head + size)] = position;
    ++size;
}

void ReductionFollower::setWindow (int steps) noexcept
{
    if (steps <= 0)
    {
        windowLength = 1;
        useDeque = false;
        return;
    }

    windowLength = std::min (steps, capacity - 1);
    if (windowLength <= longestScannedWindow)
    {
        useDeque = false;
        return;
    }
    if (useDeque)
        return;

    // Rebuild from the values already stored, oldest first.
    head = 0;
    size = 0;
    for (int age = fill; age >= 1; --age)
    {
        int position = writePosition - age;
        if (position < 0)
            position += capacity;
        appendToDeque (position, values[(size_t) position]);
    }
    lastMaximum = size > 0 ? values[(size_t) order[(size_t) head]] : 0.0f;
    useDeque = true;
}

float ReductionFollower::push (float reduction) noexcept
{
    float result;
    if (useDeque)
    {
        // Ages are measured before the write: with a window of 100, the entry written 100 pushes
        // ago has age 100 and leaves, so 99 remain plus the new value.
        while (size > 0 && ageOf (order[(size_t) head]) >= windowLength)
        {
            head = wrap (head + 1);
            --size;
        }
        values[(size_t) writePosition] = reduction;
        appendToDeque (writePosition, reduction);
        writePosition = wrap (writePosition + 1);
        fill = std::min (fill + 1, windowLength);
        result = values[(size_t) order[(size_t) head]];
    }
    else
    {
        values[(size_t) writePosition] = reduction;
        writePosition = wrap (writePosition + 1);
        fill = std::min (fill + 1, windowLength);
        result = reduction;
        int position = writePosition;
        // The scan starts at the value just written and walks back over fill positions, wrapping
        // below zero to the ring's end.
        for (int i = 0; i < fill; ++i)
        {
            position = position == 0 ? capacity - 1 : position - 1;
            result = std::max (result, values[(size_t) position]);
        }
    }
    lastMaximum = result;
    return result;
}

double ReductionFollower::follow (float windowMaximum) noexcept
{
    const double w = (double) windowMaximum;
    reductionDb += (w - reductionDb) * (w > reductionDb ? attackCoefficient : releaseCoefficient);
    // Without this snap the gain would approach 1 forever and never give back the dry signal exactly.
    if (w == 0.0 && reductionDb < 0.001)
        reductionDb = 0.0;
    return reductionDb;
}

void ReductionFollower::clear() noexcept
{
    writePosition = fill = head = size = 0;
    lastMaximum = 0.0f;
    reductionDb = 0.0;
    // The stored values stay, but fill and size are zero, so neither path reads them.
    useDeque = windowLength > longestScannedWindow;
}
} // namespace temolan
