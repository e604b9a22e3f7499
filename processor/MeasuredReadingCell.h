#pragma once

#include "engine/MeasuredReduction.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>

namespace temolan
{
/** The measured reduction as the audio thread leaves it for the interface: the packed pair of
    averages in one atomic word, so that a reader never takes halves of two blocks, and the
    logarithms are the reader's work rather than the audio thread's. A reading in dB can be
    stored as well (tests, and anything that sets the value directly). */
class MeasuredReadingCell
{
public:
    void publish (MeasuredReduction::Reading reading) noexcept
    {
        uint64_t bits;
        std::memcpy (&bits, &reading, sizeof (bits));
        value.store (bits, std::memory_order_relaxed);
    }

    /** The reading in dB. */
    float load() const noexcept
    {
        const uint64_t bits = value.load (std::memory_order_relaxed);
        MeasuredReduction::Reading reading;
        std::memcpy (&reading, &bits, sizeof (reading));
        return MeasuredReduction::unpackDb (reading);
    }

    void store (float db) noexcept { publish ({ db, std::numeric_limits<float>::quiet_NaN() }); }

    MeasuredReadingCell& operator= (float db) noexcept
    {
        store (db);
        return *this;
    }

private:
    static_assert (sizeof (MeasuredReduction::Reading) == sizeof (uint64_t), "one atomic word");
    std::atomic<uint64_t> value { 0 }; // two zero averages: 0 dB
};
} // namespace temolan
