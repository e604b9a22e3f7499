#include "processor/AudioFileFormats.h"

#include "platform/SndfileAudioFormat.h"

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

// What is decoded when a file is opened, to see that its sound begins.
constexpr int probeSamples = 256;

struct FormatLimits
{
    int mostChannels;
    bool uncompressed; // one fixed-size frame per sample in the file
};

FormatLimits limitsFor (const juce::String& formatName)
{
    if (formatName == "WAV file" || formatName == "AIFF file")
        return { 256, true };
    if (formatName == "FLAC file")
        return { 8, false };
    if (formatName == "MP3 file")
        return { 2, false };
    return { 255, false }; // Ogg Vorbis and Opus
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

    if (reader.lengthInSamples < 0)
        return false;

    // libsndfile counts an uncompressed file cut short by what it still holds.
    return limits.uncompressed || reader.lengthInSamples <= file.getSize() * mostSamplesPerCompressedByte;
}
// Whether the first samples the header promises can be decoded. A file whose sound cannot even
// begin (frames that do not match the header, a stream that fails at once) is one decision for
// the player, the overview and the export alike: refused when it is opened. Otherwise the
// player would show it as an empty file that plays while the export, which reads it through,
// says it cannot be read.
bool soundBegins (juce::AudioFormatReader& reader)
{
    if (reader.lengthInSamples <= 0)
        return true;

    float samples[probeSamples];
    float* destinations[1] = { samples };
    const int count = (int) juce::jmin ((juce::int64) probeSamples, reader.lengthInSamples);

    if (! reader.read (destinations, 1, 0, count) && findEarlyEnd (reader, 0) <= 0)
        return false;

    // The reader goes back to where a new one stands: a damaged file may not seek back.
    auto* sndfile = dynamic_cast<SndfileReader*> (&reader);
    return sndfile == nullptr || sndfile->restart();
}
} // namespace

void registerAudioFileFormats (juce::AudioFormatManager& manager)
{
    using Kind = SndfileAudioFormat::Kind;

    for (auto kind : { Kind::wav, Kind::aiff, Kind::flac, Kind::oggVorbis, Kind::opus, Kind::mp3 })
        manager.registerFormat (new SndfileAudioFormat (kind), kind == Kind::wav);
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (juce::AudioFormatManager& manager,
                                                                const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    // libsndfile reads a file by its content whatever its name: so are its chunks checked.
    if (! chunkHeadersFitTheFile (file))
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));

    if (reader == nullptr || ! isPlayable (*reader, file))
        return {};

    if (! soundBegins (*reader))
        return {};

    return reader;
}

juce::int64 findEarlyEnd (const juce::AudioFormatReader& reader, juce::int64 unknown)
{
    if (auto* sndfile = dynamic_cast<const SndfileReader*> (&reader))
    {
        const auto shortfall = sndfile->getShortfallPosition();

        if (shortfall >= 0)
            return juce::jlimit ((juce::int64) 0, reader.lengthInSamples, shortfall);
    }

    return unknown;
}

juce::int64 statedLengthOf (const juce::AudioFormatReader& reader)
{
    if (auto* sndfile = dynamic_cast<const SndfileReader*> (&reader))
        return juce::jmax (reader.lengthInSamples, sndfile->getStatedLength());

    return reader.lengthInSamples;
}
} // namespace temolan
