#pragma once

#include "processor/PresetEntry.h"

#include <memory>

/** Reading helpers shared by the plug-in state and the user preset files. */
namespace temolan::presetxml
{
/** The number a whole attribute text holds (white space around it allowed); false when the
    text is empty or anything other than one decimal or exponent number. */
bool parseNumber (const juce::String& text, double& result);

/** The PARAM children of an element (tag without regard to case), in document order, that
    have a non-empty "id" and a finite numeric "value". */
ParameterValues readParameterValues (const juce::XmlElement& parent);

/** Parses XML text; nothing for text that is not XML or nests deeper than any state of
    this product could, which would otherwise run the recursive parser out of stack. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

/** The UTF-8 text of a state block framed by copyXmlToBinary, or nothing when the block is
    shorter than 9 bytes, lacks the magic or has a length field that is not above 0. */
bool unframeBinaryXml (const void* data, int sizeInBytes, juce::String& text);
} // namespace temolan::presetxml
