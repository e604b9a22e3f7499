#include "processor/ExportTemporaries.h"

#include <cstring>
#include <fcntl.h>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace temolan::exportTemporaries
{
namespace
{
// What a temporary file holds from the moment its writer flushed anything: a WAV header.
bool isEmptyOrWav (int descriptor, const struct stat& info)
{
    if (info.st_size == 0)
        return true;

    char header[12] = {};

    if (::pread (descriptor, header, sizeof (header), 0) != (ssize_t) sizeof (header))
        return false;

    return (std::memcmp (header, "RIFF", 4) == 0 || std::memcmp (header, "RF64", 4) == 0)
        && std::memcmp (header + 8, "WAVE", 4) == 0;
}

bool isStale (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    struct stat opened {}, named {};
    const bool stale = ::fstat (descriptor, &opened) == 0 && S_ISREG (opened.st_mode)
                    && opened.st_uid == ::geteuid()
                    // A running export holds its file locked until the file is renamed.
                    && ::flock (descriptor, LOCK_EX | LOCK_NB) == 0
                    && isEmptyOrWav (descriptor, opened)
                    // Still the same file under that name.
                    && ::lstat (path.toRawUTF8(), &named) == 0 && named.st_dev == opened.st_dev
                    && named.st_ino == opened.st_ino;

    // Removed while the lock is held, so that no export can take the file up in between.
    const bool removed = stale && ::unlink (path.toRawUTF8()) == 0;
    ::close (descriptor);
    return removed;
}
} // namespace

bool hasTemporaryName (const juce::String& fileName)
{
    static const std::regex pattern (R"(.+\.part-[0-9a-f]{8}\.wav)");
    return std::regex_match (fileName.toStdString(), pattern);
}

int removeStale (const juce::File& folder)
{
    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.part-*.wav", juce::File::findFiles))
        if (hasTemporaryName (entry.getFile().getFileName()) && isStale (entry.getFile()))
            ++removed;

    return removed;
}

void copyModeAndOwner (int descriptor, const juce::File& replaced)
{
    struct stat info {};

    if (descriptor < 0 || ::stat (replaced.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return;

    // The owner first: changing it may clear the set-id bits that the mode then restores.
    // Another user's file keeps this user as owner (only root may give files away), but
    // its group may still carry over.
    if (::fchown (descriptor, info.st_uid, info.st_gid) != 0)
        (void) ::fchown (descriptor, (uid_t) -1, info.st_gid);

    (void) ::fchmod (descriptor, info.st_mode & 07777);
}
} // namespace temolan::exportTemporaries
