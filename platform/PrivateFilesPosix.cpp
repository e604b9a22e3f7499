/*
 * Backs the private-file helpers with POSIX calls: random bytes come from getrandom where
 * available, else /dev/urandom; folders are made at 0700 and checked with lstat; new files are
 * opened exclusively at 0600 and wrapped in a stream that writes through writeWhole.
 */
#include "platform/PrivateFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if JUCE_LINUX || JUCE_BSD
 #include <sys/random.h>
#endif

namespace bmc::platform
{
namespace
{
bool readRandomBytes (void* destination, size_t size)
{
    auto* bytes = static_cast<char*> (destination);
    size_t done = 0;

   #if JUCE_LINUX || JUCE_BSD
    // Each getrandom call may return fewer bytes than asked, and a signal only repeats the call.
    while (done < size)
    {
        const auto n = ::getrandom (bytes + done, size - done, 0);
        if (n > 0)
            done += (size_t) n;
        else if (n < 0 && errno != EINTR)
            break;
    }
    if (done == size)
        return true;
    // Any failure restarts the whole read from /dev/urandom, overwriting what getrandom had
    // already filled in.
    done = 0;
   #endif

    const int fd = ::open ("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;

    // End of file, or any error other than EINTR, stops the loop, and the shortfall makes the
    // result false.
    while (done < size)
    {
        const auto n = ::read (fd, bytes + done, size - done);
        if (n > 0)
            done += (size_t) n;
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close (fd);
    return done == size;
}

// An OutputStream over a file descriptor that it owns.
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (int fileDescriptor) : fd (fileDescriptor) {}
    ~DescriptorOutputStream() override { ::close (fd); }

    // Each write goes straight to the descriptor, so there is nothing held back to flush; the
    // stream cannot seek, and its position is the count of bytes written.
    void flush() override {}
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    bool write (const void* data, size_t numBytes) override
    {
        if (! writeWhole (fd, data, numBytes))
            return false;
        position += (juce::int64) numBytes;
        return true;
    }

private:
    int fd;
    juce::int64 position = 0;
};
} // namespace

std::optional<juce::uint64> secureRandom64()
{
    juce::uint64 value = 0;
    if (! readRandomBytes (&value, sizeof (value)))
        return std::nullopt;
    return value;
}

bool writeWhole (int descriptor, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto n = ::write (descriptor, bytes, size);

        if (n < 0 && errno == EINTR)
            continue;
        // A write that reports zero bytes ends the loop as a failure instead of repeating forever.
        if (n <= 0)
            return false;

        bytes += n;
        size -= (size_t) n;
    }

    return true;
}

bool ensurePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return false;

    // The umask can only narrow the mode, so a folder made here never grants group or others any
    // right.
    if (::mkdir (path.toRawUTF8(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;

    // Someone else's folder (or a link to one) in a shared temporary folder could let them
    // swap the installer between its checks and its start.
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails S_ISDIR; the group and other
    // permission bits must all be clear.
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return false;
    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

bool createPrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    return path.isNotEmpty() && ::mkdir (path.toRawUTF8(), 0700) == 0;
}

std::unique_ptr<juce::OutputStream> createNewPrivateFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};

    // O_EXCL with O_CREAT fails on any existing name, a dangling link included, so the descriptor
    // is always for a file made by this call.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    return std::make_unique<DescriptorOutputStream> (fd);
}

} // namespace bmc::platform
