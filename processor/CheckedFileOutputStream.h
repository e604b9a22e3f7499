#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace temolan
{
/** A buffered output stream onto a file that it creates itself, empty, and that notices
    every failed write, seek or close.

    JUCE's FileOutputStream appends to whatever the file already holds and loses the result
    of the buffer flush that a seek or its destructor performs, so a full disk can end in a
    file that looks finished. Audio format writers own and delete their stream; the status
    is shared so that the owner of the job can still read it after the writer is gone. */
class CheckedFileOutputStream : public juce::OutputStream
{
public:
    struct Status
    {
        std::atomic<bool> failed { false };
    };

    /** Creates the file, which must not exist yet (an existing file or link at the path is
        never opened, truncated or followed), opens it for writing and holds an exclusive
        flock(2) on it while it is open. */
    CheckedFileOutputStream (const juce::File& file, size_t bufferSizeBytes, std::shared_ptr<Status> status);
    ~CheckedFileOutputStream() override;

    bool openedOk() const noexcept { return fileDescriptor >= 0; }
    /** True when opening failed because something already stands at the path. */
    bool pathWasTaken() const noexcept;
    /** A new descriptor of the same open file (close-on-exec), which keeps its lock held after
        this stream is gone; -1 when not open. The caller closes it. */
    int duplicateDescriptor() const noexcept;

    void flush() override;
    /** Writes the buffer out to the file; false when that failed (flush tells nothing). */
    bool writeBufferOut();
    /** The open file's descriptor (-1 when opening failed), for a second handle on the same
        file. The stream keeps owning it. */
    int getDescriptor() const noexcept { return fileDescriptor; }
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

private:
    bool flushBuffer();
    bool writeToFile (const char* data, size_t numBytes);
    bool fail();

    int fileDescriptor = -1;
    int openError = 0;
    juce::HeapBlock<char> buffer;
    size_t bufferSize = 0, bytesInBuffer = 0;
    juce::int64 position = 0;
    std::shared_ptr<Status> status;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileOutputStream)
};

/** A stereo writer of the format on an opened stream of file, which the writer then owns. When
    the format refuses, the stream is closed and the empty file it created is removed. */
std::unique_ptr<juce::AudioFormatWriter> createStereoWriter (juce::AudioFormat& format,
                                                             std::unique_ptr<CheckedFileOutputStream> stream,
                                                             const juce::File& file, double sampleRate,
                                                             int bitsPerSample, int quality);
} // namespace temolan
