#include "platform/SndfileAudioFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace temolan
{
namespace
{
// What one call into libsndfile may read and seek. A decoder that loops on a damaged file
// (a seek that never converges on a lying seek table) does so through these callbacks: once the
// budget is spent they fail, and the decoder gives up with an error instead of hanging.
struct IoBudget
{
    juce::InputStream* stream = nullptr;
    juce::int64 position = 0; // the links of a chained file share one stream: each keeps its place
    juce::int64 bytesLeft = -1; // -1: no limit
    juce::int64 callsLeft = -1;

    bool takeCall() noexcept
    {
        if (callsLeft == 0)
            return false;
        if (callsLeft > 0)
            --callsLeft;
        return true;
    }
};

IoBudget& budgetOf (void* user)
{
    return *static_cast<IoBudget*> (user);
}

sf_count_t streamLength (void* user)
{
    return (sf_count_t) budgetOf (user).stream->getTotalLength();
}

sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
{
    auto& budget = budgetOf (user);
    auto& stream = *budget.stream;

    if (! budget.takeCall())
        return -1;

    juce::int64 base = 0;

    if (whence == SEEK_CUR)
        base = budget.position;
    else if (whence == SEEK_END)
    {
        base = stream.getTotalLength();
        if (base < 0)
            return -1;
    }

    // The offset comes from the file's own header (an RF64 size near 2^63): a sum past the
    // 64-bit range is a position no file has.
    juce::int64 target = 0;

    if (__builtin_add_overflow (base, (juce::int64) offset, &target) || target < 0 || ! stream.setPosition (target))
        return -1;

    budget.position = stream.getPosition();
    return (sf_count_t) budget.position;
}

sf_count_t streamRead (void* destination, sf_count_t count, void* user)
{
    auto& budget = budgetOf (user);

    if (! budget.takeCall())
        return 0;

    if (budget.bytesLeft >= 0)
        count = std::min<sf_count_t> (count, budget.bytesLeft);

    if (budget.stream->getPosition() != budget.position && ! budget.stream->setPosition (budget.position))
        return 0;

    sf_count_t done = 0;

    while (done < count)
    {
        const auto chunk = (int) std::min<sf_count_t> (count - done, INT_MAX / 2);
        const auto got = budget.stream->read (static_cast<char*> (destination) + done, chunk);

        if (got <= 0)
            break;

        done += got;
    }

    if (budget.bytesLeft >= 0)
        budget.bytesLeft -= done;

    budget.position += done;
    return done;
}

sf_count_t streamWrite (const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t streamTell (void* user)
{
    return (sf_count_t) budgetOf (user).position;
}

// Sets the budget of one call: a few passes over the whole file, and calls to match.
struct ScopedBudget
{
    IoBudget& budget;

    explicit ScopedBudget (IoBudget& b) : budget (b)
    {
        const auto fileBytes = juce::jmax ((juce::int64) 0, budget.stream->getTotalLength());
        budget.bytesLeft = 4 * fileBytes + (1 << 20);
        budget.callsLeft = 4 * (fileBytes / 16) + 100000;
    }

    ~ScopedBudget()
    {
        budget.bytesLeft = -1;
        budget.callsLeft = -1;
    }
};

struct Found
{
    SndfileAudioFormat::Kind kind;
    unsigned int bitsPerSample;
    bool uncompressed;
};

// The formats the program reads, and nothing else libsndfile knows (AU, CAF, raw, ...): WAV
// and AIFF hold integer PCM of 8 to 32 bits or 32-bit floats, as they always did here.
bool identify (int format, Found& found)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;

    const auto pcmBits = [subtype]() -> unsigned int
    {
        switch (subtype)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8: return 8;
            case SF_FORMAT_PCM_16: return 16;
            case SF_FORMAT_PCM_24: return 24;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT: return 32;
            default: return 0;
        }
    }();

    switch (major)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        case SF_FORMAT_W64:
        case SF_FORMAT_AIFF:
            found = { major == SF_FORMAT_AIFF ? SndfileAudioFormat::Kind::aiff : SndfileAudioFormat::Kind::wav,
                      pcmBits, true };
            return pcmBits != 0;
        case SF_FORMAT_FLAC:
            found = { SndfileAudioFormat::Kind::flac, pcmBits, false };
            return pcmBits != 0 && subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_PCM_32;
        case SF_FORMAT_OGG:
            if (subtype == SF_FORMAT_VORBIS)
                found = { SndfileAudioFormat::Kind::oggVorbis, 16, false };
            else if (subtype == SF_FORMAT_OPUS)
                found = { SndfileAudioFormat::Kind::opus, 32, false };
            else
                return false;
            return true;
        case SF_FORMAT_MPEG:
            found = { SndfileAudioFormat::Kind::mp3, 32, false };
            return subtype == SF_FORMAT_MPEG_LAYER_I || subtype == SF_FORMAT_MPEG_LAYER_II
                || subtype == SF_FORMAT_MPEG_LAYER_III;
        default:
            return false;
    }
}

