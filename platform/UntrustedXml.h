#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** The one reader for XML that comes from outside the program: host state, user preset files
    and the settings file. Backed by expat, which neither recurses nor reads past its input;
    JUCE's own parser hangs, over-reads or runs out of stack on crafted text. */
namespace temolan::untrustedxml
{
/** Deeper nesting is refused: XmlElement frees its children recursively. The state has three
    levels and a preset file two. */
constexpr int maximumNesting = 256;

/** Elements, text runs and attributes together, and attributes of one element. JUCE pools
    every tag and attribute name in one sorted global array and searches an element's
    attribute list on every insertion, so a document of millions of tiny nodes, or one element
    with many thousand attributes, would take minutes to build. The product's own files hold
    fewer than a hundred nodes and at most five attributes an element. */
constexpr int maximumNodes = 20000;
constexpr int maximumAttributes = 256;

/** The document element of the XML in these bytes (any encoding expat detects, UTF-8 without
    a declaration), or nothing when they are not one well-formed document within the limits
    above. A document type declaration is refused: the product never writes one, and its
    entities are the classic way to make a small file expand without bound. Reading stops at
    the first zero byte. */
std::unique_ptr<juce::XmlElement> parse (const void* bytes, size_t numBytes);

/** The same, for the whole content of a file, read in pieces. */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

/** The XML inside a block framed by JUCE's copyXmlToBinary ("VC2!", a 32-bit little-endian
    length, UTF-8 text): nothing when the block is shorter than 9 bytes, lacks the magic or has
    a length field that is not above 0 as a signed number. A length beyond the block is cut
    to the block. */
std::unique_ptr<juce::XmlElement> parseBinaryState (const void* data, size_t numBytes);
} // namespace temolan::untrustedxml
