#pragma once

#include "deliverables/clap/TemolanClapPlugin.h"

// What the CLAP shell's source files share: the plug-in behind a CLAP handle, the host's
// extensions, and the marker that tells JUCE's echoes of the host's own changes apart.
namespace temolan::clap
{
// The plug-in whose JUCE listener callbacks are echoes of changes the host itself made.
inline thread_local const Plugin* echoSuppressedFor = nullptr;

struct ScopedEchoSuppression
{
    explicit ScopedEchoSuppression (const Plugin* p) : previous (echoSuppressedFor) { echoSuppressedFor = p; }
    ~ScopedEchoSuppression() { echoSuppressedFor = previous; }
    const Plugin* previous;
};

inline Plugin& self (const clap_plugin_t* plugin) { return *static_cast<Plugin*> (plugin->plugin_data); }

// The host's table for an extension id, or nullptr when the host has none.
template <typename Extension>
const Extension* hostExtension (const clap_host_t* host, const char* id)
{
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;
    return static_cast<const Extension*> (host->get_extension (host, id));
}
} // namespace temolan::clap
