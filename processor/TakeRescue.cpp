#include "processor/TakeRescue.h"

#include "processor/CheckedFileOutputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace temolan
{
namespace
{
int openForReading (const char* path)
{
    int descriptor;
    do
        descriptor = ::open (path, O_RDONLY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}
} // namespace

juce::File numberedTakeName (const juce::File& file, int number)
{
    if (number < 2)
        return file;

    return file.getSiblingFile (file.getFileNameWithoutExtension() + " (" + juce::String (number) + ")"
                                + file.getFileExtension());
}

TakeRescue::TakeRescue (int writeDescriptor, const juce::File& file)
{
    // Through the descriptor, so that the handle is on the very file being written even if
    // something else stands at the path by now; by path where /proc is not mounted.
    if (writeDescriptor >= 0)
        readDescriptor = openForReading (("/proc/self/fd/" + juce::String (writeDescriptor)).toRawUTF8());

    if (readDescriptor < 0)
        readDescriptor = openForReading (file.getFullPathName().toRawUTF8());
}

TakeRescue::~TakeRescue()
{
    if (readDescriptor >= 0)
        ::close (readDescriptor);
}

bool TakeRescue::stillInPlace (const juce::File& file) const
{
    struct stat held {}, atPath {};

    if (::stat (file.getFullPathName().toRawUTF8(), &atPath) != 0)
        return false;

    if (readDescriptor < 0 || ::fstat (readDescriptor, &held) != 0)
        return true; // something stands there, and nothing else can be told

    return held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino && held.st_nlink > 0;
}

int TakeRescue::copyInto (const juce::File& target) const
{
    auto status = std::make_shared<CheckedFileOutputStream::Status>();
    bool failed = false;

    {
        CheckedFileOutputStream output (target, (size_t) 1 << 20, status);

        if (! output.openedOk())
            return output.pathWasTaken() ? EEXIST : EACCES;

        std::vector<char> buffer ((size_t) 1 << 16);

        for (off_t offset = 0;;)
        {
            const auto got = ::pread (readDescriptor, buffer.data(), buffer.size(), offset);

            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                failed = got < 0;
                break;
            }
            if (! output.write (buffer.data(), (size_t) got))
                break;

            offset += got;
        }

        // The take exists only here now: on the disk before it counts as saved.
        if (output.writeBufferOut() && ::fdatasync (output.getDescriptor()) != 0 && errno != EINVAL)
            failed = true;
    } // closing reports a failed write-back too

    if (! failed && ! status->failed.load())
        return 0;

    target.deleteFile();
    return EIO;
}

TakeRescue::Outcome TakeRescue::restore (juce::File& file)
{
    if (stillInPlace (file))
        return Outcome::inPlace;

    if (readDescriptor < 0)
        return Outcome::lost;

    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::File folders[] = { file.getParentDirectory(), home };

    for (const auto& folder : folders)
    {
        if (folder == juce::File() || ! folder.createDirectory())
            continue;

        const auto wanted = folder.getChildFile (file.getFileName());

        for (int attempt = 1; attempt <= maxTakeNameAttempts; ++attempt)
        {
            const auto target = numberedTakeName (wanted, attempt);

            const int result = copyInto (target);

            if (result == 0)
            {
                file = target;
                return Outcome::writtenBack;
            }

            // Only a taken name is worth another try; any other failure belongs to the folder.
            if (result != EEXIST)
                break;
        }
    }

    return Outcome::lost;
}
} // namespace temolan
