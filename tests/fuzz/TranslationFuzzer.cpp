// A translation table in the format of the embedded tables.

#include "ui/toolkit/Translation.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto map = temolan::parseTranslations (reinterpret_cast<const char*> (data), size);

    for (const auto& [key, translation] : map)
        if (key.isEmpty() || translation.isEmpty())
            __builtin_trap();

    return 0;
}
