#include "processor/TakeCheckpoint.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace temolan
{
namespace
{
// "fLaC", then the STREAMINFO block's 4-byte header; the sample count is in the low nibble of
// the data's byte 13 and its bytes 14 to 17, after the rate, channels and bits per sample.
constexpr juce::int64 flacSampleCountOffset = 4 + 4 + 13;
constexpr juce::int64 flacTwoBlocks = 2 * 4096;
constexpr juce::int64 flacLargestCount = (juce::int64) ((juce::uint64 (1) << 36) - 1);

void syncFolder (const juce::File& folder)
{
    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor >= 0)
    {
        ::fsync (descriptor);
        ::close (descriptor);
    }
}
} // namespace

/** Waits for the disk on a thread of its own: on its own handle of the take (the stream's may
    be closed at any time), the data once per request, and once the take's folder, so that the
    new name survives a power cut too. */
class TakeCheckpoint::DiskSync : private juce::Thread
{
public:
    DiskSync (int streamDescriptor, const juce::File& file)
        : juce::Thread ("TEMOLAN recording sync"),
          descriptor (streamDescriptor >= 0 ? ::fcntl (streamDescriptor, F_DUPFD_CLOEXEC, 0) : -1),
          folder (file.getParentDirectory())
    {
        if (descriptor >= 0)
            startThread (juce::Thread::Priority::low);
    }

    ~DiskSync() override
    {
        signalThreadShouldExit();
        requested.signal();
        stopThread (-1);

        if (descriptor >= 0)
            ::close (descriptor);
    }

    void request() { requested.signal(); }
    bool hasFailed() const noexcept { return failed.load(); }

private:
    void run() override
    {
        bool folderSynced = false;

        while (! threadShouldExit())
        {
            requested.wait (-1);

            if (threadShouldExit())
                return;

            int result;
            do
                result = ::fdatasync (descriptor);
            while (result != 0 && errno == EINTR);

            // A file system that cannot sync (EINVAL) still holds what was written.
            if (result != 0 && errno != EINVAL)
                failed = true;

            if (! std::exchange (folderSynced, true))
                syncFolder (folder);
        }
    }

    const int descriptor;
    const juce::File folder;
    juce::WaitableEvent requested;
    std::atomic<bool> failed { false };
};

TakeCheckpoint::TakeCheckpoint (Container kind, CheckedFileOutputStream& output, const juce::File& file)
    : container (kind), stream (output), diskSync (std::make_unique<DiskSync> (output.getDescriptor(), file))
{
}

TakeCheckpoint::~TakeCheckpoint() = default;

juce::int64 TakeCheckpoint::flacSamplesOnDisk (juce::int64 samplesWritten) noexcept
{
    return juce::jlimit ((juce::int64) 0, flacLargestCount, samplesWritten - flacTwoBlocks);
}

bool TakeCheckpoint::update (juce::AudioFormatWriter& writer, juce::int64 samplesWritten)
{
    bool ok = true;

    if (container == Container::wav)
        ok = writer.flush(); // rewrites the header's sizes and returns to the end
    else if (container == Container::ogg)
        ok = writer.flush(); // closes the page being filled
    else
        ok = writeFlacSampleCount (flacSamplesOnDisk (samplesWritten), (unsigned int) writer.getBitsPerSample());

    ok = stream.writeBufferOut() && ok;
    diskSync->request();
    return ok && ! diskSync->hasFailed();
}

bool TakeCheckpoint::writeFlacSampleCount (juce::int64 total, unsigned int bitsPerSample)
{
    const auto end = stream.getPosition();

    // The encoder writes its STREAMINFO when it starts; without it there is nothing to mend.
    if (end < flacSampleCountOffset + 5 || bitsPerSample < 1 || bitsPerSample > 32)
        return true;

    const auto count = (juce::uint64) total;
    const unsigned char bytes[5] = {
        (unsigned char) ((((bitsPerSample - 1) & 0x0f) << 4) | ((count >> 32) & 0x0f)),
        (unsigned char) ((count >> 24) & 0xff), (unsigned char) ((count >> 16) & 0xff),
        (unsigned char) ((count >> 8) & 0xff), (unsigned char) (count & 0xff)
    };

    const bool written = stream.setPosition (flacSampleCountOffset) && stream.write (bytes, sizeof (bytes));
    return stream.setPosition (end) && written;
}
} // namespace temolan
