#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Single-producer, single-consumer queue of trivially copyable items. What does not fit is
// dropped: the audio thread never waits for a slow reader.
template <typename T>
class LockFreeFifo
{
public:
    explicit LockFreeFifo (int capacity) : fifo (capacity), storage ((size_t) capacity) {}

    void push (const T* items, int count)
    {
        if (items == nullptr || count <= 0)
            return;
        int start1, size1, start2, size2;
        fifo.prepareToWrite (count, start1, size1, start2, size2);
        if (size1 > 0)
            std::copy (items, items + size1, storage.begin() + start1);
        if (size2 > 0)
            std::copy (items + size1, items + size1 + size2, storage.begin() + start2);
        fifo.finishedWrite (size1 + size2);
    }

    int getNumReady() const { return fifo.getNumReady(); }

    int pop (T* destination, int maximum)
    {
        if (destination == nullptr || maximum <= 0)
            return 0;
        int start1, size1, start2, size2;
        fifo.prepareToRead (maximum, start1, size1, start2, size2);
        if (size1 > 0)
            std::copy (storage.begin() + start1, storage.begin() + start1 + size1, destination);
        if (size2 > 0)
            std::copy (storage.begin() + start2, storage.begin() + start2 + size2, destination + size1);
        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

private:
    juce::AbstractFifo fifo;
    std::vector<T> storage;
};
