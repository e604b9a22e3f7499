/*
 * Turns the build's macros into the update service's settings, with each macro defaulting to empty
 * text so an unconfigured build still compiles. Addresses on the vendor site are built only when
 * the host, key and prefix all pass isConfigured.
 */
#include "update/UpdateSettings.h"

#ifndef TEMOLAN_UPDATE_HOST
 #define TEMOLAN_UPDATE_HOST ""
#endif
#ifndef TEMOLAN_UPDATE_PUBLIC_KEY
 #define TEMOLAN_UPDATE_PUBLIC_KEY ""
#endif
#ifndef TEMOLAN_UPDATE_SIGNATURE_PREFIX
 #define TEMOLAN_UPDATE_SIGNATURE_PREFIX ""
#endif
#ifndef TEMOLAN_SETUP_APP_ID
 #define TEMOLAN_SETUP_APP_ID ""
#endif

namespace bmc::update::settings
{
juce::String publicKey()
{
    return juce::String (TEMOLAN_UPDATE_PUBLIC_KEY).trim();
}

juce::String signaturePrefix()
{
    const juce::String letters (TEMOLAN_UPDATE_SIGNATURE_PREFIX);
    // Anything other than exactly nine ASCII letters gives empty text, which in turn makes
    // isConfigured false.
    if (letters.length() != 9
        || ! letters.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        return {};
    return letters + "\n";
}

juce::String vendorHost()
{
    return juce::String (TEMOLAN_UPDATE_HOST).trim();
}

juce::String setupAppId()
{
    return juce::String (TEMOLAN_SETUP_APP_ID).trim();
}

bool isConfigured()
{
    // The key is only checked for a comma here, not for valid hexadecimal.
    return vendorHost().isNotEmpty() && publicKey().containsChar (',') && signaturePrefix().isNotEmpty();
}

juce::String siteAddress (const juce::String& path)
{
    if (! isConfigured())
        return {};
    return "https://" + vendorHost() + path;
}

juce::String listAddress()
{
    return siteAddress ("/temolan/update.json");
}

juce::String downloadsAddress()
{
    return siteAddress ("/downloads/");
}
} // namespace bmc::update::settings
