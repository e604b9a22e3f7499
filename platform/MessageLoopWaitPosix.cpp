#include "MessageLoopWait.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace bmc::platform
{
struct MessageLoopWait::DescriptorsChanged final : juce::LinuxEventLoopInternal::Listener
{
    explicit DescriptorsChanged (MessageLoopWait& w) : wait (w)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~DescriptorsChanged() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    }

    void fdCallbacksChanged() override { wait.wake(); }

    MessageLoopWait& wait;
};

MessageLoopWait::MessageLoopWait()
{
    wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    descriptorsChanged = std::make_unique<DescriptorsChanged> (*this);
}

MessageLoopWait::~MessageLoopWait()
{
    descriptorsChanged.reset();
    if (wakeFd >= 0)
        ::close (wakeFd);
}

void MessageLoopWait::wait()
{
    // Without a descriptor to be woken by, the thread could never be stopped: it looks again
    // every millisecond, as JUCE's threads do.
    if (wakeFd < 0)
    {
        juce::Thread::sleep (1);
        return;
    }

    std::vector<pollfd> descriptors { { wakeFd, POLLIN, 0 } };
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        descriptors.push_back ({ fd, POLLIN, 0 });

    // JUCE's loop registers every descriptor for reading, and finds it ready the same way.
    int ready = -1;
    do
        ready = ::poll (descriptors.data(), (nfds_t) descriptors.size(), -1);
    while (ready < 0 && errno == EINTR);

    // A poll that cannot wait must not turn the caller's loop into a spin.
    if (ready < 0)
    {
        juce::Thread::sleep (1);
        return;
    }

    if (descriptors[0].revents != 0)
    {
        std::uint64_t wakes = 0;
        [[maybe_unused]] const auto read = ::read (wakeFd, &wakes, sizeof (wakes));
    }
}

void MessageLoopWait::wake() noexcept
{
    if (wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
}
} // namespace bmc::platform
