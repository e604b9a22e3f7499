/*
 * Loads a CLAP plug-in, either through dlopen or from an entry linked into the program, and drives
 * one instance of it through activation, processing, parameter flushes, timers and state streams.
 * ClapModule owns the library handle and pairs the entry's init with deinit. ClapInstance owns the
 * plugin pointer and hands the plug-in a host whose callbacks record requests into the instance's
 * counters and vectors. Calls the CLAP threading rules place on the audio thread run under
 * ScopedAudioThread, so the thread-check extension can tell them apart. The parameter, latency,
 * port and state helpers call cached extension pointers directly, so they need a plug-in that
 * provides those extensions.
 */
#include "host/ClapHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

namespace temolan::testhost
{
namespace
{
// Read by hostThreadCheck; it is true only while a ScopedAudioThread exists on the same thread.
thread_local bool onAudioThread = false;

// The destructor writes false rather than the earlier value, so markers must not be nested.
struct ScopedAudioThread
{
    ScopedAudioThread() { onAudioThread = true; }
    ~ScopedAudioThread() { onAudioThread = false; }
};

// An input event list over a vector of parameter changes, sorted by time.
struct InputEvents
{
    // Each change becomes a param-value event whose note, port, channel and key are -1, the CLAP
    // wildcard, so it applies to the whole parameter.
    explicit InputEvents (const std::vector<ParameterChange>& changes)
    {
        for (const auto& change : changes)
        {
            clap_event_param_value_t event {};
            // Fields in order are size, sample time within the block, event space, event type and
            // flags (none).
            event.header = { sizeof (event), change.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = change.id;
            event.cookie = nullptr;
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = change.value;
            events.push_back (event);
        }
        // The stable sort keeps changes with equal times in their given order, so of two changes
        // to one id at time 0, the later one in the vector is read last.
        std::stable_sort (events.begin(), events.end(),
                          [] (const auto& a, const auto& b) { return a.header.time < b.header.time; });

        // The captureless lambdas become plain function pointers and find the vector through ctx,
        // so this object must not be copied or moved once built.
        list.ctx = this;
        list.size = [] (const clap_input_events_t* l) { return (uint32_t) static_cast<InputEvents*> (l->ctx)->events.size(); };
        list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t*
        {
            auto& all = static_cast<InputEvents*> (l->ctx)->events;
            // An index past the end yields nullptr rather than reading out of bounds.
            return index < all.size() ? &all[index].header : nullptr;
        };
    }

    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list {};
};

struct OutputEvents
{
    // Appends into the caller's vector, which must outlive this object.
    explicit OutputEvents (std::vector<ReceivedEvent>& target) : received (target)
    {
        list.ctx = this;
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* header)
        {
            auto& self = *static_cast<OutputEvents*> (l->ctx);
            // Returning false tells the plug-in the push was refused; null headers and events
            // outside the core space are refused.
            if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
                return false;
            if (header->type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto* event = reinterpret_cast<const clap_event_param_value_t*> (header);
                self.received.push_back ({ header->type, event->param_id, event->value });
                return true;
            }
            if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
            {
                const auto* event = reinterpret_cast<const clap_event_param_gesture_t*> (header);
                // Gesture events carry no value, so 0.0 is stored alongside the type and id.
                self.received.push_back ({ header->type, event->param_id, 0.0 });
                return true;
            }
            return false;
        };
    }

