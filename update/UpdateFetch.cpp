#include "update/UpdateFetch.h"

#include "update/UpdateList.h"

#include <cstring>
#include <string>

namespace bmc::update
{
namespace
{
constexpr int listConnectionTimeoutMs = 10000;

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF, and
// no NUL, which would end the text early.
bool isExactUtf8 (const juce::uint8* bytes, size_t size)
{
    size_t i = 0;
    while (i < size)
    {
        const auto b = bytes[i];
        if (b == 0)
            return false;
        if (b < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        juce::uint32 codePoint = 0, minimum = 0;
        if ((b & 0xe0) == 0xc0)      { extra = 1; codePoint = b & 0x1fu; minimum = 0x80; }
        else if ((b & 0xf0) == 0xe0) { extra = 2; codePoint = b & 0x0fu; minimum = 0x800; }
        else if ((b & 0xf8) == 0xf0) { extra = 3; codePoint = b & 0x07u; minimum = 0x10000; }
        else return false;

        if (i + (size_t) extra >= size)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto c = bytes[i + (size_t) k];
            if ((c & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (c & 0x3fu);
        }
        if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += (size_t) extra + 1;
    }
    return true;
}
} // namespace

std::optional<juce::MemoryBlock> fetchBytes (const juce::String& url, int maxBytes)
{
    if (url.isEmpty() || maxBytes <= 0)
        return std::nullopt;

    int status = 0;
    auto stream = juce::URL (url).createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs (listConnectionTimeoutMs)
            .withStatusCode (&status));
    if (stream == nullptr || status != 200)
        return std::nullopt;

    juce::MemoryBlock body;
    juce::MemoryOutputStream output (body, false);
    output.writeFromInputStream (*stream, maxBytes);
    output.flush();
    return body;
}

std::optional<juce::String> exactUtf8Text (const juce::MemoryBlock& bytes)
{
    // An empty block has no data pointer, and memcmp may not be given a null one even for
    // zero bytes.
    if (bytes.isEmpty())
        return juce::String();

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    if (! isExactUtf8 (data, bytes.getSize()))
        return std::nullopt;

    auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    if (text.getNumBytesAsUTF8() != bytes.getSize()
        || std::memcmp (text.toRawUTF8(), bytes.getData(), bytes.getSize()) != 0)
        return std::nullopt;
    return text;
}

juce::String fetchText (const juce::String& url, int maxBytes)
{
    if (const auto body = fetchBytes (url, maxBytes))
        if (const auto text = exactUtf8Text (*body))
            return *text;
    return {};
}

std::pair<juce::String, juce::String> fetchUpdateList (const juce::String& listUrl)
{
    const auto body = fetchBytes (listUrl, maxListBytes);
    if (! body || body->getSize() == 0)
        return {};

    const auto text = exactUtf8Text (*body);
    if (! text)
    {
        // Read, but not as text that could be verified byte for byte: keep its plain ASCII
        // so it still counts as a list that was read, and give it no signature.
        std::string nearest;
        const auto* bytes = static_cast<const juce::uint8*> (body->getData());
        for (size_t i = 0; i < body->getSize(); ++i)
            nearest += (bytes[i] > 0 && bytes[i] < 0x80) ? std::string (1, (char) bytes[i]) : std::string ("\xef\xbf\xbd");
        return { juce::String::fromUTF8 (nearest.data(), (int) nearest.size()), {} };
    }

    return { *text, fetchText (listUrl + ".sig", maxSignatureBytes) };
}
} // namespace bmc::update
