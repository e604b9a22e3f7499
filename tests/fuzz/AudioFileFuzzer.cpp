// Feeds bytes to the audio file readers through the one function the file player and the
// export open files with, and reads every sample the reader then promises: from the start,
// and again from a position the input chooses, as a seek in the player would.

#include "processor/AudioFileFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace
{
// Keeps one input's work small (a header may promise hours of hundreds of channels), so
// that the fuzzer tries many inputs rather than long ones.
constexpr juce::int64 mostSamplesRead = 1 << 16; // over all channels
constexpr int blockSize = 1024;
constexpr int mostChannels = 256;

juce::AudioFormatManager& formats()
{
    static auto* manager = []
    {
        auto* m = new juce::AudioFormatManager();
        temolan::registerAudioFileFormats (*m);
        return m;
    }();
    return *manager;
}

// Every format reads every file through libsndfile whatever its extension; only the header
// checks of WAV and AIFF files depend on it. The input is one file under a name of each kind
// (hard links to it).
struct Inputs
{
    juce::File data;
    juce::Array<juce::File> names;
};

const Inputs& inputs()
{
    static const Inputs files = []
    {
        const juce::File shared ("/dev/shm");
        const auto folder = shared.isDirectory() ? shared : juce::File::getSpecialLocation (juce::File::tempDirectory);
        const auto stem = "temolan-audio-fuzz-" + juce::String ((int) ::getpid());

        Inputs made;
        made.data = folder.getChildFile (stem + ".data");
        made.data.replaceWithText ({});

        for (auto* extension : { ".wav", ".flac" })
        {
            const auto name = folder.getChildFile (stem + extension);
            name.deleteFile();
            if (::link (made.data.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0)
                made.names.add (name);
        }
        return made;
    }();
    return files;
}

void readRange (juce::AudioFormatReader& reader, juce::int64 start, juce::int64 count)
{
    static juce::AudioBuffer<float> buffer (mostChannels, blockSize);
    const int channels = juce::jmin (mostChannels, (int) reader.numChannels);

    for (juce::int64 done = 0; done < count;)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, count - done);
        reader.read (buffer.getArrayOfWritePointers(), channels, start + done, n);
        done += n;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto& files = inputs();
    {
        juce::FileOutputStream out (files.data);
        if (! out.openedOk())
            return 0;
        out.setPosition (0);
        out.truncate();
        out.write (data, size);
    }

    for (const auto& file : files.names)
    {
        auto reader = temolan::createAudioFileReader (formats(), file);

        if (reader == nullptr)
            continue;

        const auto length = reader->lengthInSamples;
        readRange (*reader, 0, juce::jmin (length, mostSamplesRead / (juce::int64) reader->numChannels + 1));

        if (length > 1 && size > 0)
        {
            const auto seekTo = (juce::int64) ((data[size - 1] * (uint64_t) length) / 256);
            readRange (*reader, seekTo, juce::jmin (length - seekTo, (juce::int64) blockSize));
            readRange (*reader, 0, juce::jmin (length, (juce::int64) blockSize));
        }
    }

    return 0;
}
