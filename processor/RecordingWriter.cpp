#include "processor/RecordingWriter.h"

namespace temolan
{
namespace
{
// How long the writer thread sleeps between looks at the FIFO. At 192 kHz a 65536-sample
// FIFO lasts about 340 ms, so this leaves ample room.
constexpr int drainIntervalMs = 5;
} // namespace

RecordingWriter::RecordingWriter (std::unique_ptr<juce::AudioFormatWriter> formatWriter,
                                  juce::TimeSliceThread& backgroundThread, int fifoSamples,
                                  Checkpoint checkpointToUse)
    // An AbstractFifo holds one sample less than its size.
    : fifo (juce::jmax (1, fifoSamples) + 1),
      buffer ((int) formatWriter->getNumChannels(), juce::jmax (1, fifoSamples) + 1),
      thread (backgroundThread),
      writer (std::move (formatWriter)),
      checkpoint (std::move (checkpointToUse)),
      lastCheckpointMs (juce::Time::getMillisecondCounter())
{
    buffer.clear();
    thread.addTimeSliceClient (this);
}

RecordingWriter::~RecordingWriter()
{
    // Waits for a slice in progress; afterwards this thread alone touches the writer.
    thread.removeTimeSliceClient (this);
    drain();

    // The format writer completes the file (header, final frames) as it is destroyed.
    writer.reset();
}

bool RecordingWriter::write (const float* const* channels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return true;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    if (size1 + size2 < numSamples)
        return false;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        buffer.copyFrom (c, start1, channels[c], size1);
        if (size2 > 0)
            buffer.copyFrom (c, start2, channels[c] + size1, size2);
    }

    fifo.finishedWrite (size1 + size2);
    return true;
}

int RecordingWriter::useTimeSlice()
{
    drain();
    checkpointWhenDue();
    return drainIntervalMs;
}

void RecordingWriter::checkpointWhenDue()
{
    if (checkpoint == nullptr || samplesToWriter == samplesAtCheckpoint)
        return;

    const auto now = juce::Time::getMillisecondCounter();

    if (now - lastCheckpointMs < (juce::uint32) checkpointIntervalMs)
        return;

    if (! checkpoint (*writer, samplesToWriter))
        failed = true;

    lastCheckpointMs = now;
    samplesAtCheckpoint = samplesToWriter;
}

void RecordingWriter::drain()
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    if (size1 + size2 == 0)
        return;

    if (size1 > 0 && ! writer->writeFromAudioSampleBuffer (buffer, start1, size1))
        failed = true;
    if (size2 > 0 && ! writer->writeFromAudioSampleBuffer (buffer, start2, size2))
        failed = true;

    fifo.finishedRead (size1 + size2);
    samplesToWriter += size1 + size2;
}
} // namespace temolan
