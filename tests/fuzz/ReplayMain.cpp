// A main for the fuzz targets where libFuzzer is not there (GCC builds): feeds each file named,
// or each file of each folder named, to LLVMFuzzerTestOneInput once, in name order, so that the
// kept corpus runs under that compiler's sanitizers. No mutation, no coverage.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" __attribute__ ((weak)) int LLVMFuzzerInitialize (int* argc, char*** argv);

int main (int argc, char** argv)
{
    namespace fs = std::filesystem;

    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize (&argc, &argv);

    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const fs::path named (argv[i]);
        if (fs::is_directory (named))
        {
            for (const auto& entry : fs::directory_iterator (named))
                if (entry.is_regular_file())
                    inputs.push_back (entry.path());
        }
        else
        {
            inputs.push_back (named);
        }
    }
    std::sort (inputs.begin(), inputs.end());

    for (const auto& path : inputs)
    {
        std::ifstream in (path, std::ios::binary);
        if (! in)
        {
            std::fprintf (stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        std::fprintf (stderr, "Running: %s (%zu bytes)\n", path.c_str(), bytes.size());
        // A copy of exactly the input's size, so that a read past its end is seen.
        std::vector<uint8_t> data (bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput (data.empty() ? nullptr : data.data(), data.size());
    }

    std::fprintf (stderr, "Replayed %zu inputs\n", inputs.size());
    return 0;
}
