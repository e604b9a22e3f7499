/*
 * Tests the update list checks with gtest: signature verification over prefix plus text, the
 * digest block layout, modulus parsing and base64url decoding, then reading the signed JSON list's
 * fields, version rules, offer decisions, notes language fallback and the strict UTF-8 check on
 * fetched bytes. Every list case is signed on the spot with the test key, so a refusal comes from
 * the field rules rather than from the signature. Signing uses the fixed test prefix; one test
 * uses the build's own prefix from settings.
 */
#include <gtest/gtest.h>

#include "TestSigning.h"
#include "update/UpdateFetch.h"
#include "update/UpdateList.h"
#include "update/UpdateSettings.h"

namespace bmc::update::test
{
namespace
{
// A well-formed list that most tests alter by text replacement and sign again.
const juce::String goodList = juce::String::fromUTF8 (R"({
  "format": 1,
  "version": "1.2.0",
  "date": "2026-12-01",
  "setup": { "file": "TEMOLAN-Setup-1.2.0.exe", "size": 1234567,
             "sha256": "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff" },
  "notes": { "en": "Faster meters.", "ru": "Быстрее.", "es": "Más rápido." }
})");

bool verifies (const juce::String& text, const juce::String& signature, const TestKey& key = listKey())
{
    // The key defaults to the 512-bit list key, so a two-argument call checks against the key that
    // made the signature.
    return verifyListSignature (testPrefix, text, signature, key.publicText);
}

// A list text whose signature, in standard base64, holds both "+" and "/", so every
// spelling of the alphabet is exercised.
juce::String listWithMixedSignature()
{
    // Each round appends one more space, which changes the signed text and so the signature bytes;
    // it returns the first text whose standard base64 signature holds both '+' and '/'.
    for (int i = 0;; ++i)
    {
        const auto text = goodList + juce::String::repeatedString (" ", i);
        const auto bytes = signatureBytes (listKey(), testPrefix, text);
        const auto standard = juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
        if (standard.containsChar ('+') && standard.containsChar ('/'))
            return text;
    }
}
} // namespace

TEST (UpdateListSignature, SignedListVerifiesAndAnyChangeFails)
{
    const auto signature = signText (listKey(), testPrefix, goodList);
    EXPECT_TRUE (verifies (goodList, signature));

    auto changed = goodList.replace ("1.2.0", "1.3.0");
    EXPECT_FALSE (verifies (changed, signature));
    // Even a trailing line feed counts as a change, so the list text is verified exactly as given.
    EXPECT_FALSE (verifies (goodList + "\n", signature));
    EXPECT_FALSE (verifies (goodList.dropLastCharacters (1), signature));
    EXPECT_FALSE (verifyListSignature ("TESTPRFXB\n", goodList, signature, listKey().publicText));
    // The same signature checked with the short key fails both as the wrong key and as one below
    // the size rule.
    EXPECT_FALSE (verifyListSignature (testPrefix, goodList, signature, shortKey().publicText));
}

TEST (UpdateListSignature, EverySpellingOfTheSignatureVerifies)
{
    const auto text = listWithMixedSignature();
    const auto bytes = signatureBytes (listKey(), testPrefix, text);
    const auto unpadded = base64Url (bytes, false);
    const auto padded = base64Url (bytes, true);
    const auto standard = juce::Base64::toBase64 (bytes.getData(), bytes.getSize());

    juce::String wrapped;
    // Cuts the padded text into 76-character lines, each ending in CRLF, as in MIME base64.
    for (int i = 0; i < padded.length(); i += 76)
        wrapped << padded.substring (i, i + 76) << "\r\n";
    juce::String scattered;
    // A space follows indexes 0, 5, 10 and so on, and a tab other multiples of 7 such as 7 and 14,
    // so blanks fall at uneven places.
    for (int i = 0; i < unpadded.length(); ++i)
        scattered << unpadded[i] << (i % 5 == 0 ? " " : i % 7 == 0 ? "\t" : "");

    // Url and standard alphabets, with or without padding, must verify, with blanks and line
    // breaks anywhere ignored.
    for (const auto& spelling : { unpadded, padded, standard, wrapped, scattered,
                                  "\r\n  " + padded + " \r\n", standard.trimCharactersAtEnd ("=") })
        EXPECT_TRUE (verifies (text, spelling)) << spelling;
}

