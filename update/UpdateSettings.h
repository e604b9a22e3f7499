#pragma once

#include <juce_core/juce_core.h>

// What the build tells the update service: where the vendor's web site is, the key the
// update list is signed with and the line that opens every signed message. All of them are
// empty unless the build was configured with them.
namespace bmc::update::settings
{
// The list's public key: hexadecimal exponent, a comma, hexadecimal modulus.
juce::String publicKey();

// The signed message's first line: nine ASCII letters and a line feed, or empty text when
// the build has no valid prefix.
juce::String signaturePrefix();

// The host name of the vendor's web site.
juce::String vendorHost();

// The setup program's application id (a braced GUID).
juce::String setupAppId();

// True only when the host, the key and the prefix are all there: without any of them a
// list could never be verified, so nothing is fetched at all.
bool isConfigured();

// The address of a path on the vendor's web site, or empty text when not configured.
juce::String siteAddress (const juce::String& path);

// The update list ("/temolan/update.json") and the installers' base ("/downloads/").
juce::String listAddress();
juce::String downloadsAddress();
} // namespace bmc::update::settings
