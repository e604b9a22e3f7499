// A user preset file, read as the folder scan reads each file.

#include "FuzzHome.h"

#include "processor/PresetManager.h"

using namespace temolan;

// Before any input, a fresh temporary home and a message manager are set up, so the preset code
// touches no real settings file.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    temolan::fuzz::startFuzzHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto file = juce::File::createTempFile (".tmpreset");

    // One temporary file, made on the first input, is overwritten with each input; an input that
    // cannot be written is skipped.
    if (! file.replaceWithData (data, size))
        return 0;

    PresetEntry entry;
    entry.category = "User";

    // Only an accepted file is checked: its name within the length limit, and every value with an
    // id and a finite number.
    if (PresetManager::readPresetFile (file, entry))
    {
        temolan::fuzz::require (entry.name.length() <= PresetManager::maximumNameLength);
        for (const auto& [id, value] : entry.values)
            temolan::fuzz::require (id.isNotEmpty() && std::isfinite (value));
    }

    return 0;
}
