/*
 * Writes a file's replacement into an exclusively created, flock-locked temporary in the same
 * folder, syncs it and renames it over the target, trying a new random name when the name is taken
 * or the new file vanishes. Leftovers of interrupted saves are found by name, either this scheme's
 * "<target>.saving-<8 hex>" or JUCE's "_temp<hex>" form. Each leftover is opened without following
 * links and locked without blocking. It is then removed when empty or equal to the target, or
 * renamed to the first free ".interrupted" name. Every built name is shortened by bytes to stay
 * within 255.
 */
#include "platform/ReplacedFiles.h"

#include "platform/PrivateFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bmc::platform::replacedFiles
{
namespace
{
constexpr const char* temporaryMark = ".saving-";
constexpr int randomDigits = 8;
constexpr size_t longestFileName = 255; // bytes, on every file system in use here

// Leftovers are small text files; anything larger is not compared, only set aside.
constexpr juce::int64 largestComparedBytes = 16 << 20;

juce::String randomPart()
{
    // When the secure source cannot be read, JUCE's system random is used instead; only the low 32
    // bits are kept, as 8 hex digits padded with zeros, so 0x1a2b gives 00001a2b.
    const auto random = secureRandom64().value_or ((juce::uint64) juce::Random::getSystemRandom().nextInt64());
    return juce::String::toHexString ((juce::int64) (random & 0xffffffffu)).paddedLeft ('0', randomDigits);
}

// The target's name as far as it fits with the temporary's own part: a name near the limit
// would otherwise have no temporary at all.
juce::String shortenedToFit (const juce::String& name, size_t room)
{
    auto shortened = name;

    // Drops whole characters from the end until the UTF-8 byte count fits, so a multi-byte
    // character is never split; a room of 0 gives an empty name.
    while (shortened.isNotEmpty() && shortened.getNumBytesAsUTF8() > room)
        shortened = shortened.dropLastCharacters (1);

    return shortened;
}

bool readAll (int descriptor, juce::MemoryBlock& into, juce::int64 size)
{
    into.setSize ((size_t) size);
    size_t done = 0;

    while (done < (size_t) size)
    {
        // pread at an explicit offset reads from 0 whatever the descriptor's own position is; a
        // zero return means the file is now shorter than size, which fails the read.
        const auto n = ::pread (descriptor, static_cast<char*> (into.getData()) + done, (size_t) size - done, (off_t) done);

        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;

        done += (size_t) n;
    }

    return true;
}

bool holdsTheSameAs (int descriptor, juce::int64 size, const juce::File& target)
{
    if (size > largestComparedBytes)
        return false;

    // O_NONBLOCK keeps the open from hanging on a FIFO under the target's name; fstat then
    // requires a regular file of exactly the same size before any byte is read.
    const int other = ::open (target.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (other < 0)
        return false;

    struct stat info {};
    juce::MemoryBlock mine, theirs;
    const bool same = ::fstat (other, &info) == 0 && S_ISREG (info.st_mode) && info.st_size == size
                   && readAll (descriptor, mine, size) && readAll (other, theirs, size) && mine == theirs;
    ::close (other);
    return same;
}

juce::File freeSetAsideFile (const juce::File& target)
{
    for (int number = 1; number <= maximumSetAsideFiles; ++number)
    {
        const auto aside = getSetAsideFile (target, number);
        struct stat info {};

        // Only a name that lstat reports as missing counts as free; an existing file or link, or
        // any other error, moves on to the next number, and after 10 an empty File is returned.
        if (::lstat (aside.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT)
            return aside;
    }

    return {};
}
} // namespace

juce::String temporaryPrefixFor (const juce::File& target)
{
    // 255 minus 8 bytes for ".saving-" and 8 digits leaves 239 bytes for the target's name.
    const auto room = longestFileName - std::strlen (temporaryMark) - (size_t) randomDigits;
    return shortenedToFit (target.getFileName(), room) + temporaryMark;
}

bool isTemporaryName (const juce::String& fileName)
{
    static const std::regex pattern (R"(.+\.saving-[0-9a-f]{8})");
    return std::regex_match (fileName.toStdString(), pattern);
}

juce::File getSetAsideFile (const juce::File& target, int number)
{
    // Number 1 (or less) gives ".interrupted" and 3 gives ".interrupted.3"; the name is shortened
    // so name plus suffix stays within 255 bytes.
    const auto suffix = number <= 1 ? juce::String (".interrupted") : ".interrupted." + juce::String (number);
    return target.getSiblingFile (shortenedToFit (target.getFileName(), longestFileName - (size_t) suffix.length()) + suffix);
}

bool replaceWithData (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File())
        return false;

    const auto prefix = temporaryPrefixFor (target);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto temporary = target.getSiblingFile (prefix + randomPart());
        const auto path = temporary.getFullPathName();
        // O_EXCL with O_NOFOLLOW never reuses or follows an existing name; EEXIST only draws
        // another random name, for up to 100 tries.
        const int descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }

        // Locked before anything is written, and until the rename: tidying in another process
        // (the plug-in and the standalone program share the folder) leaves a save in progress.
        const bool written = ::flock (descriptor, LOCK_EX) == 0 && writeWhole (descriptor, data, size)
                          && ::fsync (descriptor) == 0;
        // fsync comes before the rename, so the bytes are on disk before the target's name points
        // at them.
        const bool renamed = written && std::rename (path.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

        // errno is saved at once, before unlink and close can overwrite it.
        const int renameError = errno;

        if (! renamed)
            ::unlink (path.toRawUTF8());

        ::close (descriptor);

        // Another program's tidying took the new, still empty file in the moment before it
        // was locked: write it once more under another name.
        if (written && ! renamed && renameError == ENOENT && target.getParentDirectory().isDirectory())
            continue;

        return renamed;
    }

    return false;
}

Settled settleLeftover (const juce::File& leftover, const juce::File& target)
{
    const auto path = leftover.getFullPathName();
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO under that name from blocking the
    // open.
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return Settled::kept;

    struct stat opened {}, named {};
    const bool ours = ::fstat (descriptor, &opened) == 0 && S_ISREG (opened.st_mode) && opened.st_uid == ::geteuid()
                   // A running save holds its temporary locked until the rename.
                   && ::flock (descriptor, LOCK_EX | LOCK_NB) == 0
                   // Still the same file under that name.
                   && ::lstat (path.toRawUTF8(), &named) == 0 && named.st_dev == opened.st_dev
                   && named.st_ino == opened.st_ino;

    auto result = Settled::kept;

    // Moved or removed while the lock is held, so that no save can take the file up in between.
    if (ours)
    {
        // An empty file holds nothing to lose, and one equal to the target adds nothing, so both
        // are removed.
        if (opened.st_size == 0 || holdsTheSameAs (descriptor, opened.st_size, target))
        {
            if (::unlink (path.toRawUTF8()) == 0)
                result = Settled::removed;
        }
        else if (const auto aside = freeSetAsideFile (target); aside != juce::File())
        {
            if (std::rename (path.toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
                result = Settled::setAside;
        }
        else if (::unlink (path.toRawUTF8()) == 0)
        {
            result = Settled::removed;
        }
    }

    ::close (descriptor);
    return result;
}

int settleLeftovers (const juce::File& folder, const juce::String& targetExtension,
                     const std::function<juce::File (const juce::File&)>& oldLeftoverTarget)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return 0;

    int settled = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto name = file.getFileName();
        juce::File target;

        if (isTemporaryName (name))
        {
            // The target is the name up to the last ".saving-", so a.tmpreset.saving-0000abcd
            // settles against a.tmpreset; only targets ending in the extension, in any case, go
            // on.
            target = file.getSiblingFile (name.upToLastOccurrenceOf (temporaryMark, false, false));

            if (! target.getFileName().endsWithIgnoreCase (targetExtension))
                continue;
        }
        else if (oldLeftoverTarget != nullptr)
        {
            target = oldLeftoverTarget (file);
        }

        if (target != juce::File() && settleLeftover (file, target) != Settled::kept)
            ++settled;
    }

    return settled;
}

int settleLeftoversOf (const juce::File& target)
{
    const auto folder = target.getParentDirectory();

    if (target == juce::File() || ! folder.isDirectory())
        return 0;

    const auto prefix = temporaryPrefixFor (target);
    const auto juceStart = target.getFileNameWithoutExtension() + "_temp";
    const auto juceEnd = target.getFileExtension();
    const auto isJuceTemporary = [&] (const juce::String& name)
    {
        if (! name.startsWith (juceStart) || ! name.endsWith (juceEnd))
            return false;

        // For settings.xml, settings_temp3f2a.xml yields the digits 3f2a; 1 to 8 lowercase hex
        // digits are accepted.
        const auto digits = name.substring (juceStart.length(), name.length() - juceEnd.length());
        return digits.length() >= 1 && digits.length() <= 8 && digits.containsOnly ("0123456789abcdef");
    };

    int settled = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        // The prefix must be followed by exactly the 8 random characters, which isTemporaryName
        // then checks are lowercase hex.
        const bool leftover = (name.startsWith (prefix) && name.length() == prefix.length() + randomDigits
                               && isTemporaryName (name))
                           || isJuceTemporary (name);

        if (leftover && settleLeftover (entry.getFile(), target) != Settled::kept)
            ++settled;
    }

    return settled;
}
} // namespace bmc::platform::replacedFiles