juce::StringArray extensionsOf (SndfileAudioFormat::Kind kind)
{
    switch (kind)
    {
        case SndfileAudioFormat::Kind::wav: return { ".wav", ".bwf" };
        case SndfileAudioFormat::Kind::aiff: return { ".aiff", ".aif" };
        case SndfileAudioFormat::Kind::flac: return { ".flac" };
        case SndfileAudioFormat::Kind::oggVorbis: return { ".ogg" };
        case SndfileAudioFormat::Kind::opus: return { ".opus" };
        case SndfileAudioFormat::Kind::mp3: return { ".mp3" };
    }
    return {};
}

// The frames the header of a WAV, RF64 or AIFF file says its sound holds, or -1 when it does
// not say (no such chunk, or the sizes that writers which cannot seek back leave: all ones).
// libsndfile counts such a file by what it holds, so only this tells a file cut short.
juce::int64 statedFrames (juce::InputStream& stream, int bytesPerFrame)
{
    if (bytesPerFrame <= 0 || ! stream.setPosition (0))
        return -1;

    char header[12] = {};

    if (stream.read (header, 12) != 12)
        return -1;

    const auto container = juce::String (header, 4);
    const bool bigEndian = container == "FORM";

    if (! bigEndian && container != "RIFF" && container != "RF64")
        return -1;

    const auto total = stream.getTotalLength();
    juce::int64 rf64DataBytes = -1;

    // A few chunks come before the sound in any file a program writes.
    for (int chunk = 0; chunk < 64; ++chunk)
    {
        char type[4];

        if (stream.read (type, 4) != 4)
            return -1;

        const auto size = (juce::int64) (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
        const auto body = stream.getPosition();
        const auto chunkType = juce::String (type, 4);

        if (chunkType == "ds64" && size >= 16)
        {
            stream.readInt64(); // the container's size
            rf64DataBytes = stream.readInt64();
        }
        else if (chunkType == "data")
        {
            const auto bytes = container == "RF64" && size == 0xffffffff ? rf64DataBytes : size;
            const bool unknown = bytes < 0 || (container == "RIFF" && size == 0xffffffff);
            return unknown ? -1 : bytes / bytesPerFrame;
        }
        else if (chunkType == "SSND")
        {
            return size == 0xffffffff || size < 8 ? -1 : (size - 8) / bytesPerFrame;
        }

        if (body + size + (size & 1) >= total || ! stream.setPosition (body + size + (size & 1)))
            return -1;
    }

    return -1;
}

// Decoded frames per call of libsndfile, whatever the caller asks for. Always the same count:
// libsndfile hands out nothing of a call in which a damaged MP3 fails (it asks for 512 frames
// and gets none where 256 come), so what a file yields would otherwise depend on who reads it
// in what blocks (the player in chunks, the export in blocks, the overview in its own).
constexpr int scratchFrames = 1024;

// A FLAC stream written without a known length (the encoder could not seek back, or it holds
// nothing) states 0 samples, which libsndfile reports as unknown: count them once, then go
// back to the start. -1 when that fails.
sf_count_t countFrames (SNDFILE* file, int channels)
{
    std::vector<float> scratch ((size_t) scratchFrames * (size_t) channels);
    sf_count_t total = 0;

    for (sf_count_t got; (got = sf_readf_float (file, scratch.data(), scratchFrames)) > 0;)
        total += got;

    // Nothing to go back for in an empty stream (where libFLAC finds nothing to seek to).
    return total == 0 || sf_seek (file, 0, SEEK_SET) == 0 ? total : -1;
}
} // namespace

