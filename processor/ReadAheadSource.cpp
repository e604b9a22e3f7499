#include "processor/ReadAheadSource.h"

#include "processor/AudioFileFormats.h"

namespace temolan
{
namespace
{
// How long the reader thread sleeps when the queue is full or the file is read out: about the
// time one chunk plays (43 ms at 48 kHz, 11 ms at 192 kHz), so that a playing file wakes the
// thread about once for each chunk there is room for, not several times; every wake-up costs
// a scheduling round trip whether it reads or not. Never under 20 ms, and never over 50 ms or
// a quarter of what the queue holds. Seeks, looping and retiring move the source to the front
// instead of waiting this out.
int waitWhenNothingToReadMs (double fileRate, int queueChunks) noexcept
{
    if (! (fileRate > 0.0))
        return 20;
    const double chunkMs = 1000.0 * ReadAheadSource::chunkSamples / fileRate;
    return (int) juce::jmax (20.0, juce::jmin (50.0, chunkMs, chunkMs * queueChunks / 4.0));
}
} // namespace

ReadAheadSource::ReadAheadSource (std::unique_ptr<juce::AudioFormatReader> sourceReader, int channels,
                                  int readAheadSamples, juce::TimeSliceThread& readerThread)
    : reader (std::move (sourceReader)),
      thread (readerThread),
      numChannels (juce::jlimit (1, 2, channels)),
      length (juce::jlimit ((juce::int64) 0, (juce::int64) positionMask, reader->lengthInSamples)),
      // An AbstractFifo holds one slot less than its size.
      queue (juce::jmax (2, (readAheadSamples + chunkSamples - 1) / chunkSamples) + 1),
      chunks ((size_t) queue.getTotalSize()),
      chunkAudio ((size_t) numChannels * (size_t) queue.getTotalSize() * (size_t) chunkSamples, 0.0f),
      nothingToReadWaitMs (waitWhenNothingToReadMs (reader->sampleRate, queue.getTotalSize() - 1))
{
    thread.addTimeSliceClient (this);
}

float* ReadAheadSource::chunkChannel (int channel, int slot) noexcept
{
    return chunkAudio.data() + ((size_t) channel * (size_t) queue.getTotalSize() + (size_t) slot) * (size_t) chunkSamples;
}

ReadAheadSource::~ReadAheadSource()
{
    thread.removeTimeSliceClient (this);
}

juce::uint64 ReadAheadSource::pack (juce::uint32 generation, juce::int64 position) noexcept
{
    return ((juce::uint64) (generation & 0xffff) << positionBits)
         | ((juce::uint64) juce::jlimit ((juce::int64) 0, (juce::int64) positionMask, position));
}

void ReadAheadSource::retire()
{
    retireRequested.store (true);
    thread.moveToFrontOfQueue (this);
}

void ReadAheadSource::setNextReadPosition (juce::int64 newPosition)
{
    const auto generation = (generationOf (seekRequest.load()) + 1) & 0xffff;
    seekRequest.store (pack (generation, newPosition));
    thread.moveToFrontOfQueue (this);
}

juce::int64 ReadAheadSource::getNextReadPosition() const
{
    const auto requested = seekRequest.load();
    const auto played = playedPosition.load();

    // Until the audio thread has taken a seek up, the position is the one asked for.
    return generationOf (requested) != generationOf (played) ? positionOf (requested) : positionOf (played);
}

void ReadAheadSource::setLooping (bool shouldLoop)
{
    looping.store (shouldLoop);
    thread.moveToFrontOfQueue (this);
}

int ReadAheadSource::useTimeSlice()
{
    if (retireRequested.load())
    {
        letGo.store (true);
        return -1;
    }

    const auto request = seekRequest.load();

    if (generationOf (request) != readerGeneration)
    {
        readerGeneration = generationOf (request);
        readPosition = positionOf (request);
    }

    const auto end = length.load();

    if (looping.load() && end > 0 && readPosition >= end)
        readPosition = 0;

    if (readPosition >= end)
        return nothingToReadWaitMs;

    int start1, size1, start2, size2;
    queue.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 == 0)
        return nothingToReadWaitMs;

    auto& chunk = chunks[(size_t) start1];
    int count = (int) juce::jmin ((juce::int64) chunkSamples, end - readPosition);
    float* destinations[2] = { chunkChannel (0, start1), chunkChannel (numChannels - 1, start1) };

    if (! reader->read (destinations, numChannels, readPosition, count))
    {
        const auto earlyEnd = temolan::findEarlyEnd (*reader, -1);

        if (earlyEnd >= 0 && earlyEnd < end)
        {
            // The file ends here, whatever its header said: play up to it, then stop or loop.
            length.store (earlyEnd);
            count = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, earlyEnd - readPosition);

            if (count == 0)
            {
                readPosition = earlyEnd;
                return 0;
            }
        }
        else
        {
            // A part that could not be read sounds as silence; playback goes on past it.
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::clear (destinations[c], count);
        }
    }

    chunk.filePosition = readPosition;
    chunk.seekGeneration = readerGeneration;
    chunk.numSamples = count;
    queue.finishedWrite (1);

    readPosition += count;
    return queue.getFreeSpace() > 0 ? 0 : nothingToReadWaitMs;
}

void ReadAheadSource::popChunk() noexcept
{
    queue.finishedRead (1);
    offsetInChunk = 0;
}

void ReadAheadSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();

    const auto request = seekRequest.load();

    if (generationOf (request) != audioGeneration)
    {
        audioGeneration = generationOf (request);
        audioPosition = positionOf (request);
    }

    const int outputChannels = juce::jmin (numChannels, info.buffer->getNumChannels());
    int done = 0;

    while (done < info.numSamples)
    {
        int start1, size1, start2, size2;
        queue.prepareToRead (1, start1, size1, start2, size2);

        if (size1 == 0)
            break; // the reader is behind: silence, and the position waits for it

        const auto& chunk = chunks[(size_t) start1];

        if (chunk.seekGeneration != audioGeneration)
        {
            popChunk(); // read before the last seek
            continue;
        }

        const int take = juce::jmin (info.numSamples - done, chunk.numSamples - offsetInChunk);

        for (int c = 0; c < outputChannels; ++c)
            juce::FloatVectorOperations::copy (info.buffer->getWritePointer (c, info.startSample + done),
                                               chunkChannel (c, start1) + offsetInChunk, take);

        offsetInChunk += take;
        done += take;
        audioPosition = chunk.filePosition + offsetInChunk;

        if (offsetInChunk >= chunk.numSamples)
            popChunk();
    }

    // Past the end of a file that does not loop, time moves on so that the transport stops.
    if (done < info.numSamples && ! looping.load() && audioPosition >= length.load())
        audioPosition += info.numSamples - done;

    playedPosition.store (pack (audioGeneration, audioPosition));
}
} // namespace temolan
