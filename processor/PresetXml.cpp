#include "processor/PresetXml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace temolan::presetxml
{
bool parseNumber (const juce::String& text, double& result)
{
    // JUCE's own number reader overflows a signed int on a long exponent ("1e3333333333"):
    // from_chars reads the same decimal texts without that and reports what it cannot hold.
    const auto utf8 = text.trim().toStdString();
    const char* first = utf8.data();
    const char* const last = utf8.data() + utf8.size();

    // from_chars takes no plus sign; one before a digit or a dot is still a number.
    if (last - first > 1 && *first == '+' && (first[1] == '.' || (first[1] >= '0' && first[1] <= '9')))
        ++first;

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value);

    if (error != std::errc() || end != last)
        return false;

    // A sign or a dot alone is not a number; from_chars refuses those, but "inf" and "nan"
    // carry no digit either and are treated like them.
    if (std::none_of (first, last, [] (char c) { return c >= '0' && c <= '9'; }))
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

} // namespace temolan::presetxml
