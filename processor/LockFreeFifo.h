#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <type_traits>

/** A fixed-capacity single-producer, single-consumer queue of trivially copyable items.

    The audio thread pushes, the message thread pops; neither side waits or allocates.
    As with juce::AbstractFifo, one slot always stays empty, so at most Capacity - 1 items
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

        int start1, size1, start2, size2;
        fifo.prepareToWrite (count, start1, size1, start2, size2);

        if (size1 > 0)
            std::copy (source, source + size1, items.begin() + start1);
        if (size2 > 0)
            std::copy (source + size1, source + size1 + size2, items.begin() + start2);

        // The write position moves only after the items behind it are in place.
        fifo.finishedWrite (size1 + size2);
    }

    /** Consumer side: the number of items waiting. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    /** Consumer side: copies up to maximum waiting items in the order pushed. */
    int pop (T* destination, int maximum) noexcept
    {
        if (destination == nullptr || maximum <= 0)
            return 0;

        int start1, size1, start2, size2;
        fifo.prepareToRead (maximum, start1, size1, start2, size2);

        if (size1 > 0)
            std::copy (items.begin() + start1, items.begin() + start1 + size1, destination);
        if (size2 > 0)
            std::copy (items.begin() + start2, items.begin() + start2 + size2, destination + size1);

        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

private:
    juce::AbstractFifo fifo { Capacity };
    std::array<T, (size_t) Capacity> items {};

    JUCE_DECLARE_NON_COPYABLE (LockFreeFifo)
};