    std::vector<ReceivedEvent>& received;
    clap_output_events_t list {};
};

// Rescan requests keep their flags, clear requests are ignored, and flush requests are only
// counted.
const clap_host_params_t hostParams {
    [] (const clap_host_t* h, clap_param_rescan_flags flags) { static_cast<ClapInstance*> (h->host_data)->rescans.push_back (flags); },
    [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [] (const clap_host_t* h) { ++static_cast<ClapInstance*> (h->host_data)->flushRequests; }
};

const clap_host_latency_t hostLatency {
    [] (const clap_host_t* h) { ++static_cast<ClapInstance*> (h->host_data)->latencyChanges; }
};

// Any thread not inside a ScopedAudioThread counts as the main thread.
const clap_host_thread_check_t hostThreadCheck {
    [] (const clap_host_t*) { return ! onAudioThread; },
    [] (const clap_host_t*) { return onAudioThread; }
};
// Resize requests are recorded and accepted; show and hide requests are refused, and the remaining
// callbacks do nothing.
const clap_host_gui_t hostGui {
    [] (const clap_host_t*) {},
    [] (const clap_host_t* h, uint32_t width, uint32_t height)
    {
        static_cast<ClapInstance*> (h->host_data)->resizeRequests.emplace_back (width, height);
        return true;
    },
    [] (const clap_host_t*) { return false; },
    [] (const clap_host_t*) { return false; },
    [] (const clap_host_t*, bool) {}
};

const clap_host_timer_support_t hostTimerSupport {
    [] (const clap_host_t* h, uint32_t periodMs, clap_id* timerId)
    {
        auto& self = *static_cast<ClapInstance*> (h->host_data);
        // A null id pointer or a zero period is rejected; otherwise ids come from nextTimerId in
        // sequence, and the first firing is due one period after registration.
        if (timerId == nullptr || periodMs == 0)
            return false;
        *timerId = self.nextTimerId++;
        self.timers.push_back ({ *timerId, periodMs, std::chrono::steady_clock::now() + std::chrono::milliseconds (periodMs) });
        return true;
    },
    [] (const clap_host_t* h, clap_id timerId)
    {
        auto& timers = static_cast<ClapInstance*> (h->host_data)->timers;
        const auto before = timers.size();
        timers.erase (std::remove_if (timers.begin(), timers.end(), [timerId] (const auto& t) { return t.id == timerId; }),
                      timers.end());
        // True only if at least one timer with that id was removed; an unknown id gives false.
        return timers.size() != before;
    }
};
} // namespace

ClapModule::ClapModule (const std::string& path)
{
    // RTLD_NOW resolves every symbol at load time, so unresolved symbols fail here instead of
    // later; RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* message = dlerror();
        error = message != nullptr ? message : "dlopen failed";
        return;
    }

    entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    if (entry == nullptr)
    {
        error = "no clap_entry";
        return;
    }

    // The version is checked before init runs; on failure initialised stays false, so the
    // destructor never calls deinit for an entry that did not initialise.
    if (! clap_version_is_compatible (entry->clap_version) || entry->init == nullptr || ! entry->init (path.c_str()))
    {
        error = "clap_entry.init failed";
        return;
    }

