#pragma once

// A small CLAP host for tests: loads a built .clap with dlopen and drives one plug-in the way
// a host does. Plain C++ on purpose, so that it can share a process with any JUCE copy.

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace temolan::testhost
{
class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    // A plug-in compiled into the test program itself.
    explicit ClapModule (const clap_plugin_entry_t& linkedEntry);
    ~ClapModule();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

    bool isLoaded() const { return factory != nullptr; }
    const std::string& getError() const { return error; }

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

private:
    void* handle = nullptr;
    bool initialised = false;
    std::string error;
};

// The TEMOLAN.clap of this build, loaded once for the whole test program.
ClapModule& builtModule();

// One parameter change at a sample offset of the next block.
struct ParameterChange
{
    uint32_t time = 0;
    clap_id id = CLAP_INVALID_ID;
    double value = 0.0;
};

// What the plug-in sent back to the host.
struct ReceivedEvent
{
    uint16_t type = 0;
    clap_id id = CLAP_INVALID_ID;
    double value = 0.0;
};

// Which of its extensions the host offers: all of them, all but the timers, or none (the way
// Qtractor's scan meets a plug-in).
enum class HostOffers { everything, noTimers, nothing };

class ClapInstance
{
public:
    explicit ClapInstance (ClapModule& module, const char* pluginId = "com.brindlemosscove.temolan",
                           HostOffers offers = HostOffers::everything);
    ~ClapInstance();

    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;

    bool isValid() const { return plugin != nullptr && initialised; }

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool isActive() const { return active; }

    // Runs one block: channels of input in, as many output channels as given out.
    clap_process_status process (const std::vector<std::vector<float>>& input,
                                 std::vector<std::vector<float>>& output,
                                 const std::vector<ParameterChange>& changes = {});

    // The main-thread flush a host does while the plug-in does not process.
    void flush (const std::vector<ParameterChange>& changes = {});

    // Runs the plug-in's on_main_thread when it asked for it.
    void runMainThreadCallbacks();

    std::vector<clap_param_info_t> parameterInfos() const;
    clap_id parameterId (const std::string& name) const;
    double parameterValue (clap_id id) const;
    std::string valueToText (clap_id id, double value) const;
    bool textToValue (clap_id id, const std::string& text, double& value) const;

    uint32_t latency() const;
    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (bool isInput, uint32_t index, clap_audio_port_info_t& info) const;

    bool saveState (std::vector<uint8_t>& bytes) const;
    bool loadState (const std::vector<uint8_t>& bytes, size_t chunkSize = 7);

    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_latency_t* latencyExtension = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timerSupport = nullptr;

    // The host's timers (clap.timer-support), run on the calling thread as a host's main loop does.
    struct Timer
    {
        clap_id id = CLAP_INVALID_ID;
        uint32_t periodMs = 0;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<Timer> timers;
    clap_id nextTimerId = 1;
    void runTimers (std::chrono::milliseconds duration);

    // What the plug-in asked of the host.
    int restartRequests = 0;
    int callbackRequests = 0;
    int flushRequests = 0;
    int latencyChanges = 0;
    std::vector<uint32_t> rescans;
    std::vector<ReceivedEvent> received;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

private:
    static const void* getHostExtension (const clap_host_t*, const char* id);
    static ClapInstance& from (const clap_host_t* host) { return *static_cast<ClapInstance*> (host->host_data); }

    clap_host_t host {};
    bool initialised = false;
    bool active = false;
    bool processing = false;
    HostOffers offers = HostOffers::everything;
};
} // namespace temolan::testhost
