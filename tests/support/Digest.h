#pragma once

#include <cstddef>
#include <cstdint>

namespace temolan::test
{
/** FNV-1a over the bytes of everything added: one number that pins every bit of a run. */
class Digest
{
public:
    void add (const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
        {
            value ^= bytes[i];
            value *= 0x100000001b3ull;
        }
    }

    template <typename T>
    void add (T x) noexcept { add (&x, sizeof (x)); }

    uint64_t value = 0xcbf29ce484222325ull;
};
} // namespace temolan::test
