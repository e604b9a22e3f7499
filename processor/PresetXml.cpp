#include "processor/PresetXml.h"

#include <cmath>

namespace temolan::presetxml
{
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

} // namespace temolan::presetxml
