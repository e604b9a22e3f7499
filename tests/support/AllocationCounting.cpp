/*
 * Replaces the global plain and array operator new and delete with malloc and free. Between
 * startCountingAllocations and stopCountingAllocations it counts every such allocation on any
 * thread, using a relaxed atomic flag and counter.
 */
#include "support/AllocationCounting.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> countingAllocations { false };
std::atomic<int> allocationCount { 0 };

// A zero-byte request still takes one byte, so each new returns a distinct non-null pointer. A
// failed malloc throws bad_alloc, as operator new must.
void* countedAllocation (std::size_t size)
{
    if (countingAllocations.load (std::memory_order_relaxed))
        allocationCount.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace temolan::test
{
void startCountingAllocations() noexcept
{
    // The count is zeroed before the flag goes up, so allocations left over from an earlier window
    // are not counted.
    allocationCount = 0;
    countingAllocations = true;
}

int stopCountingAllocations() noexcept
{
    countingAllocations = false;
    return allocationCount.load();
}
} // namespace temolan::test
