#pragma once

#include "engine/SampleCopy.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <type_traits>

namespace temolan
{
/** A fixed-capacity single-producer, single-consumer queue of trivially copyable items.

    The audio thread pushes, the message thread pops; neither side waits or allocates.
    As in juce::AbstractFifo, one slot always stays empty, so at most Capacity - 1 items
    wait. What does not fit is dropped: the audio thread never waits for a slow reader.
*/
template <typename T, int Capacity>
class LockFreeFifo
{
    static_assert (std::is_trivially_copyable<T>::value, "items are copied as plain values");
    static_assert (Capacity > 1, "one slot always stays empty");

public:
    LockFreeFifo() = default;

    static constexpr int capacity = Capacity;

    /** Producer side: stores the first min(count, free room) items and drops the rest. */
    void push (const T* source, int count) noexcept
    {
        // Nothing to store moves nothing: the same as a push into a full queue.
        if (source == nullptr || count <= 0)
            return;

        const int write = writePosition.load (std::memory_order_relaxed);
        const int read = readPosition.load (std::memory_order_acquire);
        const int room = (read > write ? read - write : Capacity - (write - read)) - 1;
        const int stored = std::min (count, room);
        if (stored <= 0)
            return;

        const int beforeEnd = std::min (stored, Capacity - write);
        // The audio thread's pushes are a chunk or a block of samples long.
        temolan::dsp::copyShort (items.data() + write, source, beforeEnd);
        temolan::dsp::copyShort (items.data(), source + beforeEnd, stored - beforeEnd);

        // The write position moves only after the items behind it are in place. A release store
        // is all the reader needs; the full barrier of an exchange would cost the audio thread
        // a locked instruction on every push.
        writePosition.store (wrap (write + stored), std::memory_order_release);
    }

    /** Consumer side: the number of items waiting. */
    int getNumReady() const noexcept
    {
        const int write = writePosition.load (std::memory_order_acquire);
        const int read = readPosition.load (std::memory_order_relaxed);
        return write >= read ? write - read : Capacity - (read - write);
    }

    /** Consumer side: copies up to maximum waiting items in the order pushed. */
    int pop (T* destination, int maximum) noexcept
    {
        if (destination == nullptr || maximum <= 0)
            return 0;

        const int read = readPosition.load (std::memory_order_relaxed);
        const int taken = std::min (maximum, getNumReady());
        if (taken <= 0)
            return 0;

        const int beforeEnd = std::min (taken, Capacity - read);
        std::copy (items.begin() + read, items.begin() + read + beforeEnd, destination);
        std::copy (items.begin(), items.begin() + (taken - beforeEnd), destination + beforeEnd);

        // The slots are handed back only after they have been copied out.
        readPosition.store (wrap (read + taken), std::memory_order_release);
        return taken;
    }

private:
    static int wrap (int position) noexcept { return position >= Capacity ? position - Capacity : position; }

    // Each position has one writer: the producer moves writePosition, the consumer readPosition.
    std::atomic<int> writePosition { 0 };
    std::atomic<int> readPosition { 0 };
    std::array<T, (size_t) Capacity> items {};

    JUCE_DECLARE_NON_COPYABLE (LockFreeFifo)
};
} // namespace temolan
