#pragma once

#include "processor/PresetEntry.h"

/** Reading helpers shared by the plug-in state and the user preset files. */
namespace temolan::presetxml
{
/** The number a whole attribute text holds (white space around it allowed); false when the
    text is empty or anything other than one decimal or exponent number. */
bool parseNumber (const juce::String& text, double& result);

/** The PARAM children of an element (tag without regard to case), in document order, that
    have a non-empty "id" and a finite numeric "value". */
ParameterValues readParameterValues (const juce::XmlElement& parent);
} // namespace temolan::presetxml
