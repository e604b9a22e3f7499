/*
 * Parses XML from untrusted bytes, a file or a binary state block into a juce::XmlElement tree
 * through expat. Reader owns one expat parser and a TreeBuilder bound to it: feed passes the bytes
 * in pieces up to the first zero byte, and finish ends the parse and hands over the root.
 * TreeBuilder keeps a stack of open elements and counts every element, attribute and non-blank
 * text node against maximumNodes, with limits on nesting and attributes per element. Any limit hit
 * or any DOCTYPE stops the parser, and the result is then empty.
 */
#include "platform/UntrustedXml.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace temolan::untrustedxml
{
namespace
{
// parseBinaryState compares this with the first four bytes read little-endian.
constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!"

// expat takes its input length as an int.
constexpr size_t largestPiece = 1 << 20;

/** Builds the element tree from expat's events. Children wait in a vector until their parent
    closes and are then prepended in reverse: XmlElement's own append walks the whole list. */
class TreeBuilder
{
public:
    explicit TreeBuilder (XML_Parser p) : parser (p)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        // Together with startDoctype failing, no DTD and therefore no entity declaration is ever
        // acted on.
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    // A root built before a later failure is still refused.
    std::unique_ptr<juce::XmlElement> takeRoot() { return failed ? nullptr : std::move (root); }

    bool hasFailed() const noexcept { return failed; }

private:
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        std::string text;
    };

    static TreeBuilder& self (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void fail()
    {
        failed = true;
        // A non-resumable stop makes the running XML_Parse call return an error, which
        // Reader::feed turns into ok = false.
        XML_StopParser (parser, XML_FALSE);
    }

    bool countNode()
    {
        // The count runs over the whole document, not per element.
        if (++nodes <= maximumNodes)
            return true;
        fail();
        return false;
    }

    // JUCE's parser drops text that is only white space, and so do we.
    void flushText (Open& open)
    {
        const auto& text = open.text;
        const bool blank = std::all_of (text.begin(), text.end(), [] (char c)
                                        { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });

        // Text over the node limit is dropped, and countNode has already stopped the parser.
        if (! blank && countNode())
            open.children.push_back (std::unique_ptr<juce::XmlElement> (
                juce::XmlElement::createTextElement (juce::String::fromUTF8 (text.data(), (int) text.size()))));

        open.text.clear();
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& b = self (userData);

        if (b.failed)
            return;

        // The stack size is the number of open ancestors, so the check comes before the new
        // element is pushed.
        if ((int) b.stack.size() >= maximumNesting || ! b.countNode())
        {
            b.fail();
            return;
        }

        if (! b.stack.empty())
            b.flushText (b.stack.back());

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        int numAttributes = 0;

        // expat passes attributes as name, value pairs ending in a null pointer.
        for (auto** a = attributes; a[0] != nullptr && a[1] != nullptr; a += 2)
        {
            if (++numAttributes > maximumAttributes)
            {
                b.fail();
                return;
            }
            // Each attribute counts as a node as well as against the per-element limit.
            if (! b.countNode())
                return;
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]));
        }

        // The element stays detached until its end tag, when endElement attaches its children and
        // hands it to its parent.
        b.stack.push_back ({ std::move (element), {}, {} });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& b = self (userData);

        if (b.failed || b.stack.empty())
            return;

        auto& open = b.stack.back();
        b.flushText (open);

        // Children A, B, C are prepended as C, then B, then A, leaving A, B, C in document order.
        for (auto child = open.children.rbegin(); child != open.children.rend(); ++child)
            open.element->prependChildElement (child->release());

        auto element = std::move (open.element);
        b.stack.pop_back();

        if (b.stack.empty())
            b.root = std::move (element);
        else
            b.stack.back().children.push_back (std::move (element));
    }

    static void XMLCALL characterData (void* userData, const XML_Char* text, int length)
    {
        auto& b = self (userData);

        // Text may arrive over several callbacks, so it accumulates until the next child or end
        // tag flushes it.
        if (! b.failed && ! b.stack.empty() && length > 0)
            b.stack.back().text.append (text, (size_t) length);
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        self (userData).fail();
    }

    XML_Parser parser;
    std::vector<Open> stack;
    std::unique_ptr<juce::XmlElement> root;
    int nodes = 0;
    bool failed = false;
};

/** One expat parser and its builder; feed the document in pieces, then finish. */
class Reader
{
public:
    Reader() : parser (XML_ParserCreate (nullptr))
    {
        if (parser != nullptr)
            builder = std::make_unique<TreeBuilder> (parser);
    }

    ~Reader()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    /** False once the document is known to be bad or a zero byte ended it. */
    bool feed (const char* bytes, size_t numBytes)
    {
        if (! usable())
            return false;

        // A zero byte ends the document: nothing after it is parsed, and later feeds are refused.
        const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, numBytes));
        const auto length = zero != nullptr ? (size_t) (zero - bytes) : numBytes;

        for (size_t done = 0; done < length;)
        {
            const auto piece = std::min (length - done, largestPiece);

            if (XML_Parse (parser, bytes + done, (int) piece, XML_FALSE) != XML_STATUS_OK)
            {
                ok = false;
                return false;
            }

            done += piece;
        }

        ended = zero != nullptr;
        return ! ended;
    }

    std::unique_ptr<juce::XmlElement> finish()
    {
        // The final call with isFinal reports unclosed elements or a missing root.
        if (parser == nullptr || ! ok || XML_Parse (parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK)
            return {};

        return builder->takeRoot();
    }

private:
    bool usable() const noexcept { return parser != nullptr && ok && ! ended; }

    XML_Parser parser;
    std::unique_ptr<TreeBuilder> builder;
    bool ok = true;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE (Reader)
};
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* bytes, size_t numBytes)
{
    if (bytes == nullptr || numBytes == 0)
        return {};

    Reader reader;
    reader.feed (static_cast<const char*> (bytes), numBytes);
    return reader.finish();
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    Reader reader;
    juce::HeapBlock<char> buffer (65536);

    for (;;)
    {
        // Reading stops at the end of the file or once feed refuses; finish then decides the
        // result.
        const auto got = in.read (buffer.get(), 65536);

        if (got < 0)
            return {};
        if (got == 0)
            break;
        if (! reader.feed (buffer.get(), (size_t) got))
            break;
    }

    return reader.finish();
}

std::unique_ptr<juce::XmlElement> parseBinaryState (const void* data, size_t numBytes)
{
    // At least one byte must follow the eight-byte header.
    if (data == nullptr || numBytes < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return {};

    // Read as a signed value, a stated length above 0x7FFFFFFF turns negative and is refused.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    // The stated length is clipped to what is present: with 100 bytes and length 500 only 92 bytes
    // are parsed; with length 50, bytes after the first 50 are ignored.
    return parse (bytes + 8, std::min (numBytes - 8, (size_t) length));
}
} // namespace temolan::untrustedxml
