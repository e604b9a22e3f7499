#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

// Copies and fills of a chunk's worth of samples (32 or fewer, nearly always) as moves in the loop
// itself: at these lengths the library call and its size dispatch cost more than the copy. The
// compiler turns a plain element loop back into that call, so whole 32-byte blocks move as such.
namespace temolan::dsp
{
template <typename T>
inline void copyShort (T* destination, const T* source, int n) noexcept
{
    static_assert (std::is_trivially_copyable_v<T>, "copied as bytes");
    if constexpr (32 % sizeof (T) != 0)
    {
        // Items that do not tile a block (records, not samples) go as one library copy.
        if (n > 0)
            std::memcpy (destination, source, sizeof (T) * (size_t) n);
    }
    else
    {
        constexpr int block = 32 / (int) sizeof (T);
        int i = 0;
        for (; i + block <= n; i += block)
            std::memcpy (destination + i, source + i, 32);
        for (; i < n; ++i)
            destination[i] = source[i];
    }
}

template <typename T>
inline void fillShort (T* destination, T value, int n) noexcept
{
    static_assert (32 % sizeof (T) == 0, "samples that tile a 32-byte block");
    constexpr int block = 32 / (int) sizeof (T);
    T pattern[(size_t) block];
    for (int k = 0; k < block; ++k)
        pattern[k] = value;
    int i = 0;
    for (; i + block <= n; i += block)
        std::memcpy (destination + i, pattern, 32);
    for (; i < n; ++i)
        destination[i] = value;
}
} // namespace temolan::dsp
