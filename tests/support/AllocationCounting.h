#pragma once

namespace temolan::test
{
/** Counts the heap allocations of every thread from start to stop. A program that calls these
    gets this file's global operator new and delete in place of the standard ones. */
void startCountingAllocations() noexcept;

/** Stops counting and returns the number of allocations since the start. */
int stopCountingAllocations() noexcept;
} // namespace temolan::test
