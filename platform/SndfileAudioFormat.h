#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <vector>

namespace temolan
{
/** One of the audio file formats the program reads, read through libsndfile (Debian's, which
    is fuzzed upstream): WAV (also RF64, Wave64 and WAV extensible), AIFF, FLAC, Ogg Vorbis,
    Opus and MP3; the links of a chained Ogg file play one after another. Every instance reads
    any of these, whatever the file's extension; the reader
    is named after the format it found. Reading only: there is no writer. */
class SndfileAudioFormat : public juce::AudioFormat
{
public:
    enum class Kind { wav, aiff, flac, oggVorbis, opus, mp3 };

    explicit SndfileAudioFormat (Kind kind);

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return kind != Kind::wav && kind != Kind::aiff; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    /** The format's name as its readers give it ("WAV file", "FLAC file", ...). */
    static juce::String nameOf (Kind kind);

private:
    const Kind kind;
};

/** A reader over libsndfile that says when the file could not deliver what its header
    promised: read returns false, the missing part is silence, and getShortfallPosition names
    the first sample that did not come. The length stays the stated one; the caller decides
    what a short file means. One thread reads at a time; the shortfall may be asked from any. */
class SndfileReader : public juce::AudioFormatReader
{
public:
    ~SndfileReader() override;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The first sample the file did not deliver although its header counted it, or -1. */
    juce::int64 getShortfallPosition() const noexcept { return shortfall.load(); }

    /** The length the file's header states where it holds less (a WAV, RF64 or AIFF file cut
        short, which libsndfile counts by what it holds); otherwise the length. */
    juce::int64 getStatedLength() const noexcept { return statedLength; }

    /** Whether the file's uncompressed samples are stored one fixed-size frame per sample. */
    bool isUncompressed() const noexcept { return uncompressed; }

    /** Opens the file again at its start, as a new reader would stand (a seek back is not
        always possible in a damaged file); false when it no longer opens as it did. */
    bool restart();

    /** Opens the stream, or nothing (the stream is then left to the caller). */
    static std::unique_ptr<SndfileReader> open (juce::InputStream* stream);

private:
    struct Handle;
    SndfileReader (juce::InputStream* stream, std::vector<std::unique_ptr<Handle>> links, const juce::String& name);

    void noteShortfall (juce::int64 position) noexcept;
    bool moveTo (juce::int64 position);
    bool holds (juce::int64 position) const noexcept;
    bool decodeNext();
    bool reopen (Handle& link);
    int decode (float* destination, int frames);

    std::vector<std::unique_ptr<Handle>> links; // one, or each link of a chained Ogg file
    size_t current = 0;                         // the link the decoder stands in
    juce::int64 decoderPosition = 0;            // -1 when unknown (after a failed seek or read)
    std::atomic<juce::int64> shortfall { -1 };
    bool uncompressed = false;
    juce::int64 statedLength = 0;
    // The frames of the last decode, which the next reads take from first: the decoder stands
    // after them.
    juce::HeapBlock<float> interleaved;
    juce::int64 bufferedStart = 0;
    int buffered = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SndfileReader)
};
} // namespace temolan