TEST (UpdateListSignature, MalformedSignaturesAndKeysFail)
{
    const auto bytes = signatureBytes (listKey(), testPrefix, goodList);
    const auto signature = base64Url (bytes);
    const auto modulus = parseModulus (listKey().publicText);

    juce::MemoryBlock tooLong (1025, true);
    // Only the first byte is set, so the block is not all zeros.
    tooLong[0] = 1;
    juce::MemoryBlock zero (8, true);

    struct Case
    {
        const char* name;
        juce::String signature;
        juce::String key;
    };
    // Each case must be refused: empty or blank text, an oversized or out-of-range value (zero,
    // the modulus, above it), bad characters or padding, and keys that cannot be read or have a
    // zero exponent.
    const Case cases[] = {
        { "empty", "", listKey().publicText },
        { "only blanks", " \r\n\t", listKey().publicText },
        { "1025 bytes", base64Url (tooLong), listKey().publicText },
        { "zero", base64Url (zero), listKey().publicText },
        { "the modulus itself", base64Url (modulus.toMemoryBlock()), listKey().publicText },
        { "above the modulus", base64Url ((modulus + juce::BigInteger (5)).toMemoryBlock()), listKey().publicText },
        { "outside the alphabet", signature.replaceSection (3, 1, "*"), listKey().publicText },
        { "padding too early", "A===" + signature, listKey().publicText },
        { "key without comma", signature, listKey().publicText.removeCharacters (",") },
        { "empty key", signature, "" },
        { "zero exponent", signature, "0," + modulus.toString (16) },
        { "modulus below 2^504", signText (shortKey(), testPrefix, goodList), shortKey().publicText },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (verifyListSignature (testPrefix, goodList, c.signature, c.key)) << c.name;

    // The short key is a real key: its signature is refused only for its size.
    const auto shortModulus = parseModulus (shortKey().publicText);
    // A highest bit below 504 means the modulus is less than 2^504.
    EXPECT_LT (shortModulus.getHighestBit(), 504);
    // Sized as signatureBytes does, then signed and checked back: the round trip restores the
    // value, so the refusal above comes from size alone.
    auto value = encodeDigest (testPrefix + goodList, (shortModulus.getHighestBit() + 8) / 8);
    auto signed_ = value;
    shortKey().privateKey.applyToValue (signed_);
    shortKey().publicKey.applyToValue (signed_);
    EXPECT_EQ (signed_, value);
}

TEST (UpdateListSignature, DigestBlockLayout)
{
    const int modulusBytes = 64;
    const auto block = encodeDigest ("abc", modulusBytes).toMemoryBlock();
    // For 64 bytes the big-endian block is 0x01, 29 bytes of 0xff, 0x00 and the 32-byte SHA-256 of
    // the message, 63 bytes in all: a leading zero byte leaves no trace in the number.
    ASSERT_EQ ((int) block.getSize(), modulusBytes - 1);

    // toMemoryBlock is least significant first: read it backwards for the big-endian block.
    auto at = [&] (int bigEndianIndex) { return (juce::uint8) block[(size_t) (modulusBytes - 2 - bigEndianIndex)]; };
    EXPECT_EQ (at (0), 0x01);
    for (int i = 1; i <= modulusBytes - 35; ++i)
        EXPECT_EQ (at (i), 0xff) << i;
    EXPECT_EQ (at (modulusBytes - 34), 0x00);

    const juce::SHA256 digest ("abc", 3);
    const auto digestBytes = digest.getRawData();
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (at (modulusBytes - 33 + i), (juce::uint8) digestBytes[(size_t) i]) << i;

    // 34 bytes leave 33, fewer than the 34 that 0x01, 0x00 and the digest need even with no 0xff
    // filler, so the result is zero.
    EXPECT_TRUE (encodeDigest ("abc", 34).isZero());
}

TEST (UpdateListSignature, ModulusIsTheNumberAfterTheFirstComma)
{
    // Everything after the first comma is read as hexadecimal, with later commas passed over:
    // "3,1F,2" gives 0x1F2; no comma or empty text gives zero.
    EXPECT_EQ (parseModulus ("10001,ff"), juce::BigInteger (255));
    EXPECT_EQ (parseModulus ("3,1F,2"), juce::BigInteger (0x1f2));
    EXPECT_TRUE (parseModulus ("10001").isZero());
    EXPECT_TRUE (parseModulus ("").isZero());
}

TEST (UpdateListSignature, Base64UrlDecoding)
{
    struct Case
    {
        const char* text;
        std::vector<int> bytes;   // empty with ok false: no result
        bool ok;
    };
    // "-_8" and "+/8=" both give 0xfb 0xff, so either alphabet and optional padding decode alike;
    // a lone "A" holds six bits, not a byte; blanks are refused, so the tolerance for blanks seen
    // earlier lies outside this decoder.
    const Case cases[] = {
        { "", {}, true },
        { "AQ", { 1 }, true },
        { "AQ==", { 1 }, true },
        { "AQI", { 1, 2 }, true },
        { "AQID", { 1, 2, 3 }, true },
        { "-_8", { 0xfb, 0xff }, true },
        { "+/8=", { 0xfb, 0xff }, true },
        { "A", {}, false },
        { "=AAA", {}, false },
        { "A=AA", {}, false },
        { "AQ*D", {}, false },
        { "AQ\n", {}, false },
        { "AQ ID", {}, false },
    };

    for (const auto& c : cases)
    {
        const auto decoded = decodeBase64Url (c.text);
        ASSERT_EQ (decoded.has_value(), c.ok) << c.text;
        if (! c.ok)
            continue;
        ASSERT_EQ (decoded->getSize(), c.bytes.size()) << c.text;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ ((int) (juce::uint8) (*decoded)[i], c.bytes[i]) << c.text;
    }
}

TEST (UpdateListFields, GoodListIsReadWithItsCutsAndCases)
{
    // Uppercase hash digits, a 40-character date and 1300 copies of a non-ASCII character test the
    // cuts: the date is kept to 32 characters, notes to 1200 as length() counts them, and the hash
    // comes back in lowercase.
    auto text = goodList.replace ("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
                                  "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF")
                    .replace ("2026-12-01", juce::String::repeatedString ("d", 40))
                    .replace ("Faster meters.", juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 1300));

    const auto info = parseSignedList (testPrefix, text, signText (listKey(), testPrefix, text), listKey().publicText);
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->version, "1.2.0");
    EXPECT_EQ (info->date, juce::String::repeatedString ("d", 32));
    EXPECT_EQ (info->file, "TEMOLAN-Setup-1.2.0.exe");
    EXPECT_EQ (info->sha256, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    EXPECT_EQ (info->size, 1234567);
    EXPECT_EQ (info->notesEn.length(), 1200);
    EXPECT_EQ (info->notesRu, juce::String::fromUTF8 ("Быстрее."));
    EXPECT_EQ (info->notesEs, juce::String::fromUTF8 ("Más rápido."));
}

