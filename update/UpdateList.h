#pragma once

#include "update/UpdateInfo.h"

#include <juce_cryptography/juce_cryptography.h>

#include <optional>

// The signed update list: its signature check, its fields and rules, the version rules and
// whether a verified list is offered. All pure functions.
namespace bmc::update
{
// Largest list and signature bodies that are read.
constexpr int maxListBytes = 262144;
constexpr int maxSignatureBytes = 4096;

// Largest installer a list may name.
constexpr juce::int64 maxInstallerSize = (juce::int64) 1 << 30;

// The verified list, or nothing when the signature (made with the build's prefix line) or
// any field rule fails.
std::optional<UpdateInfo> parseUpdateList (const juce::String& listText, const juce::String& signatureText,
                                           const juce::String& keyText);

// parseUpdateList with an explicit prefix line; the prefix must be nine ASCII letters and a
// line feed.
std::optional<UpdateInfo> parseSignedList (const juce::String& prefix, const juce::String& listText,
                                           const juce::String& signatureText, const juce::String& keyText);

// True when signatureText is a valid signature of prefix + text under the key
// "exponent,modulus" (both hexadecimal).
bool verifyListSignature (const juce::String& prefix, const juce::String& text,
                          const juce::String& signatureText, const juce::String& keyText);

// base64url (or standard base64) with optional padding; nothing when malformed.
std::optional<juce::MemoryBlock> decodeBase64Url (const juce::String& text);

// The hexadecimal number after the key's first comma; zero without a comma.
juce::BigInteger parseModulus (const juce::String& keyText);

// The PKCS #1 v1.5 type 1 block of a modulusBytes-long modulus around the bare SHA-256 of
// the message's UTF-8 bytes, as an integer.
juce::BigInteger encodeDigest (const juce::String& message, int modulusBytes);

bool isValidVersion (const juce::String& version);

// -1, 0 or 1 as a is older than, equal to or newer than b.
int compareVersions (const juce::String& a, const juce::String& b);

bool isNewerVersion (const juce::String& offered, const juce::String& current);

// True for a plain ".exe" file name that cannot reach outside the folder it is joined to.
bool isSafeInstallerName (const juce::String& name);

OfferDecision offerDecision (const juce::String& offered, const juce::String& current,
                             const juce::String& skipped, bool userAsked);

// The release notes in the given interface language, falling back to English.
juce::String notesFor (const UpdateInfo& info, const juce::String& languageCode);
} // namespace bmc::update
