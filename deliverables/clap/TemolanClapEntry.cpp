/*
 * Makes the plug-in visible to a CLAP host. The exported clap_entry gives out one factory. That
 * factory lists a single descriptor and builds a Plugin only when the host asks for that
 * descriptor's id and has a compatible CLAP version. Init and deinit keep no state.
 */
#include "deliverables/clap/TemolanClapPlugin.h"

#include <clap/plugin-factory.h>

#include <cstring>
#include <new>

#ifndef TEMOLAN_CLAP_SITE_HOST
 #error "The build passes the host name of the vendor's web site"
#endif

namespace temolan::clap
{
namespace
{
// Every struct this module exchanges with a host is unchanged from the 1.1 headers it is
// compiled against up to 1.2.7, which is the version it declares.
constexpr clap_version_t declaredVersion { 1, 2, 7 };

#define TEMOLAN_CLAP_SITE "https://" TEMOLAN_CLAP_SITE_HOST

// CLAP reads the feature list up to the null entry, so nullptr must remain the last element.
const char* const features[] = {
    CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
    "de-esser",
    CLAP_PLUGIN_FEATURE_STEREO,
    CLAP_PLUGIN_FEATURE_MONO,
    nullptr
};

// The fields follow the clap_plugin_descriptor_t order: version, id, name, vendor, url, manual
// url, support url, version string, description, features.
const clap_plugin_descriptor_t descriptor {
    declaredVersion,
    JUCE_STRINGIFY (JucePlugin_CFBundleIdentifier),
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    TEMOLAN_CLAP_SITE "/plugins/temolan/",
    TEMOLAN_CLAP_SITE "/plugins/temolan/",
    TEMOLAN_CLAP_SITE "/",
    JucePlugin_VersionString,
    JucePlugin_Desc,
    const_cast<const char**> (features)
};

uint32_t pluginCount (const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* pluginDescriptor (const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}

// Returns null, with nothing allocated, if the host or id is null, the id differs from the
// descriptor's, or the host's CLAP version is incompatible.
const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
{
    if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0
        || ! clap_version_is_compatible (host->clap_version))
        return nullptr;

    // With nothrow new, a failed allocation reaches the host as null instead of as an exception
    // thrown through the C interface.
    auto* plugin = new (std::nothrow) Plugin (host);
    return plugin != nullptr ? plugin->getClapPlugin() : nullptr;
}

const clap_plugin_factory_t factory { pluginCount, pluginDescriptor, createPlugin };

bool entryInit (const char*) { return true; }
void entryDeinit() {}

const void* entryFactory (const char* factoryId)
{
    // Only the plug-in factory is offered; any other id, or a null one, gets null.
    return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace

const clap_plugin_descriptor_t& getDescriptor() noexcept
{
    return descriptor;
}
} // namespace temolan::clap

// This is the symbol a CLAP host looks up in the module. It declares the same version as the
// descriptor.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    temolan::clap::declaredVersion,
    temolan::clap::entryInit,
    temolan::clap::entryDeinit,
    temolan::clap::entryFactory
};