TEST (UpdateListFields, FieldRules)
{
    const juce::String sha (juce::String::repeatedString ("ab", 32));
    auto list = [&] (const juce::String& version, const juce::String& setup, const juce::String& extra = {})
    {
        // Builds a list with format 1 and the given version and setup texts spliced in unquoted,
        // so callers choose the JSON type.
        return "{\"format\":1,\"version\":" + version + ",\"setup\":" + setup + extra + "}";
    };
    auto setup = [&] (const juce::String& file, const juce::String& size, const juce::String& hash)
    {
        return "{\"file\":" + file + ",\"size\":" + size + ",\"sha256\":" + hash + "}";
    };
    const auto goodSetup = setup ("\"a.exe\"", "100", "\"" + sha + "\"");

    struct Case
    {
        const char* name;
        juce::String text;
        bool valid;
    };
    // Setup size must lie between 1 and 2^30 inclusive: 1073741825 and 4294967396 (2^32 + 100,
    // which would read as 100 if cut to 32 bits) are refused; a 20-digit number is refused even
    // under an unknown key, unless it sits inside a text.
    const Case cases[] = {
        { "minimal", list ("\"1.2\"", goodSetup), true },
        { "version as a number", list ("2", goodSetup), true },
        { "format 2", list ("\"1.2\"", goodSetup).replace ("\"format\":1", "\"format\":2"), false },
        { "format missing", list ("\"1.2\"", goodSetup).replace ("\"format\":1,", ""), false },
        { "format as text 1", list ("\"1.2\"", goodSetup).replace ("\"format\":1", "\"format\":\"1\""), true },
        { "root is a list", "[" + list ("\"1.2\"", goodSetup) + "]", false },
        { "not JSON", "format 1", false },
        { "setup missing", "{\"format\":1,\"version\":\"1.2\"}", false },
        { "setup as text", list ("\"1.2\"", "\"a.exe\""), false },
        { "version missing", "{\"format\":1,\"setup\":" + goodSetup + "}", false },
        { "version invalid", list ("\"1..2\"", goodSetup), false },
        { "version as an object", list ("{\"v\":1}", goodSetup), false },
        { "file unsafe", list ("\"1.2\"", setup ("\"../a.exe\"", "100", "\"" + sha + "\"")), false },
        { "file missing", list ("\"1.2\"", "{\"size\":100,\"sha256\":\"" + sha + "\"}"), false },
        { "sha256 63 digits", list ("\"1.2\"", setup ("\"a.exe\"", "100", "\"" + sha.substring (1) + "\"")), false },
        { "sha256 65 digits", list ("\"1.2\"", setup ("\"a.exe\"", "100", "\"" + sha + "a\"")), false },
        { "sha256 not hex", list ("\"1.2\"", setup ("\"a.exe\"", "100", "\"" + sha.replaceSection (0, 1, "g") + "\"")), false },
        { "size 0", list ("\"1.2\"", setup ("\"a.exe\"", "0", "\"" + sha + "\"")), false },
        { "size 1", list ("\"1.2\"", setup ("\"a.exe\"", "1", "\"" + sha + "\"")), true },
        { "size 2^30", list ("\"1.2\"", setup ("\"a.exe\"", "1073741824", "\"" + sha + "\"")), true },
        { "size 2^30 + 1", list ("\"1.2\"", setup ("\"a.exe\"", "1073741825", "\"" + sha + "\"")), false },
        { "size negative", list ("\"1.2\"", setup ("\"a.exe\"", "-5", "\"" + sha + "\"")), false },
        { "size huge", list ("\"1.2\"", setup ("\"a.exe\"", "4294967396", "\"" + sha + "\"")), false },
        { "size missing", list ("\"1.2\"", "{\"file\":\"a.exe\",\"sha256\":\"" + sha + "\"}"), false },
        { "notes as text", list ("\"1.2\"", goodSetup, ",\"notes\":\"hello\""), true },
        { "unknown keys", list ("\"1.2\"", goodSetup, ",\"extra\":[1,2]"), true },
        { "a number of 20 digits", list ("\"1.2\"", goodSetup, ",\"extra\":44444444444444444444"), false },
        { "an exponent of 19 digits", list ("\"1.2\"", goodSetup, ",\"extra\":1e3333333333333333333"), false },
        { "18 digits", list ("\"1.2\"", goodSetup, ",\"extra\":444444444444444444"), true },
        { "long digits inside a text", list ("\"1.2\"", goodSetup, ",\"extra\":\"4444444444444444444\\\"4444444444444444444\""), true },
    };

    for (const auto& c : cases)
    {
        const auto info = parseSignedList (testPrefix, c.text, signText (listKey(), testPrefix, c.text),
                                           listKey().publicText);
        EXPECT_EQ (info.has_value(), c.valid) << c.name;
    }

    // The smallest accepted list leaves date and all notes empty.
    const auto minimal = list ("\"1.2\"", goodSetup);
    const auto info = parseSignedList (testPrefix, minimal, signText (listKey(), testPrefix, minimal), listKey().publicText);
    ASSERT_TRUE (info.has_value());
    EXPECT_TRUE (info->notesEn.isEmpty() && info->notesRu.isEmpty() && info->notesEs.isEmpty());
    EXPECT_TRUE (info->date.isEmpty());
}

