// The update list as the check reads it: body bytes to text, then either a signature check of
// the text against a fuzzed signature, or the list rules of a text signed here with a test key.

#include "update/UpdateFetch.h"
#include "update/UpdateList.h"
#include "update/TestSigning.h"

// Making the test key takes seconds: once, before the first input.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    bmc::update::test::listKey();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace bmc::update;

    if (size == 0)
        return 0;

    // Signing with the private key is slow: only inputs that start with 1 take that path.
    const bool signHere = data[0] == 1;
    const auto body = juce::MemoryBlock (data + 1, size - 1);
    const auto text = exactUtf8Text (body);

    if (! text)
        return 0;

    if (signHere)
    {
        const auto& key = test::listKey();
        const auto signature = test::signText (key, test::testPrefix, *text);
        if (const auto info = parseSignedList (test::testPrefix, *text, signature, key.publicText))
        {
            if (! isValidVersion (info->version) || ! isSafeInstallerName (info->file)
                || info->sha256.length() != 64 || info->size < 1 || info->size > maxInstallerSize)
                __builtin_trap();
        }
        return 0;
    }

    // Text up to the first blank line is the list, the rest its signature.
    const auto split = text->indexOf ("\n\n");
    const auto list = split < 0 ? *text : text->substring (0, split);
    const auto signature = split < 0 ? juce::String() : text->substring (split + 2);
    verifyListSignature (test::testPrefix, list, signature, test::listKey().publicText);
    decodeBase64Url (signature);
    compareVersions (list, signature);
    return 0;
}
