/*
 * Makes reproducible RSA test keys and signs text the way the list verifier checks it: prefix plus
 * text becomes a digest block sized to the key's modulus and is raised to the private exponent.
 * Each key is built on first use and kept for the run.
 */
#include "TestSigning.h"

#include "update/UpdateList.h"

namespace bmc::update::test
{
namespace
{
TestKey makeKey (int bits, int seedBase)
{
    TestKey key;
    // Fixed seeds make createKeyPair return the same pair every run; seedBase keeps the two keys'
    // seeds apart.
    const int seeds[] = { seedBase + 11, seedBase + 23, seedBase + 37, seedBase + 41,
                          seedBase + 53, seedBase + 67, seedBase + 79, seedBase + 83 };
    juce::RSAKey::createKeyPair (key.publicKey, key.privateKey, bits, seeds, 8);
    key.publicText = key.publicKey.toString();
    return key;
}
} // namespace

const TestKey& listKey()
{
    static const TestKey key = makeKey (512, 1000);
    return key;
}

const TestKey& shortKey()
{
    static const TestKey key = makeKey (480, 2000);
    return key;
}

juce::MemoryBlock signatureBytes (const TestKey& key, const juce::String& prefix, const juce::String& text)
{
    const auto modulus = parseModulus (key.publicText);
    // Modulus length in bytes, rounded up: a 512-bit modulus has highest bit 511, so (511 + 8) / 8
    // = 64.
    const int modulusBytes = (modulus.getHighestBit() + 8) / 8;

    auto value = encodeDigest (prefix + text, modulusBytes);
    key.privateKey.applyToValue (value);
    return value.toMemoryBlock();
}

juce::String base64Url (const juce::MemoryBlock& bytes, bool padded)
{
    auto text = juce::Base64::toBase64 (bytes.getData(), bytes.getSize())
                    .replaceCharacter ('+', '-')
                    .replaceCharacter ('/', '_');
    // Unpadded drops every trailing "=", e.g. "AQ==" becomes "AQ".
    return padded ? text : text.trimCharactersAtEnd ("=");
}

juce::String signText (const TestKey& key, const juce::String& prefix, const juce::String& text)
{
    return base64Url (signatureBytes (key, prefix, text));
}
} // namespace bmc::update::test
