#include "processor/PresetXml.h"

#include <cmath>
#include <cstring>

namespace temolan::presetxml
{
namespace
{
// The state has three levels and a preset file two; anything far deeper is not ours.
constexpr int maximumNesting = 256;

constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!"

bool nestsTooDeep (const juce::String& text)
{
    int depth = 0;
    auto p = text.getCharPointer();

    for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
    {
        if (c != '<')
        {
            if (c == '/' && *p == '>')
                --depth;
            continue;
        }

        const auto next = *p;
        if (next == '/')
            --depth;
        else if (next != '?' && next != '!')
            if (++depth > maximumNesting)
                return true;
    }

    return false;
}
} // namespace

bool parseNumber (const juce::String& text, double& result)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto start = p;

    if (p.isEmpty())
        return false;

    const double value = juce::CharacterFunctions::readDoubleValue (p);

    // A sign or a dot alone reads as 0 without being a number.
    bool hasDigit = false;
    for (auto q = start; q != p; ++q)
        hasDigit = hasDigit || juce::CharacterFunctions::isDigit (*q);

    if (! hasDigit || ! p.findEndOfWhitespace().isEmpty())
        return false;

    result = value;
    return true;
}

ParameterValues readParameterValues (const juce::XmlElement& parent)
{
    ParameterValues values;

    for (auto* child : parent.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("PARAM"))
            continue;

        const auto id = child->getStringAttribute ("id");
        double value = 0.0;

        if (id.isNotEmpty() && child->hasAttribute ("value")
            && parseNumber (child->getStringAttribute ("value"), value)
            && std::isfinite ((float) value))
            values.emplace_back (id, (float) value);
    }

    return values;
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (text.isEmpty() || nestsTooDeep (text))
        return {};

    return juce::parseXML (text);
}

bool unframeBinaryXml (const void* data, int sizeInBytes, juce::String& text)
{
    if (data == nullptr || sizeInBytes < 9)
        return false;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return false;

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return false;

    const auto textBytes = (size_t) juce::jmin (sizeInBytes - 8, length);

    // Trailing zeros stop the UTF-8 decoder inside our copy: a sequence cut at the end of the
    // host's bytes would otherwise be read past them.
    juce::HeapBlock<char> copy (textBytes + 4, true);
    std::memcpy (copy.get(), bytes + 8, textBytes);

    text = juce::String::fromUTF8 (copy.get(), (int) textBytes);
    return true;
}
} // namespace temolan::presetxml