// One logical stream of the file (the whole file, or one link of a chained Ogg file) open in
// libsndfile.
struct SndfileReader::Handle
{
    SF_VIRTUAL_IO io { streamLength, streamSeek, streamRead, streamWrite, streamTell };
    IoBudget budget;
    SF_INFO info {};
    SNDFILE* file = nullptr;
    std::unique_ptr<juce::InputStream> region; // a link's part of the file; null: the whole file
    juce::int64 firstFrame = 0;                // where the link starts in the whole sound
    bool seekingFails = false;                 // its seek table or index lies: decode up to a place

    ~Handle()
    {
        if (file != nullptr)
            sf_close (file);
    }

    bool open (juce::InputStream& stream)
    {
        if (file != nullptr)
            sf_close (file);

        info = {};
        budget.stream = &stream;
        budget.position = 0;

        if (! stream.setPosition (0))
            return false;

        ScopedBudget scoped (budget);
        file = sf_open_virtual (&io, SFM_READ, &info, &budget);
        return file != nullptr;
    }
};

namespace
{
// The byte ranges of the links of a chained Ogg file (streams one after another, each starting
// with a page that begins a stream), or nothing for a file of one link or not Ogg at all. Reads
// only the 27-byte page headers and their segment tables.
std::vector<juce::Range<juce::int64>> findOggLinks (juce::InputStream& stream)
{
    std::vector<juce::Range<juce::int64>> links;
    const auto total = stream.getTotalLength();
    juce::int64 position = 0, linkStart = 0;
    bool inBeginning = true;

    while (position + 27 <= total && stream.setPosition (position))
    {
        juce::uint8 header[27];

        if (stream.read (header, 27) != 27 || std::memcmp (header, "OggS", 4) != 0)
            break;

        const bool beginsStream = (header[5] & 0x02) != 0;
        juce::uint8 segments[255];
        const int numSegments = header[26];

        if (stream.read (segments, numSegments) != numSegments)
            break;

        if (beginsStream && ! inBeginning && position > linkStart)
        {
            links.push_back ({ linkStart, position });
            linkStart = position;
        }

        inBeginning = beginsStream;
        juce::int64 bodyBytes = 0;

        for (int i = 0; i < numSegments; ++i)
            bodyBytes += segments[i];

        position += 27 + numSegments + bodyBytes;
    }

    if (links.empty())
        return {};

    links.push_back ({ linkStart, total });
    stream.setPosition (0);
    return links;
}
} // namespace

juce::String SndfileAudioFormat::nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::wav: return "WAV file";
        case Kind::aiff: return "AIFF file";
        case Kind::flac: return "FLAC file";
        case Kind::oggVorbis: return "Ogg-Vorbis file";
        case Kind::opus: return "Opus file";
        case Kind::mp3: return "MP3 file";
    }
    return {};
}

SndfileAudioFormat::SndfileAudioFormat (Kind formatKind)
    : juce::AudioFormat (nameOf (formatKind), extensionsOf (formatKind)),
      kind (formatKind)
{
}

juce::AudioFormatReader* SndfileAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                              bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    if (auto reader = SndfileReader::open (sourceStream))
        return reader.release();

    if (deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}

