#pragma once

#include <juce_cryptography/juce_cryptography.h>

namespace bmc::update::test
{
// An RSA key pair made once per test run from fixed seeds, large enough for the list rules.
struct TestKey
{
    juce::RSAKey publicKey, privateKey;
    juce::String publicText;   // "exponent,modulus" in hexadecimal
};

const TestKey& listKey();      // 512-bit modulus
const TestKey& shortKey();     // modulus below 2^504: refused by the rules

constexpr const char* testPrefix = "TESTPRFXA\n";

// The signature bytes (least significant first) of prefix + text, as the signing tool makes them.
juce::MemoryBlock signatureBytes (const TestKey& key, const juce::String& prefix, const juce::String& text);

// base64url of the bytes, with or without "=" padding.
juce::String base64Url (const juce::MemoryBlock& bytes, bool padded = false);

// The base64url signature text of prefix + text.
juce::String signText (const TestKey& key, const juce::String& prefix, const juce::String& text);
} // namespace bmc::update::test
