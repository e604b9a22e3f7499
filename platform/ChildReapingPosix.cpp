/*
 * Collects the exit status of ended children by scanning /proc for zombies whose parent is this
 * process and whose name is listed, then calling waitpid without blocking. For ongoing collection,
 * a SIGCHLD handler only writes a byte to a non-blocking pipe, and a callback on JUCE's Linux
 * event loop drains the pipe and runs the scan on the message thread. The pipe is created once, so
 * a second setup call returns false.
 */
#include "platform/ChildReaping.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bmc::platform
{
namespace
{
int wakeUpPipe[2] = { -1, -1 };

// A write that fails on a full pipe does no harm: a byte already waiting triggers the scan.
extern "C" void onChildEnded (int)
{
    // Only async-signal-safe calls here.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (wakeUpPipe[1], &byte, 1);
    errno = savedErrno;
}

struct ProcessEntry
{
    int pid = 0;
    int parent = 0;
    char state = 0;
    juce::String name;
};

// /proc/<pid>/stat: "pid (name) state ppid ...", where the name may itself hold spaces and
// parentheses, so it runs to the last ')'.
bool readProcessEntry (const juce::String& stat, ProcessEntry& entry)
{
    // /proc files report a size of 0, so JUCE's whole-file readers read nothing.
    char bytes[512] = {};
    const int descriptor = ::open (stat.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // One byte is kept back so the buffer stays terminated.
    const auto length = ::read (descriptor, bytes, sizeof (bytes) - 1);
    ::close (descriptor);
    if (length <= 0)
        return false;
    const auto text = juce::String::fromUTF8 (bytes, (int) length);
    const int open = text.indexOfChar ('(');
    const int close = text.lastIndexOfChar (')');
    if (open < 0 || close < open)
        return false;
    // After the closing parenthesis the first field is the state and the second the parent's pid.
    const auto fields = juce::StringArray::fromTokens (text.substring (close + 1).trimStart(), " ", {});
    if (fields.size() < 2)
        return false;
    entry.pid = text.substring (0, open).trim().getIntValue();
    entry.name = text.substring (open + 1, close);
    entry.state = (char) fields[0][0];
    entry.parent = fields[1].getIntValue();
    return entry.pid > 0;
}
} // namespace

int reapEndedChildren (const juce::StringArray& programNames)
{
    const int self = (int) ::getpid();
    int reaped = 0;

    auto* processes = ::opendir ("/proc");
    if (processes == nullptr)
        return 0;

    while (const auto* item = ::readdir (processes))
    {
        const juce::String name (item->d_name);
        // Only numeric entries of /proc are processes.
        if (name.isEmpty() || ! name.containsOnly ("0123456789"))
            continue;

        ProcessEntry entry;
        if (! readProcessEntry ("/proc/" + name + "/stat", entry))
            continue;
        if (entry.parent != self || entry.state != 'Z' || ! programNames.contains (entry.name))
            continue;

        int status = 0;
        // WNOHANG never blocks; the count rises only when this very child was collected.
        if (::waitpid ((pid_t) entry.pid, &status, WNOHANG) == (pid_t) entry.pid)
            ++reaped;
    }

    ::closedir (processes);
    return reaped;
}

bool reapChildrenAsTheyEnd (const juce::StringArray& programNames)
{
    // Non-blocking, so neither the handler nor the draining loop can stall.
    if (wakeUpPipe[0] >= 0 || ::pipe2 (wakeUpPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;

    juce::LinuxEventLoop::registerFdCallback (wakeUpPipe[0], [programNames] (int descriptor)
    {
        char bytes[64];
        // Several signals coalesce into one drain and a single scan.
        while (::read (descriptor, bytes, sizeof (bytes)) > 0) {}
        reapEndedChildren (programNames);
    });

    struct sigaction action {};
    action.sa_handler = onChildEnded;
    sigemptyset (&action.sa_mask);
    // Stopped children are no concern; calls the signal lands in are resumed.
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    if (::sigaction (SIGCHLD, &action, nullptr) != 0)
        return false;

    // Children that ended before now sent their signal to nobody.
    reapEndedChildren (programNames);
    return true;
}
} // namespace bmc::platform