std::unique_ptr<SndfileReader> SndfileReader::open (juce::InputStream* stream)
{
    std::vector<std::unique_ptr<Handle>> links;
    links.push_back (std::make_unique<Handle>());

    if (! links[0]->open (*stream))
        return {};

    Found found {};
    auto& firstLink = links[0]->info;

    if (! identify (firstLink.format, found) || firstLink.channels < 1 || firstLink.channels > 1024
        || firstLink.samplerate < 1)
        return {};

    if (firstLink.frames == SF_COUNT_MAX && found.kind == SndfileAudioFormat::Kind::flac && firstLink.seekable)
        firstLink.frames = countFrames (links[0]->file, firstLink.channels);

    if (firstLink.frames < 0 || firstLink.frames == SF_COUNT_MAX)
        return {};

    const SF_INFO info = firstLink;

    // libsndfile reads only the first link of a chained Ogg file: each link is opened on its
    // own part of the file, and the links play one after another. A link in another format,
    // rate or channel count ends the sound there, as a cut file would.
    if (found.kind == SndfileAudioFormat::Kind::oggVorbis || found.kind == SndfileAudioFormat::Kind::opus)
    {
        const auto ranges = findOggLinks (*stream);

        for (size_t i = 0; i < ranges.size(); ++i)
        {
            auto link = std::make_unique<Handle>();
            link->region = std::make_unique<juce::SubregionStream> (stream, ranges[i].getStart(), ranges[i].getLength(), false);

            if (! link->open (*link->region) || link->info.format != info.format || link->info.channels != info.channels
                || link->info.samplerate != info.samplerate || link->info.frames < 0 || link->info.frames == SF_COUNT_MAX)
                break;

            if (i == 0)
                links.clear();
            else
                link->firstFrame = links.back()->firstFrame + links.back()->info.frames;

            links.push_back (std::move (link));
        }
    }

    const auto& last = *links.back();
    std::unique_ptr<SndfileReader> reader (new SndfileReader (stream, std::move (links),
                                                              SndfileAudioFormat::nameOf (found.kind)));
    const auto& first = reader->links[0]->info;
    reader->sampleRate = (double) first.samplerate;
    reader->numChannels = (unsigned int) first.channels;
    reader->lengthInSamples = last.firstFrame + (juce::int64) last.info.frames;
    reader->bitsPerSample = found.bitsPerSample;
    reader->usesFloatingPointData = true;
    reader->uncompressed = found.uncompressed;
    reader->statedLength = reader->lengthInSamples;

    if (found.uncompressed && reader->links.size() == 1)
    {
        const auto stated = statedFrames (*stream, (int) (found.bitsPerSample / 8) * first.channels);
        reader->statedLength = juce::jmax (reader->lengthInSamples, stated);
    }

    return reader;
}

SndfileReader::SndfileReader (juce::InputStream* stream, std::vector<std::unique_ptr<Handle>> handles,
                              const juce::String& name)
    : juce::AudioFormatReader (stream, name),
      links (std::move (handles))
{
}

SndfileReader::~SndfileReader()
{
    // libsndfile still reads the stream while it closes, and the base class deletes it.
    links.clear();
}

void SndfileReader::noteShortfall (juce::int64 position) noexcept
{
    auto known = shortfall.load();

    while ((known < 0 || position < known) && ! shortfall.compare_exchange_weak (known, position))
    {
    }
}

int SndfileReader::decode (float* destination, int frames)
{
    for (;;)
    {
        auto& link = *links[current];
        ScopedBudget budget (link.budget);
        const auto got = sf_readf_float (link.file, destination, (sf_count_t) frames);

        if (got > 0)
            return (int) got;

        // A link that ended where the next one starts goes on in it.
        if (current + 1 >= links.size() || decoderPosition != links[current + 1]->firstFrame)
            return 0;

        ++current;
        auto& next = *links[current];
        ScopedBudget nextBudget (next.budget);

        if (sf_seek (next.file, 0, SEEK_SET) != 0 && ! reopen (next))
            return 0;
    }
}

bool SndfileReader::restart()
{
    current = 0;
    return reopen (*links[0]);
}