// Every number the list holds is read without overflow: anything outside 64-bit integers or
// the range of a double refuses the whole list, wherever it stands; within range, the fields
// read numbers as before (truncated, texts by their leading digits).
TEST (UpdateListFields, NumberTable)
{
    const juce::String sha (juce::String::repeatedString ("ab", 32));
    auto list = [&] (const juce::String& format, const juce::String& size, const juce::String& extra)
    {
        return "{\"format\":" + format + ",\"version\":\"1.2\",\"extra\":" + extra
             + ",\"setup\":{\"file\":\"a.exe\",\"size\":" + size + ",\"sha256\":\"" + sha + "\"}}";
    };
    const auto digits40 = juce::String::repeatedString ("4", 40);

    struct Case
    {
        juce::String format;
        juce::String size;
        juce::String extra;
        bool valid;
    };
    // Numbers at the limits: 9223372036854775807 and -9223372036854775808 pass, one beyond either
    // fails; 1e308 passes, 1e309 fails; 1e-400 fails but 0e-400 is zero and passes; a format of
    // "1.9" or true reads as 1, and a size of 1073741824.9 truncates to 2^30.
    const Case cases[] = {
        { "1", "100", "9223372036854775807", true },
        { "1", "100", "9223372036854775808", false },
        { "1", "100", "18446744073709551615", false },
        { "1", "100", "18446744073709551616", false },
        { "1", "100", "-9223372036854775808", true },
        { "1", "100", "-9223372036854775809", false },
        { "1", "100", digits40, false },
        { "1", "100", "-" + digits40, false },
        { "1", "100", digits40 + ".5", true },
        { "1", "100", "1e308", true },
        { "1", "100", "1e309", false },
        { "1", "100", "-1e309", false },
        { "1", "100", "1e-400", false },
        { "1", "100", "0e-400", true },
        { "1", "100", "0.000e99999", true },
        { "1", "100", "1e3333333333333333333", false },
        { "1", "100", "1e-3333333333333333333", false },
        { "1", "100", "0.00000000000000000000000000000000000000001", true },
        { "1", "100", "[[[1e999]]]", false },
        { "1", "100", "{\"a\":[1,2,-0.0]}", true },
        { "1", "100", "\"" + digits40 + "\"", true },
        { "1", "100", "1 /* a comment */", false },
        { "1", "100", "0x10", false },
        { "1", "100", "NaN", false },
        { "1.0", "100", "0", true },
        { "1.9", "100", "0", true },
        { "true", "100", "0", true },
        { "\" +1x\"", "100", "0", true },
        { "4294967297", "100", "0", false },
        { "1e400", "100", "0", false },
        { "\"99999999999999999999\"", "100", "0", false },
        { "1", "1073741824.9", "0", true },
        { "1", "1.073741824e9", "0", true },
        { "1", "1.073741825e9", "0", false },
        { "1", "1e19", "0", false },
        { "1", "-1e19", "0", false },
        { "1", "9223372036854775807", "0", false },
        { "1", "\"1024\"", "0", true },
        { "1", "\"-7\"", "0", false },
        { "1", "\"+-7\"", "0", false },
        { "1", "\"99999999999999999999\"", "0", false },
        { "1", "\"1073741824" + digits40 + "\"", "0", false },
    };

    for (const auto& c : cases)
    {
        const auto text = list (c.format, c.size, c.extra);
        const auto info = parseSignedList (testPrefix, text, signText (listKey(), testPrefix, text), listKey().publicText);
        // The printed text is the whole list, so a failing case shows every value at once.
        EXPECT_EQ (info.has_value(), c.valid) << text;
    }

    // Leading blanks and a plus sign are skipped and reading stops at the first non-digit, so "
    // \t+1024x" gives 1024.
    const auto text = list ("1", "\" \\t+1024x\"", "0");
    const auto info = parseSignedList (testPrefix, text, signText (listKey(), testPrefix, text), listKey().publicText);
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->size, 1024);

    // A number where text is read becomes its decimal text.
    const auto numbered = list ("1", "100", "0").replace ("\"1.2\"", "2.5");
    const auto numberedInfo = parseSignedList (testPrefix, numbered, signText (listKey(), testPrefix, numbered), listKey().publicText);
    ASSERT_TRUE (numberedInfo.has_value());
    // 2.5 as a JSON number becomes the version text "2.5", which passes the version rule.
    EXPECT_EQ (numberedInfo->version, "2.5");
}

