/*
 * Answers a host's extension queries with static tables. Each entry forwards, through self, to the
 * Plugin behind the clap_plugin_t the host passes, so one table serves every instance. Audio
 * ports, params, state and latency are offered for every query with a matching id. Any other id
 * goes to the Gui, but only while a gui exists. On each side there is one main port, whose channel
 * count follows the processor's first bus on that side, limited to mono or stereo.
 */
#include "deliverables/clap/TemolanClapShared.h"

#include "deliverables/clap/TemolanClapGui.h"

#include <cstring>

// The extension tables the plug-in hands a host, and the audio ports it describes.
namespace temolan::clap
{
namespace
{
const clap_plugin_audio_ports_t audioPortsExtension {
    [] (const clap_plugin_t* p, bool isInput) { return self (p).audioPortCount (isInput); },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    { return self (p).audioPortInfo (index, isInput, info); }
};

// The entries follow the clap_plugin_params_t order: count, info, value, value to text, text to
// value, flush.
const clap_plugin_params_t paramsExtension {
    [] (const clap_plugin_t* p) { return self (p).paramCount(); },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) { return self (p).paramInfo (index, info); },
    [] (const clap_plugin_t* p, clap_id id, double* value) { return self (p).paramValue (id, value); },
    [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
    { return self (p).paramValueToText (id, value, display, size); },
    [] (const clap_plugin_t* p, clap_id id, const char* display, double* value)
    { return self (p).paramTextToValue (id, display, value); },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    { self (p).paramFlush (in, out); }
};

const clap_plugin_state_t stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return self (p).saveState (stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) { return self (p).loadState (stream); }
};

const clap_plugin_latency_t latencyExtension {
    [] (const clap_plugin_t* p) { return self (p).latency(); }
};
} // namespace

const void* Plugin::getExtension (const char* id) const noexcept
{
    if (id == nullptr)
        return nullptr;
    if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &audioPortsExtension;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &paramsExtension;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &stateExtension;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latencyExtension;
    // Ids not matched above reach Gui::getExtension only once a gui exists; before that they get
    // null.
    if (gui != nullptr)
        return Gui::getExtension (id);
    return nullptr;
}

// There is one port per direction, so audioPortInfo accepts only index 0.
uint32_t Plugin::audioPortCount (bool) const noexcept
{
    return 1;
}

bool Plugin::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const noexcept
{
    // Without a processor there is no bus to describe, so the host is told there is no port info.
    if (index != 0 || info == nullptr || processor == nullptr)
        return false;

    // Zeroing first leaves every field not set below at zero.
    std::memset (info, 0, sizeof (*info));
    info->id = 0;
    const auto* bus = processor->getBus (isInput, 0);
    const juce::String name = bus != nullptr ? bus->getName() : juce::String (isInput ? "Input" : "Output");
    name.copyToUTF8 (info->name, sizeof (info->name));
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    // A bus reporting 6 channels is described as 2, and one reporting 0 as 1. With no bus,
    // processorChannels is used unclamped.
    const int channels = bus != nullptr ? juce::jlimit (1, 2, bus->getNumberOfChannels()) : processorChannels;
    info->channel_count = (uint32_t) channels;
    info->port_type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    // Pairs this port for in-place processing with port id 0 on the other side, which is that
    // side's only port.
    info->in_place_pair = 0;
    return true;
}
} // namespace temolan::clap
