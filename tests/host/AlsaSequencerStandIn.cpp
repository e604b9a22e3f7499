// A stand-in for the ALSA sequencer, preloaded into Qtractor where the machine has none (a
// container without /dev/snd): Qtractor starts its engine, JACK's audio included, only once its
// MIDI engine has a sequencer client. Every call on a sequencer handle is answered here as by
// a sequencer with no other clients and no events; everything else stays libasound's.

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
// The state behind each handle that snd_seq_open gives out: the handle is this struct's address
// cast to snd_seq_t*, so every handle passed below must come from snd_seq_open here.
struct StandIn
{
    int pipe[2] = { -1, -1 };   // never written: its read end is the poll descriptor
    // Numbers the simple ports of one handle from 0 upwards, so each gets its own.
    int nextPort = 0;
};
} // namespace

// C linkage and default visibility give these functions the names libasound exports, so while this
// library is preloaded the program's calls to them land here.
extern "C"
{
__attribute__ ((visibility ("default"))) int snd_seq_open (snd_seq_t** handle, const char*, int, int)
{
    // The pipe gives the handle a real descriptor to poll; if it cannot be made, the struct is
    // freed and the call fails with -ENOMEM.
    auto* seq = new StandIn;
    if (::pipe (seq->pipe) != 0)
    {
        delete seq;
        return -ENOMEM;
    }
    *handle = reinterpret_cast<snd_seq_t*> (seq);
    return 0;
}

__attribute__ ((visibility ("default"))) int snd_seq_close (snd_seq_t* handle)
{
    // Both pipe ends are closed before the struct is freed, so no descriptor outlives the handle.
    auto* seq = reinterpret_cast<StandIn*> (handle);
    ::close (seq->pipe[0]);
    ::close (seq->pipe[1]);
    delete seq;
    return 0;
}

// Defines a function that ignores its arguments and returns the fixed result.
#define TEMOLAN_ANSWER(name, params, result) \
    __attribute__ ((visibility ("default"))) int name params { return result; }

// Nothing is ever pending, and every query answers -ENOENT, so a scan of clients, ports or
// subscribers ends at once with none found.
TEMOLAN_ANSWER (snd_seq_client_id, (snd_seq_t*), 128)
TEMOLAN_ANSWER (snd_seq_set_client_name, (snd_seq_t*, const char*), 0)
TEMOLAN_ANSWER (snd_seq_delete_simple_port, (snd_seq_t*, int), 0)
TEMOLAN_ANSWER (snd_seq_alloc_queue, (snd_seq_t*), 0)
TEMOLAN_ANSWER (snd_seq_free_queue, (snd_seq_t*, int), 0)
TEMOLAN_ANSWER (snd_seq_control_queue, (snd_seq_t*, int, int, int, snd_seq_event_t*), 0)
TEMOLAN_ANSWER (snd_seq_drain_output, (snd_seq_t*), 0)
TEMOLAN_ANSWER (snd_seq_drop_input, (snd_seq_t*), 0)
TEMOLAN_ANSWER (snd_seq_drop_output, (snd_seq_t*), 0)
TEMOLAN_ANSWER (snd_seq_event_input_pending, (snd_seq_t*, int), 0)
TEMOLAN_ANSWER (snd_seq_event_output, (snd_seq_t*, snd_seq_event_t*), 0)
TEMOLAN_ANSWER (snd_seq_event_output_direct, (snd_seq_t*, snd_seq_event_t*), 0)
TEMOLAN_ANSWER (snd_seq_get_any_client_info, (snd_seq_t*, int, snd_seq_client_info_t*), -ENOENT)
TEMOLAN_ANSWER (snd_seq_get_any_port_info, (snd_seq_t*, int, int, snd_seq_port_info_t*), -ENOENT)
TEMOLAN_ANSWER (snd_seq_set_port_info, (snd_seq_t*, int, snd_seq_port_info_t*), 0)
TEMOLAN_ANSWER (snd_seq_set_queue_tempo, (snd_seq_t*, int, snd_seq_queue_tempo_t*), 0)
TEMOLAN_ANSWER (snd_seq_set_queue_timer, (snd_seq_t*, int, snd_seq_queue_timer_t*), 0)
TEMOLAN_ANSWER (snd_seq_query_next_client, (snd_seq_t*, snd_seq_client_info_t*), -ENOENT)
TEMOLAN_ANSWER (snd_seq_query_next_port, (snd_seq_t*, snd_seq_port_info_t*), -ENOENT)
TEMOLAN_ANSWER (snd_seq_query_port_subscribers, (snd_seq_t*, snd_seq_query_subscribe_t*), -ENOENT)
TEMOLAN_ANSWER (snd_seq_remove_events, (snd_seq_t*, snd_seq_remove_events_t*), 0)
TEMOLAN_ANSWER (snd_seq_subscribe_port, (snd_seq_t*, snd_seq_port_subscribe_t*), 0)
TEMOLAN_ANSWER (snd_seq_unsubscribe_port, (snd_seq_t*, snd_seq_port_subscribe_t*), 0)
TEMOLAN_ANSWER (snd_seq_poll_descriptors_count, (snd_seq_t*, short), 1)

__attribute__ ((visibility ("default"))) int snd_seq_create_simple_port (snd_seq_t* handle, const char*, unsigned int, unsigned int)
{
    // Post-increment: the first port is 0, the next 1, and so on.
    return reinterpret_cast<StandIn*> (handle)->nextPort++;
}

__attribute__ ((visibility ("default"))) int snd_seq_poll_descriptors (snd_seq_t* handle, struct pollfd* fds, unsigned int space, short events)
{
    // With no room in fds nothing is written; otherwise exactly one entry, the count that
    // snd_seq_poll_descriptors_count reports.
    if (space < 1)
        return 0;
    // Nothing writes the pipe, so its read end never becomes readable and a poll on it wakes only
    // by timeout or other descriptors.
    fds[0] = { reinterpret_cast<StandIn*> (handle)->pipe[0], events, 0 };
    return 1;
}

__attribute__ ((visibility ("default"))) int snd_seq_event_input (snd_seq_t*, snd_seq_event_t** event)
{
    *event = nullptr;
    // No event ever arrives: a null event and -EAGAIN, as from an empty queue read without
    // blocking.
    return -EAGAIN;
}

__attribute__ ((visibility ("default"))) int snd_seq_get_port_info (snd_seq_t*, int port, snd_seq_port_info_t* info)
{
    // Zeroed by libasound's own size of the opaque struct, so every field but the port number
    // reads back as 0.
    std::memset (info, 0, snd_seq_port_info_sizeof());
    snd_seq_port_info_set_port (info, port);
    return 0;
}

__attribute__ ((visibility ("default"))) int snd_seq_get_queue_status (snd_seq_t*, int, snd_seq_queue_status_t* status)
{
    // The queue status reads back all zero.
    std::memset (status, 0, snd_seq_queue_status_sizeof());
    return 0;
}

__attribute__ ((visibility ("default"))) int snd_seq_get_queue_tempo (snd_seq_t*, int, snd_seq_queue_tempo_t* tempo)
{
    // The tempo reads back all zero, whatever was set before.
    std::memset (tempo, 0, snd_seq_queue_tempo_sizeof());
    return 0;
}
}
