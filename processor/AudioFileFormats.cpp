#include "processor/AudioFileFormats.h"

#include "processor/Mp3AudioFormat.h"
#include "processor/OpusAudioFormat.h"

#include <cmath>

namespace temolan
{
namespace
{
constexpr double lowestSampleRate = 1000.0;
constexpr double highestSampleRate = 768000.0;

// What any decoder can make of one byte: a FLAC frame of constant subframes holds 65535
// samples in about ten bytes, an Ogg page of empty Opus or Vorbis packets some 2900 a byte.
// A length beyond this is a header lying about its file.
constexpr juce::int64 mostSamplesPerCompressedByte = 8192;

struct FormatLimits
{
    int mostChannels;
    int fewestBits, mostBits; // 0: the reader states its own sample type
    bool uncompressed;        // one fixed-size frame per sample in the file
};

// JUCE's WAV and AIFF readers decode 8, 16, 24 and 32 bits and never advance on a frame larger
// than their 5760-byte buffer; 256 channels of 32 bits stay well inside that.
FormatLimits limitsFor (const juce::String& formatName)
{
    if (formatName == "WAV file" || formatName == "AIFF file")
        return { 256, 8, 32, true };
    if (formatName == "FLAC file")
        return { 8, 4, 32, false };
    if (formatName == "MP3 file")
        return { 2, 0, 0, false };
    return { 255, 0, 0, false }; // Ogg Vorbis and Opus
}

bool isPcmBitDepth (unsigned int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Where JUCE's reader found the sample frames; only its memory-mapped twin tells.
juce::int64 findPcmDataStart (const juce::File& file, const juce::String& formatName)
{
    struct DataStart : juce::MemoryMappedAudioFormatReader
    {
        static juce::int64 of (const juce::MemoryMappedAudioFormatReader& reader)
        {
            return reader.*(&DataStart::dataChunkStart);
        }
    };

    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped;

    if (formatName == "WAV file")
        mapped.reset (juce::WavAudioFormat().createMemoryMappedReader (file));
    else
        mapped.reset (juce::AiffAudioFormat().createMemoryMappedReader (file));

    return mapped != nullptr ? DataStart::of (*mapped) : -1;
}

// JUCE's WAV and AIFF readers believe the headers of the chunks around the sound: a WAV
// "cue " chunk stating 3 GB in an 80-byte file is allocated in full, and an AIFF stating
// 65535 markers or comments is read for seconds past the end of a 1 kB file. Every chunk but
// the sound itself (which may be cut short) must end inside the file, and each AIFF marker
// and comment takes at least 8 bytes of its chunk.
bool chunkHeadersFitTheFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    juce::BufferedInputStream stream (in, 4096);
    const auto fileSize = stream.getTotalLength();
    char header[12] = {};

    if (stream.read (header, 12) != 12)
        return true;

    const auto container = juce::String (header, 4);
    const bool bigEndian = container == "FORM";

    if (! bigEndian && container != "RIFF" && container != "RF64")
        return true; // another format: its own reader judges it

    // Chunks stand inside the container's stated size: a take cut off while recording has
    // sound past it that arrived after its header was last brought up to date.
    const auto statedSize = (juce::int64) (juce::uint32) juce::ByteOrder::littleEndianInt (header + 4);
    const auto chunksEnd = container == "RIFF" ? juce::jmin (fileSize, 8 + statedSize) : fileSize;

    for (auto position = (juce::int64) 12; position + 8 <= chunksEnd;)
    {
        stream.setPosition (position);
        char type[4];
        stream.read (type, 4);
        const auto size = (juce::int64) (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
        const auto chunkType = juce::String (type, 4);
        const bool isSound = chunkType == "data" || chunkType == "SSND";

        if (! isSound && position + 8 + size > fileSize)
            return false;

        if (bigEndian && (chunkType == "MARK" || chunkType == "COMT"))
        {
            const auto count = (juce::int64) (juce::uint16) stream.readShortBigEndian();

            if (2 + count * 8 > size)
                return false;
        }

        position += 8 + size + (size & 1);
    }

    return true;
}

bool isPlayable (juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto limits = limitsFor (reader.getFormatName());

    if (reader.numChannels < 1 || reader.numChannels > (unsigned int) limits.mostChannels)
        return false;

    if (! std::isfinite (reader.sampleRate) || reader.sampleRate < lowestSampleRate
        || reader.sampleRate > highestSampleRate)
        return false;

    if (limits.mostBits > 0
        && (reader.bitsPerSample < (unsigned int) limits.fewestBits || reader.bitsPerSample > (unsigned int) limits.mostBits
            || (limits.uncompressed && ! isPcmBitDepth (reader.bitsPerSample))))
        return false;

    if (reader.lengthInSamples < 0)
        return false;

    const auto fileBytes = file.getSize();

    if (limits.uncompressed)
    {
        // A cut recording keeps the length of the whole take in its header: play what arrived.
        if (reader.lengthInSamples > 0)
        {
            const auto dataStart = findPcmDataStart (file, reader.getFormatName());
            const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
            const auto framesHeld = dataStart < 0 ? 0 : juce::jmax ((juce::int64) 0, fileBytes - dataStart) / bytesPerFrame;
            reader.lengthInSamples = juce::jmin (reader.lengthInSamples, framesHeld);
        }
        return true;
    }

    return reader.lengthInSamples <= fileBytes * mostSamplesPerCompressedByte;
}
} // namespace

void registerAudioFileFormats (juce::AudioFormatManager& manager)
{
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new OpusAudioFormat(), false);
    manager.registerFormat (new Mp3AudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& manager,
                                                                const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    if (file.hasFileExtension ("wav;bwf;aiff;aif") && ! chunkHeadersFitTheFile (file))
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));

    if (reader == nullptr || ! isPlayable (*reader, file))
        return {};

    return reader;
}
} // namespace temolan
