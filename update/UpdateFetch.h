#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

// Reading the update list and its signature from the vendor's web site. Blocking: these run
// on the update check's worker thread only.
namespace bmc::update
{
// The body of an HTTP GET as UTF-8 text, cut at maxBytes; empty text on any failure (no
// connection, a status other than 200, an empty body) and for a body that text cannot hold
// byte for byte (a NUL byte or malformed UTF-8), since such text would no longer be what
// the server sent.
juce::String fetchText (const juce::String& url, int maxBytes);

// The raw body of an HTTP GET, cut at maxBytes; nothing on failure.
std::optional<juce::MemoryBlock> fetchBytes (const juce::String& url, int maxBytes);

// The bytes as text when the text holds exactly these bytes: well-formed UTF-8 without NUL.
std::optional<juce::String> exactUtf8Text (const juce::MemoryBlock& bytes);

// The list text and its signature text. The signature is not asked for when the list text
// is empty. A list body that is not exact UTF-8 comes back as its nearest text with an empty
// signature, so it is reported as unverifiable and nothing but the bytes received is ever
// verified.
std::pair<juce::String, juce::String> fetchUpdateList (const juce::String& listUrl);
} // namespace bmc::update