    initialised = true;
    // The factory is requested only after init succeeds.
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        error = "no plug-in factory";
}

ClapModule::ClapModule (const clap_plugin_entry_t& linkedEntry) : entry (&linkedEntry)
{
    // A linked entry has no file path, so init receives an empty string.
    initialised = entry->init != nullptr && entry->init ("");
    if (initialised)
        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        error = "no plug-in factory";
}

ClapModule& builtModule()
{
    // Loaded once on the first call and shared by all callers; the static is destroyed at program
    // exit, which runs deinit and dlclose.
    static ClapModule module (TEMOLAN_CLAP_PATH);
    return module;
}

ClapModule::~ClapModule()
{
    // deinit runs before dlclose because the entry's code lives inside the library.
    if (initialised && entry->deinit != nullptr)
        entry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

ClapInstance::ClapInstance (ClapModule& module, const char* pluginId, HostOffers hostOffers)
    : offers (hostOffers)
{
    host.clap_version = CLAP_VERSION;
    // host_data points at this instance, and every host callback casts back through it, so the
    // instance must stay at one address while the plug-in lives.
    host.host_data = this;
    host.name = "TEMOLAN test host";
    host.vendor = "TEMOLAN tests";
    host.url = "";
    host.version = "1.0";
    host.get_extension = getHostExtension;
    host.request_restart = [] (const clap_host_t* h) { ++from (h).restartRequests; };
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h) { ++from (h).callbackRequests; };

    // The host is filled in before this early return; when the module did not load, plugin stays
    // null.
    if (! module.isLoaded())
        return;

    plugin = module.factory->create_plugin (module.factory, &host, pluginId);
    if (plugin == nullptr)
        return;

    initialised = plugin->init (plugin);
    if (! initialised)
        return;

    // Extensions are queried only after init succeeds, since a plug-in may not answer before init.
    params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    latencyExtension = static_cast<const clap_plugin_latency_t*> (plugin->get_extension (plugin, CLAP_EXT_LATENCY));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
    gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
    timerSupport = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
}

ClapInstance::~ClapInstance()
{
    if (plugin == nullptr)
        return;
    // Deactivating first ensures stop_processing and deactivate run before destroy.
    deactivate();
    plugin->destroy (plugin);
}

const void* ClapInstance::getHostExtension (const clap_host_t* h, const char* id)
{
    // HostOffers::nothing hides every host extension; timer support needs HostOffers::everything,
    // while the other listed extensions are offered for any other setting.
    if (from (h).offers == HostOffers::nothing)
        return nullptr;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &hostGui;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return from (h).offers == HostOffers::everything ? &hostTimerSupport : nullptr;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &hostParams;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &hostLatency;
    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
        return &hostThreadCheck;
    return nullptr;
}

bool ClapInstance::activate (double sampleRate, uint32_t maxFrames)
{
    if (! isValid() || active)
        return false;
    // The minimum frame count passed is 1; if start_processing fails, the instance stays active
    // with processing false.
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    if (active)
    {
        const ScopedAudioThread audio;
        processing = plugin->start_processing (plugin);
    }
    return active;
}

void ClapInstance::deactivate()
{
    if (! active)
        return;
    // stop_processing runs under the audio-thread marker; deactivate runs outside it, as the main
    // thread.
    if (processing)
    {
        const ScopedAudioThread audio;
        plugin->stop_processing (plugin);
        processing = false;
    }
    plugin->deactivate (plugin);
    active = false;
}

clap_process_status ClapInstance::process (const std::vector<std::vector<float>>& input,
                                           std::vector<std::vector<float>>& output,
                                           const std::vector<ParameterChange>& changes)
{
    // The block length comes from the first input channel, else the first output channel, else 0;
    // for example, no inputs and two 256-sample outputs give 256.
    const auto frames = (uint32_t) (input.empty() ? (output.empty() ? 0 : output[0].size()) : input[0].size());

    std::vector<float*> inputPointers, outputPointers;
    // data32 is a non-const float pointer table, so the plug-in gets a copy it may write to
    // without touching the caller's input.
    auto inputCopy = input;
    for (auto& channel : inputCopy)
        inputPointers.push_back (channel.data());
    for (auto& channel : output)
    {
        // assign also resizes each output channel to the block length.
        channel.assign (frames, std::numeric_limits<float>::quiet_NaN()); // must all be overwritten
        outputPointers.push_back (channel.data());
    }

    clap_audio_buffer_t in {};
    in.data32 = inputPointers.data();
    in.channel_count = (uint32_t) inputPointers.size();
    clap_audio_buffer_t out {};
    out.data32 = outputPointers.data();
    out.channel_count = (uint32_t) outputPointers.size();

    InputEvents events (changes);
    OutputEvents sent (received);

    clap_process_t process {};
    // A steady time of -1 tells the plug-in that no sample clock is available.
    process.steady_time = -1;
    process.frames_count = frames;
    process.audio_inputs = &in;
    process.audio_outputs = &out;
    // All channels travel in a single port, so each port count is 0 or 1.
    process.audio_inputs_count = input.empty() ? 0 : 1;
    process.audio_outputs_count = output.empty() ? 0 : 1;
    process.in_events = &events.list;
    // Emitted events are appended to received across calls; nothing here clears it.
    process.out_events = &sent.list;

    const ScopedAudioThread audio;
    return plugin->process (plugin, &process);
}

void ClapInstance::flush (const std::vector<ParameterChange>& changes)
{
    InputEvents events (changes);
    OutputEvents sent (received);
    // Flushing runs on the audio thread while active and on the main thread otherwise; both
    // branches make the same call and differ only in the thread marker.
    if (active)
    {
        const ScopedAudioThread audio;
        params->flush (plugin, &events.list, &sent.list);
    }
    else
    {
        params->flush (plugin, &events.list, &sent.list);
    }
}

void ClapInstance::runTimers (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // The loop polls with 1 ms sleeps until the duration has passed.
    while (std::chrono::steady_clock::now() < end)
    {
        const auto now = std::chrono::steady_clock::now();
        std::vector<clap_id> dueIds;
        for (auto& timer : timers)
            if (timer.due <= now)
            {
                dueIds.push_back (timer.id);
                // The next due time counts from now, not from the missed due time, so late firings
                // are not caught up: a 10 ms timer due at 10 and checked at 11 next falls due at
                // 21.
                timer.due = now + std::chrono::milliseconds (timer.periodMs);
            }

        // A timer callback may unregister timers, so each id is looked up again.
        for (auto id : dueIds)
            if (timerSupport != nullptr
                && std::any_of (timers.begin(), timers.end(), [id] (const auto& t) { return t.id == id; }))
                timerSupport->on_timer (plugin, id);

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

void ClapInstance::runMainThreadCallbacks()
{
    if (callbackRequests > 0)
    {
        // The counter is reset before the callback, so a request made inside on_main_thread is
        // kept for the next call; several pending requests produce one call.
        callbackRequests = 0;
        plugin->on_main_thread (plugin);
    }
}

std::vector<clap_param_info_t> ClapInstance::parameterInfos() const
{
    std::vector<clap_param_info_t> infos;
    const auto count = params->count (plugin);
    for (uint32_t i = 0; i < count; ++i)
    {
        clap_param_info_t info {};
        // Entries whose get_info fails are skipped, so positions in the result may not match the
        // plug-in's parameter indexes.
        if (params->get_info (plugin, i, &info))
            infos.push_back (info);
    }
    return infos;
}

clap_id ClapInstance::parameterId (const std::string& name) const
{
    // Returns the first parameter whose name matches exactly and refetches every info on each
    // call; CLAP_INVALID_ID means no match.
    for (const auto& info : parameterInfos())
        if (name == info.name)
            return info.id;
    return CLAP_INVALID_ID;
}

double ClapInstance::parameterValue (clap_id id) const
{
    // If get_value fails without writing, NaN is returned; its result flag is ignored.
    double value = std::numeric_limits<double>::quiet_NaN();
    params->get_value (plugin, id, &value);
    return value;
}

std::string ClapInstance::valueToText (clap_id id, double value) const
{
    char text[CLAP_NAME_SIZE] {};
    // Text is limited to CLAP_NAME_SIZE bytes; a refusal is reported as the literal "<failed>".
    if (! params->value_to_text (plugin, id, value, text, sizeof (text)))
        return "<failed>";
    return text;
}

bool ClapInstance::textToValue (clap_id id, const std::string& text, double& value) const
{
    return params->text_to_value (plugin, id, text.c_str(), &value);
}

uint32_t ClapInstance::latency() const
{
    return latencyExtension->get (plugin);
}

uint32_t ClapInstance::audioPortCount (bool isInput) const
{
    return audioPorts->count (plugin, isInput);
}

bool ClapInstance::audioPortInfo (bool isInput, uint32_t index, clap_audio_port_info_t& info) const
{
    // The CLAP call takes the index before the direction flag.
    return audioPorts->get (plugin, index, isInput, &info);
}

bool ClapInstance::saveState (std::vector<uint8_t>& bytes) const
{
    // Bytes from an earlier save are cleared first, so the vector holds only the new state.
    bytes.clear();
    clap_ostream_t stream {};
    stream.ctx = &bytes;
    stream.write = [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
    {
        // Hosts may take less than offered: accept at most 5 bytes a call.
        auto& target = *static_cast<std::vector<uint8_t>*> (s->ctx);
        // A short count makes the plug-in write the rest in further calls; for example, 12 bytes
        // arrive as 5, 5 and 2.
        const auto taken = std::min<uint64_t> (size, 5);
        auto* data = static_cast<const uint8_t*> (buffer);
        target.insert (target.end(), data, data + taken);
        return (int64_t) taken;
    };
    return state->save (plugin, &stream);
}

bool ClapInstance::loadState (const std::vector<uint8_t>& bytes, size_t chunkSize)
{
    struct Reader
    {
        const std::vector<uint8_t>& bytes;
        size_t position;
        size_t chunk;
    } reader { bytes, 0, std::max<size_t> (1, chunkSize) };

    clap_istream_t stream {};
    stream.ctx = &reader;
    stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& r = *static_cast<Reader*> (s->ctx);
        // Each read returns at most one chunk and 0 at the end, which signals end of stream; 10
        // bytes with chunk 4 read as 4, 4, 2 and then 0.
        const auto n = std::min<uint64_t> ({ size, (uint64_t) r.chunk, (uint64_t) (r.bytes.size() - r.position) });
        if (n > 0) // an empty state has no data pointer to copy from
            std::memcpy (buffer, r.bytes.data() + r.position, (size_t) n);
        r.position += (size_t) n;
        return (int64_t) n;
    };
    return state->load (plugin, &stream);
}
} // namespace temolan::testhost
