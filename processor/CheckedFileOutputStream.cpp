/*
 * Creates a new file with exclusive-create open, queues writes in one heap buffer, and sends them
 * to the descriptor when the buffer would overflow, on a seek to a new position, on flush, and in
 * the destructor. Any failed open, write, seek or close sets the shared Status flag and is never
 * cleared. createStereoWriter hands a stream to a format writer, which then owns it. The Status
 * can be read after the writer is gone.
 */
#include "processor/CheckedFileOutputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace temolan
{
// bufferSize is at least 1, so a request for 0 still gets a buffer. A null status gets a fresh one
// of its own.
CheckedFileOutputStream::CheckedFileOutputStream (const juce::File& file, size_t bufferSizeBytes,
                                                  std::shared_ptr<Status> sharedStatus)
    : bufferSize (juce::jmax ((size_t) 1, bufferSizeBytes)),
      status (sharedStatus != nullptr ? std::move (sharedStatus) : std::make_shared<Status>())
{
    buffer.malloc (bufferSize);

    // O_EXCL: a new, empty file or nothing; never the tail of an older file.
    do
        fileDescriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fileDescriptor < 0 && errno == EINTR);

    // openError keeps errno for pathWasTaken. From here every write, setPosition and
    // writeBufferOut fails through fail().
    if (fileDescriptor < 0)
    {
        openError = errno;
        status->failed = true;
        return;
    }

    // Marks the file as in use for as long as this stream, or a descriptor duplicated from it,
    // stays open: whoever tidies up stale files of this kind leaves a locked one alone.
    ::flock (fileDescriptor, LOCK_EX | LOCK_NB);
}

int CheckedFileOutputStream::duplicateDescriptor() const noexcept
{
    return fileDescriptor >= 0 ? ::fcntl (fileDescriptor, F_DUPFD_CLOEXEC, 0) : -1;
}

CheckedFileOutputStream::~CheckedFileOutputStream()
{
    if (fileDescriptor < 0)
        return;

    flushBuffer();

    // Some file systems report a failed write-back only when the file is closed.
    if (::close (fileDescriptor) != 0)
        fail();
}

bool CheckedFileOutputStream::pathWasTaken() const noexcept
{
    return openError == EEXIST;
}

bool CheckedFileOutputStream::fail()
{
    status->failed = true;
    return false;
}

bool CheckedFileOutputStream::writeToFile (const char* data, size_t numBytes)
{
    // write(2) may take fewer bytes than asked, so it loops. A return of 0 counts as failure, so a
    // call that never progresses cannot loop forever.
    while (numBytes > 0)
    {
        const auto written = ::write (fileDescriptor, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail();

        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}

bool CheckedFileOutputStream::flushBuffer()
{
    if (bytesInBuffer == 0)
        return true;

    // The buffer is emptied before the write. A failed write drops those bytes instead of retrying
    // them on the next flush, and the status already records the loss.
    const auto count = bytesInBuffer;
    bytesInBuffer = 0;
    return writeToFile (buffer.get(), count);
}

void CheckedFileOutputStream::flush()
{
    if (fileDescriptor >= 0)
        flushBuffer();
}

bool CheckedFileOutputStream::writeBufferOut()
{
    return fileDescriptor >= 0 ? flushBuffer() : fail();
}

bool CheckedFileOutputStream::setPosition (juce::int64 newPosition)
{
    if (fileDescriptor < 0 || newPosition < 0)
        return fail();

    // Seeking to the current position writes nothing, so buffered bytes stay queued.
    if (newPosition == position)
        return true;

    if (! flushBuffer())
        return false;

    if (::lseek (fileDescriptor, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
        return fail();

    position = newPosition;
    return true;
}

bool CheckedFileOutputStream::write (const void* data, size_t numBytes)
{
    if (fileDescriptor < 0)
        return fail();

    if (numBytes == 0)
        return true;

    const auto* bytes = static_cast<const char*> (data);
    // position counts bytes accepted, whether buffered or written, which is what getPosition
    // reports to the writer.
    position += (juce::int64) numBytes;

    // With a bufferSize of 4096 and 4000 bytes buffered, a 200-byte write flushes the 4000, then
    // copies the 200 into the empty buffer. A 5000-byte write goes straight to the file after the
    // flush.
    if (bytesInBuffer + numBytes <= bufferSize)
    {
        std::memcpy (buffer.get() + bytesInBuffer, bytes, numBytes);
        bytesInBuffer += numBytes;
        return true;
    }

    if (! flushBuffer())
        return false;

    if (numBytes < bufferSize)
    {
        std::memcpy (buffer.get(), bytes, numBytes);
        bytesInBuffer = numBytes;
        return true;
    }

    return writeToFile (bytes, numBytes);
}

std::unique_ptr<juce::AudioFormatWriter> createStereoWriter (juce::AudioFormat& format,
                                                             std::unique_ptr<CheckedFileOutputStream> stream,
                                                             const juce::File& file, double sampleRate,
                                                             int bitsPerSample, int quality)
{
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, 2, bitsPerSample, {}, quality));

    // Resetting runs the destructor, which closes the descriptor and so drops the lock before the
    // empty file is deleted.
    if (writer == nullptr)
    {
        // JUCE takes the stream only when it succeeds.
        stream.reset();
        file.deleteFile();
        return {};
    }

    stream.release(); // now owned by the writer
    return writer;
}
} // namespace temolan