TEST (UpdateListFields, NothingIsReadWithoutAValidSignatureOrPrefix)
{
    const auto signature = signText (listKey(), testPrefix, goodList);
    // Blanks around the signature are accepted.
    EXPECT_TRUE (parseSignedList (testPrefix, goodList, "  " + signature + "\n", listKey().publicText).has_value());
    // Replacing the first character with a different letter changes the decoded signature bytes.
    const auto flipped = signature.replaceSection (0, 1, signature[0] == 'A' ? "B" : "A");
    EXPECT_FALSE (parseSignedList (testPrefix, goodList, flipped, listKey().publicText).has_value());
    EXPECT_FALSE (parseSignedList (testPrefix, goodList, {}, listKey().publicText).has_value());

    // The prefix must be nine ASCII letters and a line feed.
    for (const juce::String prefix : { "", "TESTPRFXA", "TESTPRFX1\n", "TESTPRFXAB\n", "TESTPRFXA\r" })
        EXPECT_FALSE (parseSignedList (prefix, goodList, signText (listKey(), prefix, goodList),
                                       listKey().publicText).has_value()) << prefix;

    // The list that the program itself reads is checked with the build's prefix; a build
    // without one accepts nothing.
    const auto buildPrefix = settings::signaturePrefix();
    const auto result = parseUpdateList (goodList, signText (listKey(), buildPrefix, goodList), listKey().publicText);
    // The build's prefix may be empty, in which case even a list signed with that empty prefix
    // must be refused.
    EXPECT_EQ (result.has_value(), buildPrefix.isNotEmpty());
}

