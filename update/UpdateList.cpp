/*
 * Verifies and reads the signed update list and ranks versions for the offer decision.
 * parseSignedList checks the prefix line and the RSA signature over the prefix plus the list text
 * before any JSON is read. parseListJson then runs a SAX pass (NumberCheck) that rejects
 * out-of-range numbers before building the document. Fields are read by readInteger and readText,
 * which follow JUCE var conversions, and the resulting UpdateInfo is kept only after its version,
 * file name, digest and size checks. compareVersions, isNewerVersion and offerDecision compare
 * versions part by part.
 */
#include "update/UpdateList.h"

#include "update/UpdateSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace bmc::update
{
namespace
{
constexpr int maxNotesLength = 1200;
constexpr int maxDateLength = 32;

bool isPrefixLine (const juce::String& prefix)
{
    // Exactly nine ASCII letters followed by a newline, for example "ABCDEFGHI\n".
    return prefix.length() == 10 && prefix.getLastCharacter() == '\n'
        && prefix.dropLastCharacters (1).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

using Json = nlohmann::json;

// Checks every number of a list as the parser reads it. The parser keeps integers that fit 64
// bits as integers and turns longer ones into floating point; a list may hold neither such an
// integer nor a number that leaves the range of a double (infinite, or a non-zero value that
// reads as zero). No field of the list comes anywhere near these limits.
class NumberCheck : public nlohmann::json_sax<Json>
{
public:
    bool null() override { return true; }
    bool boolean (bool) override { return true; }
    bool number_integer (number_integer_t) override { return true; }
    bool number_unsigned (number_unsigned_t value) override
    {
        // Rejecting values above the signed maximum here is what lets readInteger read every
        // integer as int64_t.
        return value <= (number_unsigned_t) std::numeric_limits<std::int64_t>::max();
    }
    bool number_float (number_float_t value, const string_t& literal) override
    {
        if (! std::isfinite (value))
            return false;
        // A float literal without a point or exponent is an integer too long for 64 bits that the
        // parser turned into floating point, for example twenty nines.
        const bool integerLiteral = literal.find_first_of (".eE") == string_t::npos;
        const auto mantissa = literal.substr (0, literal.find_first_of ("eE"));
        // "1e-400" reads as 0.0 while its mantissa "1" has a non-zero digit, so it is rejected.
        // "0.0e5" passes.
        const bool underflow = value == 0.0 && mantissa.find_first_of ("123456789") != string_t::npos;
        return ! integerLiteral && ! underflow;
    }
    bool string (string_t&) override { return true; }
    bool binary (binary_t&) override { return true; }
    bool start_object (std::size_t) override { return true; }
    bool key (string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array (std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Any syntax error stops the pass and fails the parse.
    bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// The list's JSON document, or nothing when it is not one or holds a number out of range.
std::optional<Json> parseListJson (const juce::String& text)
{
    const std::string utf8 = text.toStdString();
    NumberCheck check;

    // Strict parsing without comments. The document is built only after this pass, with exceptions
    // off, so bad input gives a discarded value instead of a throw.
    if (! Json::sax_parse (utf8, &check, Json::input_format_t::json, true, false))
        return std::nullopt;

    auto document = Json::parse (utf8, nullptr, false);
    if (document.is_discarded())
        return std::nullopt;
    return document;
}

const Json* member (const Json* object, const char* name)
{
    // A null or non-object parent gives nullptr, so lookups can be chained through a missing
    // "setup" or "notes" without separate tests.
    if (object == nullptr || ! object->is_object())
        return nullptr;
    const auto found = object->find (name);
    return found == object->end() ? nullptr : &*found;
}

// A field read as an integer the way JUCE's var converts: numbers truncated, texts by their
// leading digits after white space and a sign, true as 1, anything else as 0. Nothing when
// the number does not fit 64 bits.
std::optional<std::int64_t> readInteger (const Json* value)
{
    // A missing field reads as 0, not as nothing. A missing format therefore fails the format test
    // and a missing size fails the range test.
    if (value == nullptr)
        return 0;
    if (value->is_number_integer())
        return value->get<std::int64_t>(); // unsigned ones above the signed range never get here
    if (value->is_number_float())
    {
        const double d = value->get<double>();
        constexpr double limit = 9223372036854775808.0; // 2^63
        // The negated comparison also rejects NaN. 2^63 itself is excluded because it does not
        // fit.
        if (! (d >= -limit && d < limit))
            return std::nullopt;
        return (std::int64_t) d;
    }
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (! value->is_string())
        return 0;

    const auto& text = value->get_ref<const std::string&>();
    auto p = text.data();
    const auto end = p + text.size();
    while (p != end && juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    // from_chars takes no '+', so one is skipped here. "+-5" reads as 0, while "-5" parses as -5
    // and " 42x" as 42.
    if (p != end && *p == '+')
        if (++p != end && *p == '-')
            return 0;

    std::int64_t result = 0;
    const auto [stop, error] = std::from_chars (p, end, result);
    if (error == std::errc::result_out_of_range)
        return std::nullopt;
    // Text with no leading digits, such as "abc", reads as 0.
    return stop == p ? 0 : result;
}

// A field read as text: numbers become their decimal text as JUCE writes them; anything that
// is not a text or a number (a missing key, an object, a list) reads as empty.
juce::String readText (const Json* value)
{
    if (value == nullptr)
        return {};
    if (value->is_string())
        return juce::String::fromUTF8 (value->get_ref<const std::string&>().c_str());
    if (value->is_number_integer())
        return juce::String (value->get<std::int64_t>());
    // Floating values use var's own text form, so the result matches what a var-based reader would
    // show.
    if (value->is_number_float())
        return juce::var (value->get<double>()).toString();
    if (value->is_boolean())
        return value->get<bool>() ? "1" : "0";
    return {};
}

// Splits at every point, keeping empty pieces ("1..2" has three parts, "" has one).
juce::StringArray splitVersion (const juce::String& version)
{
    juce::StringArray parts;
    int start = 0;
    for (;;)
    {
        // For "1.2" the point is at 1, giving "1"; the search then restarts at 2 and the remainder
        // "2" is added.
        const int point = version.indexOfChar (start, '.');
        if (point < 0)
        {
            parts.add (version.substring (start));
            return parts;
        }
        parts.add (version.substring (start, point));
        start = point + 1;
    }
}

// The part's leading decimal digits as a number; saturates rather than wrapping.
juce::int64 leadingNumber (const juce::String& part)
{
    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    for (auto p = part.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < '0' || c > '9')
            break;
        const auto digit = (juce::int64) (c - '0');
        // value > (limit - digit) / 10 means value * 10 + digit would pass the maximum, so the
        // value sticks at the maximum. compareVersions can reach this with a current version that
        // was never validated.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<juce::MemoryBlock> decodeBase64Url (const juce::String& text)
{
    // Maps the URL-safe alphabet to the standard one and pads with '=' to a multiple of four, so
    // "abc" becomes "abc=".
    auto standard = text.replaceCharacter ('-', '+').replaceCharacter ('_', '/');
    while (standard.length() % 4 != 0)
        standard << "=";

    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, standard))
        return std::nullopt;
    return decoded.getMemoryBlock();
}

juce::BigInteger parseModulus (const juce::String& keyText)
{
    juce::BigInteger modulus;
    // The key text is "exponent,modulus" in hexadecimal. Without a comma the modulus stays zero.
    if (keyText.containsChar (','))
        modulus.parseString (keyText.fromFirstOccurrenceOf (",", false, false), 16);
    return modulus;
}

juce::BigInteger encodeDigest (const juce::String& message, int modulusBytes)
{
    constexpr int digestBytes = 32;
    // Room is needed for the 01 byte, the 00 byte and the 32 digest bytes in a block one byte
    // shorter than the modulus.
    if (modulusBytes < digestBytes + 3)
        return {};

    const auto* utf8 = message.toRawUTF8();
    const juce::SHA256 digest (utf8, message.getNumBytesAsUTF8());
    const auto digestData = digest.getRawData();

    // Big-endian block: 01, FF padding, 00, digest; stored least significant byte first.
    const auto blockSize = (size_t) modulusBytes - 1;
    // With modulusBytes 256, blockSize is 255 and zeroIndex is 222: byte 0 is 01, bytes 1 to 221
    // are FF, byte 222 is 00 and bytes 223 to 254 hold the digest.
    juce::MemoryBlock block (blockSize, false);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    std::fill (bytes, bytes + blockSize, (juce::uint8) 0xff);

    const auto zeroIndex = blockSize - 1 - (size_t) digestBytes;    // big-endian index of the 00 byte
    // loadFromMemoryBlock takes the first byte as least significant, hence the reversed index.
    auto setBigEndian = [&] (size_t index, juce::uint8 value) { bytes[blockSize - 1 - index] = value; };
    setBigEndian (0, 0x01);
    setBigEndian (zeroIndex, 0x00);
    for (size_t i = 0; i < (size_t) digestBytes; ++i)
        setBigEndian (zeroIndex + 1 + i, static_cast<const juce::uint8*> (digestData.getData())[i]);

    juce::BigInteger value;
    value.loadFromMemoryBlock (block);
    return value;
}

bool verifyListSignature (const juce::String& prefix, const juce::String& text,
                          const juce::String& signatureText, const juce::String& keyText)
{
    if (! keyText.containsChar (','))
        return false;

    const auto compact = signatureText.removeCharacters (" \t\r\n");
    const auto decoded = decodeBase64Url (compact);
    // The decoded signature must be 1 to 1024 bytes.
    if (! decoded || decoded->getSize() < 1 || decoded->getSize() > 1024)
        return false;

    const auto modulus = parseModulus (keyText);
    const int highestBit = modulus.getHighestBit();
    // The modulus needs a highest bit of at least 504. A 2048-bit modulus has highest bit 2047, so
    // modulusBytes is 2055 / 8 = 256.
    if (highestBit < 0 || highestBit + 8 < 512)
        return false;
    const int modulusBytes = (highestBit + 8) / 8;

    juce::BigInteger value;
    value.loadFromMemoryBlock (*decoded);
    // The signature value must lie strictly between zero and the modulus.
    if (value.isZero() || value.compareAbsolute (modulus) >= 0)
        return false;

    juce::BigInteger exponent;
    exponent.parseString (keyText.upToFirstOccurrenceOf (",", false, false), 16);
    if (exponent.isZero())
        return false;

    // The key is built from the same text, so applyToValue uses the exponent and modulus checked
    // above.
    const juce::RSAKey key (keyText);
    if (! key.applyToValue (value))
        return false;

    // The signed message is the prefix followed by the text, so a signature made under another
    // prefix does not verify.
    return value == encodeDigest (prefix + text, modulusBytes);
}

std::optional<UpdateInfo> parseUpdateList (const juce::String& listText, const juce::String& signatureText,
                                           const juce::String& keyText)
{
    return parseSignedList (settings::signaturePrefix(), listText, signatureText, keyText);
}

std::optional<UpdateInfo> parseSignedList (const juce::String& prefix, const juce::String& listText,
                                           const juce::String& signatureText, const juce::String& keyText)
{
    // The signature text is trimmed first, and the check comes before any JSON parsing, so text
    // that fails it never reaches the parser.
    if (! isPrefixLine (prefix) || ! verifyListSignature (prefix, listText, signatureText.trim(), keyText))
        return std::nullopt;

    const auto root = parseListJson (listText);
    if (! root || ! root->is_object())
        return std::nullopt;

    const auto format = readInteger (member (&*root, "format"));
    const auto* setup = member (&*root, "setup");
    // format follows readInteger's conversion, so 1, "1", 1.9 and true all pass, while a missing
    // format reads as 0 and fails.
    if (format != 1 || setup == nullptr || ! setup->is_object())
        return std::nullopt;

    const auto size = readInteger (member (setup, "size"));
    // Only a value outside 64 bits stops here. The range 1 to maxInstallerSize is checked below.
    if (! size)
        return std::nullopt;

    const auto* notes = member (&*root, "notes");
    // Each language's notes are cut to 1200 characters, and a missing notes object gives empty
    // text.
    auto note = [notes] (const char* language) { return readText (member (notes, language)).substring (0, maxNotesLength); };

    UpdateInfo info;
    info.version = readText (member (&*root, "version"));
    info.date = readText (member (&*root, "date")).substring (0, maxDateLength);
    info.file = readText (member (setup, "file"));
    // Lower-casing before the check lets upper-case hexadecimal in the list pass.
    info.sha256 = readText (member (setup, "sha256")).toLowerCase();
    info.size = *size;
    info.notesEn = note ("en");
    info.notesRu = note ("ru");
    info.notesEs = note ("es");

    if (! isValidVersion (info.version)
        || ! isSafeInstallerName (info.file)
        || info.sha256.length() != 64 || ! info.sha256.containsOnly ("0123456789abcdef")
        || info.size < 1 || info.size > maxInstallerSize)
        return std::nullopt;

    return info;
}

bool isSafeInstallerName (const juce::String& name)
{
    // The name must end in lower-case ".exe", be at most 100 characters, not start with a point,
    // and contain no ".." and only the listed characters, so no path separator can appear.
    return name.endsWith (".exe")
        && name.length() <= 100
        && ! name.startsWithChar ('.')
        && ! name.contains ("..")
        && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-");
}

bool isValidVersion (const juce::String& version)
{
    if (version.isEmpty() || version.length() > 27 || ! version.containsOnly ("0123456789."))
        return false;

    const auto parts = splitVersion (version);
    if (parts.size() > 4)
        return false;

    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 6)
            return false;
    return true;
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto partsA = splitVersion (a);
    const auto partsB = splitVersion (b);
    // Missing parts count as 0, so "1.2" equals "1.2.0".
    const int count = juce::jmax (partsA.size(), partsB.size());

    for (int i = 0; i < count; ++i)
    {
        const auto x = i < partsA.size() ? leadingNumber (partsA[i]) : 0;
        const auto y = i < partsB.size() ? leadingNumber (partsB[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isNewerVersion (const juce::String& offered, const juce::String& current)
{
    // Only the offered version is validated. The current version is compared as given, by the
    // leading digits of each part.
    return isValidVersion (offered) && compareVersions (offered, current) > 0;
}

OfferDecision offerDecision (const juce::String& offered, const juce::String& current,
                             const juce::String& skipped, bool userAsked)
{
    if (! isNewerVersion (offered, current))
        return OfferDecision::noUpdate;
    // A user request overrides any skip.
    if (userAsked)
        return OfferDecision::offer;
    // A skip holds only for a version numerically equal to the offered one, so any newer release
    // is offered again. An empty or invalid skipped value never suppresses an offer.
    if (skipped.isEmpty() || ! isValidVersion (skipped) || compareVersions (skipped, offered) != 0)
        return OfferDecision::offer;
    return OfferDecision::skipped;
}

juce::String notesFor (const UpdateInfo& info, const juce::String& languageCode)
{
    // An empty translation falls back to the English notes.
    if (languageCode == "ru" && info.notesRu.isNotEmpty())
        return info.notesRu;
    if (languageCode == "es" && info.notesEs.isNotEmpty())
        return info.notesEs;
    return info.notesEn;
}
} // namespace bmc::update
