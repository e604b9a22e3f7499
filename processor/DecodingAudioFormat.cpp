/*
 * Shared helpers for the read-only decoding formats. The constructor stores the sample rates that
 * the format reports. seekInputStream adapts lseek-style calls to a JUCE InputStream. The other
 * two helpers write float samples into JUCE's int* channel arrays and skip null channels.
 */
#include "processor/DecodingAudioFormat.h"

#include <algorithm>
#include <cstdio>

DecodingAudioFormat::DecodingAudioFormat (const juce::String& name, const juce::String& extensions,
                                          juce::Array<int> rates)
    : juce::AudioFormat (name, extensions),
      sampleRates (std::move (rates))
{
}

juce::int64 seekInputStream (juce::InputStream& stream, juce::int64 offset, int whence)
{
    juce::int64 target = offset;

    if (whence == SEEK_CUR)
        target += stream.getPosition();
    else if (whence == SEEK_END)
    {
        const auto total = stream.getTotalLength();
        // A stream of unknown length cannot seek from its end.
        if (total < 0)
            return -1;
        target += total;
    }

    // A stream at 100 with SEEK_CUR and offset -40 goes to 60. A negative target, or a refused
    // setPosition, gives -1.
    return (target >= 0 && stream.setPosition (target)) ? target : -1;
}

void deinterleaveFloatChannels (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int at,
                                const float* interleaved, int sourceChannels, int numFrames)
{
    for (int c = 0; c < numDestChannels; ++c)
    {
        if (destSamples[c] == nullptr)
            continue;

        // JUCE float readers keep float samples in the int* channel slots, so the pointer is
        // reinterpreted.
        auto* dest = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer + at;

        if (c < sourceChannels)
            for (int i = 0; i < numFrames; ++i)
                dest[i] = interleaved[(size_t) (i * sourceChannels + c)];
        else
            std::fill (dest, dest + numFrames, 0.0f);
    }
}

void clearFloatChannelsFrom (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int from,
                             int numSamples)
{
    // A start at or past numSamples leaves nothing to silence.
    if (from >= numSamples)
        return;

    for (int c = 0; c < numDestChannels; ++c)
        if (destSamples[c] != nullptr)
        {
            auto* dest = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer;
            std::fill (dest + from, dest + numSamples, 0.0f);
        }
}
