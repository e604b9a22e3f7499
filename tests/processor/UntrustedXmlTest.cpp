/*
 * Checks the hardened XML reader in temolan::untrustedxml against well-formed, malformed and
 * oversized input and its size limits. It then feeds reproducer files through the processor's
 * state restore and the user preset folder scan. The parser tests call ux::parse and
 * ux::parseBinaryState directly on in-memory bytes. The reproducer tests build a
 * ProcessorInTempHome, so presets and state live under a temporary home folder. A last group
 * checks presetxml::parseNumber on decimal and non-decimal texts.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"

#include "platform/UntrustedXml.h"

namespace
{
using namespace temolan::test;
namespace ux = temolan::untrustedxml;

// Fixture files come from the folder given as TEMOLAN_UNTRUSTED_FIXTURES; a missing file shows up
// in the callers' asserted loadFileAsData or copyFileTo, not here.
juce::File reproducer (const char* name)
{
    return juce::File (TEMOLAN_UNTRUSTED_FIXTURES).getChildFile (name);
}

std::unique_ptr<juce::XmlElement> parseText (const std::string& text)
{
    // Passes the exact byte count, so a string holding an embedded zero byte reaches the parser
    // whole, as ZeroByteEndsTheText needs.
    return ux::parse (text.data(), text.size());
}

// Builds depth opening tags followed by as many closing tags, e.g. nested (2) gives
// "<a><a></a></a>", so only the nesting depth varies.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

//==============================================================================
TEST (UntrustedXml, BuildsTheTreeJuceWouldBuild)
{
    // One document mixing a declaration, a comment, entity and character references, a processing
    // instruction, CDATA and nested elements, so every construct the reader handles shows up in
    // one tree.
    const auto xml = parseText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n"
                                "<TEMOLAN preset=\"A &amp; B &#x42F;\" version=\"1\">\n  <PARAM id=\"x\" value=\"1\"/>"
                                "<?pi data?>text &lt;1&gt;<![CDATA[ <raw> ]]>\n  <COMPARE side=\"0\"><PARAM id=\"y\"/></COMPARE>\n"
                                "</TEMOLAN>\n");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TEMOLAN");
    // The &amp; and the hexadecimal character reference in the attribute are both replaced by the
    // characters they stand for.
    EXPECT_EQ (xml->getStringAttribute ("preset"), juce::String::fromUTF8 ("A & B \xd0\xaf"));
    EXPECT_EQ (xml->getAttributeName (0), "preset"); // attributes keep their order
    ASSERT_EQ (xml->getNumChildElements(), 3);       // blank text runs are dropped like JUCE does
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "x");
    // The run between the self-closing PARAM and COMPARE becomes a single text child: the
    // processing instruction is dropped, entities are resolved and the CDATA content is joined in
    // unchanged.
    EXPECT_TRUE (xml->getChildElement (1)->isTextElement());
    EXPECT_EQ (xml->getChildElement (1)->getText(), "text <1> <raw> \n  ");
    EXPECT_EQ (xml->getChildElement (2)->getTagName(), "COMPARE");
    EXPECT_EQ (xml->getChildElement (2)->getChildElement (0)->getTagName(), "PARAM");
}

TEST (UntrustedXml, RefusesWhatIsNotOneWellFormedDocument)
{
    // Each string fails for its own reason: empty or rootless input, input cut inside a reference
    // or a UTF-8 sequence, invalid encoding, mismatched tags, a second root, a repeated attribute,
    // an undeclared entity, a DOCTYPE with either an internal entity or an external identifier, or
    // an unknown declared encoding.
    const std::string bad[] = {
        "",
        "plain words",
        "<a>&#x",                               // a numeric entity cut at the end
        "<a b=\"\xe4",                           // UTF-8 cut inside a sequence
        "<a>\xff\xfe</a>",                       // not UTF-8
        "<a></b>",
        "<a/><b/>",                             // two roots
        "<a x=\"1\" x=\"2\"/>",                  // repeated attribute
        "<a>&undefined;</a>",
        "<!DOCTYPE a [<!ENTITY e \"e\">]><a>&e;</a>",
        "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>",
        "<?xml version=\"1.0\" encoding=\"made-up\"?><a/>",
    };

    for (const auto& text : bad)
        EXPECT_EQ (parseText (text), nullptr) << text;

    // A null pointer with a nonzero length must also give nullptr instead of being read.
    EXPECT_EQ (ux::parse (nullptr, 10), nullptr);
}

TEST (UntrustedXml, EntityExpansionIsRefusedBeforeItGrows)
{
    // Ten entity levels, each defined as ten references to the one below, so l9 would expand to
    // 10^9 copies of "lol", about 3 GB; the parse must fail without expanding.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string (i) + " \"" + [i] { std::string s; for (int k = 0; k < 10; ++k) s += "&l" + std::to_string (i - 1) + ";"; return s; }() + "\">";
    laughs += "]><l>&l9;</l>";

    EXPECT_EQ (parseText (laughs), nullptr);
}

TEST (UntrustedXml, NestingStopsAtItsLimitWithoutRecursion)
{
    // Exactly maximumNesting levels parse and one more is refused; 26000 levels must be refused as
    // well, without recursing level by level.
    EXPECT_NE (parseText (nested (ux::maximumNesting)), nullptr);
    EXPECT_EQ (parseText (nested (ux::maximumNesting + 1)), nullptr);
    EXPECT_EQ (parseText (nested (26000)), nullptr);

    // 200000 opening tags with no closer at all must be refused just the same.
    std::string unclosed;
    for (int i = 0; i < 200000; ++i)
        unclosed += "<a>";
    EXPECT_EQ (parseText (unclosed), nullptr);
}

TEST (UntrustedXml, NodeCountStopsAtItsLimit)
{
    const auto manyChildren = [] (int count, bool uniqueNames)
    {
        std::string text = "<r>";
        for (int i = 0; i < count; ++i)
            text += uniqueNames ? "<e" + std::to_string (i) + "/>" : "<e/>";
        return text + "</r>";
    };
    const auto manyAttributes = [] (int count)
    {
        std::string text = "<r";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"\"";
        return text + "/>";
    };

    // The root plus maximumNodes - 1 empty children parse and keep every child, and one more child
    // is refused; 100000 children with distinct names check the limit far past the boundary.
    const auto fits = parseText (manyChildren (ux::maximumNodes - 1, false));
    ASSERT_NE (fits, nullptr);
    EXPECT_EQ (fits->getNumChildElements(), ux::maximumNodes - 1);
    EXPECT_EQ (parseText (manyChildren (ux::maximumNodes, false)), nullptr);
    EXPECT_EQ (parseText (manyChildren (100000, true)), nullptr);
    // Attributes have their own limit: maximumAttributes on one element parse, one more or 50000
    // do not.
    EXPECT_NE (parseText (manyAttributes (ux::maximumAttributes)), nullptr);
    EXPECT_EQ (parseText (manyAttributes (ux::maximumAttributes + 1)), nullptr);
    EXPECT_EQ (parseText (manyAttributes (50000)), nullptr);
}

TEST (UntrustedXml, ZeroByteEndsTheText)
{
    // The explicit length 12 keeps the zero byte and "garbage" in the string; parsing stops at the
    // zero, leaving the complete "<a/>".
    const std::string withZero ("<a/>\0garbage", 12);
    EXPECT_NE (parseText (withZero), nullptr);
    // Here the zero follows "<a>", so what remains before it is an unclosed element and is
    // refused.
    const std::string cut ("<a>\0</a>", 8);
    EXPECT_EQ (parseText (cut), nullptr);
}

TEST (UntrustedXml, BinaryStateFramingIsCheckedBeforeParsing)
{
    const auto good = frame ("<TEMOLAN/>");
    EXPECT_NE (ux::parseBinaryState (good.getData(), good.getSize()), nullptr);
    // Passing only the first 8 bytes, which end where the length field ends, leaves no XML after
    // the header, and the block is refused.
    EXPECT_EQ (ux::parseBinaryState (good.getData(), 8), nullptr);
    EXPECT_EQ (ux::parseBinaryState (nullptr, 100), nullptr);

    // Each length is written little-endian into bytes 4 to 7, e.g. 0x80000000 as 00 00 00 80; zero
    // and both lengths with the top bit set are refused.
    for (juce::uint32 length : { 0u, 0x80000000u, 0xffffffffu })
    {
        auto block = good;
        auto* field = static_cast<juce::uint8*> (block.getData()) + 4;
        for (int i = 0; i < 4; ++i)
            field[i] = (juce::uint8) ((length >> (8 * i)) & 0xff);
        EXPECT_EQ (ux::parseBinaryState (block.getData(), block.getSize()), nullptr) << length;
    }

    // A length beyond the block is cut to the block; read through a copy that ends there.
    auto longer = good;
    // Byte 5 is the second byte of the length field, so 0x7f there makes the length at least
    // 0x7f00, far beyond the block.
    static_cast<juce::uint8*> (longer.getData())[5] = 0x7f;
    // The copy is one byte shorter than the frame, so the buffer passed in ends exactly at the
    // size given, and parsing still has to succeed.
    juce::HeapBlock<char> exact (longer.getSize() - 1);
    std::memcpy (exact.get(), longer.getData(), longer.getSize() - 1);
    EXPECT_NE (ux::parseBinaryState (exact.get(), longer.getSize() - 1), nullptr);
}

//==============================================================================
// The reproducers, through the paths a host and a user take.

TEST (UntrustedStateReproducers, HostStateIsRestoredOrIgnoredWithoutHanging)
{
    // threshold is moved off its default first, so a refused state shows up as -30 staying and the
    // preset name staying Init.
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    setParameter (processor, "threshold", -30.0f);

    for (const char* name : { "state-cut-entity.bin", "state-cut-utf8.bin" })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (reproducer (name).loadFileAsData (bytes)) << name;
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -30.0f) << name;
        EXPECT_EQ (processor.getPresetManager().getCurrentPresetName(), "Init") << name;
    }

    // Well-formed: a state of preset "A" that stores no parameter, so all go to their defaults.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (reproducer ("state-processing-instruction.bin").loadFileAsData (bytes));
    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_EQ (processor.getPresetManager().getCurrentPresetName(), "A");
    // The restored name A matches no preset entry, so the index is -1 while the name is still
    // reported.
    EXPECT_EQ (processor.getPresetManager().getCurrentIndex(), -1);
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), defaultRealValue (processor, "threshold"));
}

TEST (UntrustedStateReproducers, DeeplyNestedStateRestoresNothing)
{
    ProcessorInTempHome fixture;
    auto& processor = *fixture.processor;
    setParameter (processor, "threshold", -30.0f);

    // The frame wraps 26000 nested elements in a TEMOLAN root, past the nesting limit, so the
    // whole state is refused and nothing is applied.
    const auto block = frame ("<TEMOLAN preset=\"Deep\">" + juce::String (nested (26000)) + "</TEMOLAN>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (realValue (processor, "threshold"), -30.0f);
    EXPECT_EQ (processor.getPresetManager().getCurrentPresetName(), "Init");
}

TEST (UntrustedPresetReproducers, FolderScanSkipsBadFilesAndKeepsGoodOnes)
{
    // The files are written before recreate builds a fresh manager, so the scan made at
    // construction sees them.
    ProcessorInTempHome fixture (false);
    const auto folder = userPresetFolder();
    ASSERT_TRUE (folder.createDirectory());

    for (const char* name : { "preset-cut-entity.tmpreset", "preset-processing-instruction.tmpreset" })
        ASSERT_TRUE (reproducer (name).copyFileTo (folder.getChildFile (name)));
    writePresetFile ("Good.tmpreset", presetFileText ("Good", { { "threshold", "-20" } }));
    writePresetFile ("Deep.tmpreset", "<TEMOLAN preset=\"Deep\">" + juce::String (nested (26000)) + "</TEMOLAN>");

    fixture.recreate();
    auto& presets = fixture.presets();
    const auto list = presets.getPresets();

    juce::StringArray names;
    // User entries follow the factory ones, so names are read from index getNumFactoryPresets
    // onward.
    for (size_t i = (size_t) presets.getNumFactoryPresets(); i < list.size(); ++i)
        names.add (list[i].name);

    // The processing instruction is well-formed XML: that file is a preset named "A" with no values.
    EXPECT_EQ (names, (juce::StringArray { "Good", "A" }));
    // The entry named A comes last because the list follows file names, not stored names; it
    // carries no values.
    EXPECT_TRUE (list.back().values.empty());

    // The files stay where they were, untouched.
    EXPECT_EQ (folder.getChildFile ("preset-cut-entity.tmpreset").getSize(), reproducer ("preset-cut-entity.tmpreset").getSize());
}
} // namespace

#include "processor/PresetXml.h"

namespace
{
// parseNumber accepts only plain decimal text with optional surrounding spaces, one sign, a
// fraction and an exponent. It refuses hex, inf, nan, a doubled sign, trailing characters, and
// exponents far outside the double range in either direction.
TEST (PresetXmlNumbers, DecimalTextsOnlyAndNoOverflowOnLongExponents)
{
    struct Case { const char* text; bool number; double value; };
    const Case cases[] = {
        { "-12.5", true, -12.5 }, { "  3000 ", true, 3000.0 }, { "+4", true, 4.0 }, { ".5", true, 0.5 },
        { "1.", true, 1.0 }, { "2e3", true, 2000.0 }, { "-0", true, 0.0 },
        { "", false, 0 }, { " ", false, 0 }, { "-", false, 0 }, { ".", false, 0 }, { "+-1", false, 0 },
        { "++1", false, 0 }, { "1x", false, 0 }, { "inf", false, 0 }, { "nan", false, 0 }, { "0x10", false, 0 },
        { "1e3333333333", false, 0 }, { "-1e-3333333333", false, 0 }, { "1e400", false, 0 },
    };

    for (const auto& c : cases)
    {
        // value starts at 123, so a success that never wrote it would show; it is compared only
        // when the text should parse, and -0 compares equal to 0.0.
        double value = 123.0;
        EXPECT_EQ (temolan::presetxml::parseNumber (c.text, value), c.number) << c.text;
        if (c.number)
            EXPECT_EQ (value, c.value) << c.text;
    }
}
} // namespace
