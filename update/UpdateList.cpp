#include "update/UpdateList.h"

#include "update/UpdateSettings.h"

#include <algorithm>
#include <limits>

namespace bmc::update
{
namespace
{
constexpr int maxNotesLength = 1200;
constexpr int maxDateLength = 32;

bool isPrefixLine (const juce::String& prefix)
{
    return prefix.length() == 10 && prefix.getLastCharacter() == '\n'
        && prefix.dropLastCharacters (1).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// JUCE's JSON reader gathers a number's digits in a 64-bit integer (and an exponent in an int)
// without a check: a run of more digits than those hold overflows. No field of the list needs
// more than 18, so a list holding a longer run outside its strings is refused before parsing.
bool hasOverlongNumber (const juce::String& text)
{
    constexpr int maxDigits = 18;
    bool inString = false, escaped = false;
    int digits = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '"')
            inString = true;

        digits = (c >= '0' && c <= '9') ? digits + 1 : 0;

        if (digits > maxDigits)
            return true;
    }

    return false;
}

// Splits at every point, keeping empty pieces ("1..2" has three parts, "" has one).
juce::StringArray splitVersion (const juce::String& version)
{
    juce::StringArray parts;
    int start = 0;
    for (;;)
    {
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
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return value;
}

// A field read as text: numbers become their decimal text; anything that is not a text or
// a number (a missing key, an object, a list) reads as empty.
juce::String readText (const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();
    return {};
}
} // namespace

std::optional<juce::MemoryBlock> decodeBase64Url (const juce::String& text)
{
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
    if (keyText.containsChar (','))
        modulus.parseString (keyText.fromFirstOccurrenceOf (",", false, false), 16);
    return modulus;
}

juce::BigInteger encodeDigest (const juce::String& message, int modulusBytes)
{
    constexpr int digestBytes = 32;
    if (modulusBytes < digestBytes + 3)
        return {};

    const auto* utf8 = message.toRawUTF8();
    const juce::SHA256 digest (utf8, message.getNumBytesAsUTF8());
    const auto digestData = digest.getRawData();

    // Big-endian block: 01, FF padding, 00, digest; stored least significant byte first.
    const auto blockSize = (size_t) modulusBytes - 1;
    juce::MemoryBlock block (blockSize, false);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    std::fill (bytes, bytes + blockSize, (juce::uint8) 0xff);

    const auto zeroIndex = blockSize - 1 - (size_t) digestBytes;    // big-endian index of the 00 byte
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
    if (! decoded || decoded->getSize() < 1 || decoded->getSize() > 1024)
        return false;

    const auto modulus = parseModulus (keyText);
    const int highestBit = modulus.getHighestBit();
    if (highestBit < 0 || highestBit + 8 < 512)
        return false;
    const int modulusBytes = (highestBit + 8) / 8;

    juce::BigInteger value;
    value.loadFromMemoryBlock (*decoded);
    if (value.isZero() || value.compareAbsolute (modulus) >= 0)
        return false;

    juce::BigInteger exponent;
    exponent.parseString (keyText.upToFirstOccurrenceOf (",", false, false), 16);
    if (exponent.isZero())
        return false;

    const juce::RSAKey key (keyText);
    if (! key.applyToValue (value))
        return false;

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
    if (! isPrefixLine (prefix) || ! verifyListSignature (prefix, listText, signatureText.trim(), keyText))
        return std::nullopt;

    if (hasOverlongNumber (listText))
        return std::nullopt;

    const auto root = juce::JSON::parse (listText);
    if (! root.isObject() || (int) root.getProperty ("format", {}) != 1)
        return std::nullopt;

    const auto setup = root.getProperty ("setup", {});
    if (! setup.isObject())
        return std::nullopt;

    const auto notes = root.getProperty ("notes", {});
    auto note = [&notes] (const char* language)
    {
        return notes.isObject() ? readText (notes.getProperty (language, {})).substring (0, maxNotesLength)
                                : juce::String();
    };

    UpdateInfo info;
    info.version = readText (root.getProperty ("version", {}));
    info.date = readText (root.getProperty ("date", {})).substring (0, maxDateLength);
    info.file = readText (setup.getProperty ("file", {}));
    info.sha256 = readText (setup.getProperty ("sha256", {})).toLowerCase();
    info.size = (juce::int64) setup.getProperty ("size", {});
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
    return isValidVersion (offered) && compareVersions (offered, current) > 0;
}

OfferDecision offerDecision (const juce::String& offered, const juce::String& current,
                             const juce::String& skipped, bool userAsked)
{
    if (! isNewerVersion (offered, current))
        return OfferDecision::noUpdate;
    if (userAsked)
        return OfferDecision::offer;
    if (skipped.isEmpty() || ! isValidVersion (skipped) || compareVersions (skipped, offered) != 0)
        return OfferDecision::offer;
    return OfferDecision::skipped;
}

juce::String notesFor (const UpdateInfo& info, const juce::String& languageCode)
{
    if (languageCode == "ru" && info.notesRu.isNotEmpty())
        return info.notesRu;
    if (languageCode == "es" && info.notesEs.isNotEmpty())
        return info.notesEs;
    return info.notesEn;
}
} // namespace bmc::update