bool SndfileReader::reopen (Handle& link)
{
    const auto format = link.info.format;
    const auto channels = link.info.channels;
    decoderPosition = -1;
    buffered = 0;

    // The file changed under the reader (replaced or rewritten): it no longer reads on.
    if (! link.open (link.region != nullptr ? *link.region : *input) || link.info.format != format
        || link.info.channels != channels)
        return false;

    decoderPosition = link.firstFrame;
    return true;
}

// Moves the decoder to the position. Where the file's seek table lies (libFLAC then fails its
// seek, and the decoder cannot be trusted after it), the reader decodes up to the place from
// where it stands or from the start: slower, but bounded by the file's own length.
bool SndfileReader::moveTo (juce::int64 position)
{
    if (decoderPosition == position || holds (position))
        return true;

    buffered = 0;

    size_t target = 0;
    while (target + 1 < links.size() && links[target + 1]->firstFrame <= position)
        ++target;

    auto& link = *links[target];
    const auto local = position - link.firstFrame;

    if (! link.seekingFails)
    {
        ScopedBudget budget (link.budget);

        if (sf_seek (link.file, (sf_count_t) local, SEEK_SET) == (sf_count_t) local)
        {
            current = target;
            decoderPosition = position;
            return true;
        }

        link.seekingFails = true;
        decoderPosition = -1;
    }

    if (current != target || decoderPosition < 0 || decoderPosition > position)
    {
        current = target;

        if (! reopen (link))
            return false;
    }

    while (decoderPosition < position)
    {
        if (! decodeNext())
        {
            noteShortfall (decoderPosition);
            decoderPosition = -1;
            return false;
        }
    }

    return true;
}

bool SndfileReader::holds (juce::int64 position) const noexcept
{
    return buffered > 0 && position >= bufferedStart && position < bufferedStart + buffered;
}

bool SndfileReader::decodeNext()
{
    const int got = decode (interleaved.get(), scratchFrames);
    buffered = juce::jmax (0, got);
    bufferedStart = decoderPosition;

    if (got <= 0)
        return false;

    decoderPosition += got;
    return true;
}

bool SndfileReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    const int fileChannels = (int) numChannels;
    int done = 0;
    bool complete = true;

    // What lies beyond the stated length is silence, as in every JUCE reader.
    const auto available = juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, lengthInSamples - startSampleInFile);
    int wanted = startSampleInFile < 0 ? 0 : (int) available;

    // Past where the sound ran out there is nothing more to decode.
    const auto knownEnd = shortfall.load();
    if (knownEnd >= 0 && startSampleInFile + wanted > knownEnd)
    {
        wanted = (int) juce::jlimit ((juce::int64) 0, (juce::int64) wanted, knownEnd - startSampleInFile);
        complete = false;
    }

    if (wanted > 0 && interleaved == nullptr)
        interleaved.malloc ((size_t) scratchFrames * (size_t) fileChannels);

    const bool reachedStart = wanted <= 0 || moveTo (startSampleInFile);

    if (reachedStart && wanted > 0)
    {
        while (done < wanted)
        {
            const auto position = startSampleInFile + done;

            if (! holds (position))
            {
                if (decoderPosition != position || ! decodeNext())
                    break;

                continue;
            }

            const int offset = (int) (position - bufferedStart);
            const int take = std::min (wanted - done, buffered - offset);

            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destSamples[c] == nullptr)
                    continue;

                auto* dest = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer + done;

                if (c < fileChannels)
                    for (int i = 0; i < take; ++i)
                        dest[i] = interleaved[(size_t) (offset + i) * (size_t) fileChannels + (size_t) c];
                else
                    std::fill (dest, dest + take, 0.0f);
            }

            done += take;
        }

        if (done < wanted)
        {
            // The decoder ended (or failed) before the stated length: a cut or damaged file.
            noteShortfall (startSampleInFile + done);
            decoderPosition = -1;
            buffered = 0;
            complete = false;
        }
    }

    complete = complete && reachedStart;

    for (int c = 0; c < numDestChannels; ++c)
        if (destSamples[c] != nullptr)
        {
            auto* dest = reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer;
            std::fill (dest + done, dest + numSamples, 0.0f);
        }

    return complete;
}
} // namespace temolan
