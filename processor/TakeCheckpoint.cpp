#include "processor/TakeCheckpoint.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
// "fLaC", then the STREAMINFO block's 4-byte header; the sample count is in the low nibble of
// the data's byte 13 and its bytes 14 to 17, after the rate, channels and bits per sample.
constexpr juce::int64 flacSampleCountOffset = 4 + 4 + 13;
constexpr juce::int64 flacTwoBlocks = 2 * 4096;
constexpr juce::int64 flacLargestCount = (juce::int64 (1) << 36) - 1;
} // namespace

TakeCheckpoint::TakeCheckpoint (Container kind, CheckedFileOutputStream& output, const juce::File& file)
    : container (kind), stream (output), folder (file.getParentDirectory())
{
}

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
    else if (container == Container::flac)
        ok = writeFlacSampleCount (flacSamplesOnDisk (samplesWritten), (unsigned int) writer.getBitsPerSample());

    ok = stream.flushToDisk() && ok;
    syncFolderOnce();
    return ok;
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

void TakeCheckpoint::syncFolderOnce()
{
    // The take's name in its folder must reach the disk too, once, for a power cut.
    if (std::exchange (folderSynced, true))
        return;

    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor >= 0)
    {
        ::fsync (descriptor);
        ::close (descriptor);
    }
}