TEST (UpdateSettings, AddressesOnlyWithTheFullSettings)
{
    if (settings::isConfigured())
    {
        // With full settings both addresses come from the same host, and the prefix is ten
        // characters: nine letters and the line feed.
        EXPECT_EQ (settings::listAddress(), "https://" + settings::vendorHost() + "/temolan/update.json");
        EXPECT_EQ (settings::downloadsAddress(), "https://" + settings::vendorHost() + "/downloads/");
        EXPECT_EQ (settings::signaturePrefix().length(), 10);
        return;
    }

    // Without them nothing is asked over the network, and the list reads as unread.
    EXPECT_TRUE (settings::listAddress().isEmpty());
    EXPECT_TRUE (settings::downloadsAddress().isEmpty());
    // An empty address must yield an empty list and an empty signature rather than a request.
    const auto [list, signature] = fetchUpdateList (settings::listAddress());
    EXPECT_TRUE (list.isEmpty());
    EXPECT_TRUE (signature.isEmpty());
}

TEST (UpdateRules, InstallerNames)
{
    // A name is expected to be 1 to 96 ASCII characters without blanks, separators, a leading dot
    // or "..", followed by lowercase ".exe": 96 letters plus ".exe" pass, 97 fail.
    const std::pair<juce::String, bool> cases[] = {
        { "Setup-1.2_x64.exe", true },
        { "a.exe", true },
        { juce::String::repeatedString ("a", 96) + ".exe", true },
        { juce::String::repeatedString ("a", 97) + ".exe", false },
        { "S.EXE", false },
        { "setup.Exe", false },
        { ".a.exe", false },
        { ".exe", false },
        { "a..b.exe", false },
        { "d/a.exe", false },
        { "d\\a.exe", false },
        { "a.exe ", false },
        { " a.exe", false },
        { "a b.exe", false },
        { "a.exe.txt", false },
        { "", false },
        { juce::String::fromUTF8 ("\xc3\xa9.exe"), false },
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ (isSafeInstallerName (name), safe) << name;
}

TEST (UpdateRules, Versions)
{
    // A valid version has one to four dot-separated groups of one to six digits; leading zeros are
    // allowed, anything else is refused.
    const std::pair<const char*, bool> validity[] = {
        { "1", true }, { "1.2.10.999999", true }, { "01.2", true }, { "1.2.3.4", true },
        { "123456.123456.123456.123456", true },
        { "", false }, { "1.", false }, { ".1", false }, { "1..2", false }, { "1.2.3.4.5", false },
        { "1234567", false }, { "1.2a", false }, { "-1", false }, { " 1", false }, { "1.2 ", false },
    };
    for (const auto& [version, valid] : validity)
        EXPECT_EQ (isValidVersion (version), valid) << version;

    struct Comparison
    {
        const char* a;
        const char* b;
        int expected;
    };
    // Missing groups count as zero and groups compare as numbers, so "1.10" beats "1.9"; invalid
    // input still compares without overflow, "1.x" equalling "1.0" and "" equalling "0".
    const Comparison comparisons[] = {
        { "1.1", "1.1.0", 0 }, { "1.10", "1.9", 1 }, { "2", "10", -1 }, { "01.2", "1.2", 0 },
        { "1.2.0.1", "1.2", 1 }, { "1.1.0", "1.1.0", 0 }, { "0.9", "1", -1 },
        { "99999999999999999999999", "1", 1 }, { "1.x", "1.0", 0 }, { "", "0", 0 },
    };
    for (const auto& c : comparisons)
    {
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must negate the result.
        EXPECT_EQ (compareVersions (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }

    EXPECT_TRUE (isNewerVersion ("1.2", "1.1.0"));
    EXPECT_FALSE (isNewerVersion ("1.1", "1.1.0"));
    // "2." is invalid, so it is not newer even though 2 exceeds 1.1.0.
    EXPECT_FALSE (isNewerVersion ("2.", "1.1.0"));
}

TEST (UpdateRules, OfferDecision)
{
    struct Case
    {
        const char* offered;
        const char* skipped;
        bool userAsked;
        OfferDecision expected;
    };
    // Against current version 1.1.0: a skip matches by comparison, so "1.2.0" counts as "1.2";
    // asking overrides a skip; an invalid skip suppresses nothing; an offer not newer or invalid
    // is no update even when asked.
    const Case cases[] = {
        { "1.2", "1.2", false, OfferDecision::skipped },
        { "1.2.0", "1.2", false, OfferDecision::skipped },
        { "1.3", "1.2", false, OfferDecision::offer },
        { "1.2", "1.2", true, OfferDecision::offer },
        { "1.2", "", false, OfferDecision::offer },
        { "1.2", "1..2", false, OfferDecision::offer },
        { "1.1.0", "", true, OfferDecision::noUpdate },
        { "1.0", "", true, OfferDecision::noUpdate },
        { "1.2.", "", true, OfferDecision::noUpdate },
        { "", "", true, OfferDecision::noUpdate },
    };
    for (const auto& c : cases)
        EXPECT_EQ (offerDecision (c.offered, "1.1.0", c.skipped, c.userAsked), c.expected)
            << c.offered << " skipped " << c.skipped << " asked " << c.userAsked;
}

TEST (UpdateRules, NotesFallBackToEnglish)
{
    UpdateInfo info;
    info.notesEn = "en";
    info.notesRu = "ru";
    info.notesEs = "";

    EXPECT_EQ (notesFor (info, "ru"), "ru");
    // An empty translation falls back to English, as does an unknown language code.
    EXPECT_EQ (notesFor (info, "es"), "en");
    EXPECT_EQ (notesFor (info, "en"), "en");
    EXPECT_EQ (notesFor (info, "de"), "en");
    info.notesRu = "";
    EXPECT_EQ (notesFor (info, "ru"), "en");
}

TEST (UpdateFetchText, OnlyExactUtf8IsText)
{
    auto block = [] (const char* bytes, size_t size) { return juce::MemoryBlock (bytes, size); };

    EXPECT_TRUE (exactUtf8Text (block ("{}", 2)).has_value());
    // Multi-byte sequences of two, three and four bytes are accepted.
    EXPECT_TRUE (exactUtf8Text (block ("\xd0\x91\xe2\x82\xac\xf0\x9f\x8e\xb5", 9)).has_value());

    const std::pair<const char*, size_t> rejected[] = {
        { "{}\0x", 4 },             // NUL would cut the text short
        { "\xc0\xaf", 2 },          // overlong "/"
        { "\xed\xa0\x80", 3 },      // a surrogate
        { "\xf4\x90\x80\x80", 4 },  // above U+10FFFF
        { "\xe2\x82", 2 },          // cut sequence
        { "\x80", 1 },              // stray continuation byte
        { "\xff", 1 },
    };
    for (const auto& [bytes, size] : rejected)
        EXPECT_FALSE (exactUtf8Text (block (bytes, size)).has_value()) << juce::String::toHexString (bytes, (int) size);
}
} // namespace bmc::update::test
