/*
 * Encodes 32-bit integer samples to Ogg Vorbis with libvorbis and writes the Ogg pages to the
 * writer's output stream. The constructor sets up a variable-bit-rate encoder, queues the three
 * header packets and flushes them onto their own pages. Each write converts the samples to float,
 * and encode drains finished blocks into packets and full pages. flush also forces out the page
 * being filled. The destructor ends the stream and frees the libvorbis and libogg state. The ok
 * flag gates every step, and createWriterFor hands out a writer only when it is set.
 */
#include "processor/OggVorbisTakeWriter.h"

#include <vorbis/vorbisenc.h>

namespace temolan
{
namespace
{
class OggVorbisTakeWriter : public juce::AudioFormatWriter
{
public:
    OggVorbisTakeWriter (juce::OutputStream* out, double rate, unsigned int channels, unsigned int bits, int quality)
        : juce::AudioFormatWriter (out, "Ogg-Vorbis file", rate, channels, bits)
    {
        vorbis_info_init (&info);

        // The quality index is scaled by 0.1 and clamped: index 4 gives 0.4, and index 12 gives
        // 1.0. If this fails, ok stays false and only info has been initialised, which is why the
        // destructor then clears info alone.
        if (vorbis_encode_init_vbr (&info, (int) channels, (int) rate, juce::jlimit (0.0f, 1.0f, (float) quality * 0.1f)) != 0)
            return;

        vorbis_comment_init (&comment);
        vorbis_analysis_init (&dsp, &info);
        vorbis_block_init (&dsp, &block);
        // The random number is the logical stream's serial number.
        ogg_stream_init (&stream, juce::Random::getSystemRandom().nextInt());

        ogg_packet header, commentHeader, codeHeader;
        vorbis_analysis_headerout (&dsp, &comment, &header, &commentHeader, &codeHeader);
        ogg_stream_packetin (&stream, &header);
        ogg_stream_packetin (&stream, &commentHeader);
        ogg_stream_packetin (&stream, &codeHeader);

        // The headers stand on pages of their own, before any audio.
        ok = true;
        // writeOk is only ever ANDed after this, so one failed page write stays reported for the
        // writer's whole life.
        writeOk = flushPages();
    }

    ~OggVorbisTakeWriter() override
    {
        if (! ok)
        {
            vorbis_info_clear (&info);
            output = nullptr; // the caller keeps the stream when no writer comes back
            return;
        }

        // A count of zero tells libvorbis that input has ended, so the last blocks and the
        // end-of-stream packet are drained before the final flush.
        encode (0); // ends the stream
        flushPages();
        output->flush();

        ogg_stream_clear (&stream);
        vorbis_block_clear (&block);
        vorbis_dsp_clear (&dsp);
        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
    }

    bool write (const int** samples, int numSamples) override
    {
        if (! ok)
            return false;

        if (numSamples > 0)
        {
            // The factor is 2^-31, which maps the full int range into -1 to just under 1; for
            // example, 1073741824 becomes 0.5.
            constexpr double scale = 1.0 / 2147483648.0;
            float** buffer = vorbis_analysis_buffer (&dsp, numSamples);

            // A null channel pointer is encoded as silence rather than skipped, so every channel
            // gets numSamples values.
            for (unsigned int channel = 0; channel < numChannels; ++channel)
                if (const int* source = samples[channel])
                    for (int i = 0; i < numSamples; ++i)
                        buffer[channel][i] = (float) (source[i] * scale);
                else
                    std::fill (buffer[channel], buffer[channel] + numSamples, 0.0f);

            encode (numSamples);
        }

        // This returns the accumulated result, so a page that failed earlier is reported even by a
        // call that encoded nothing.
        return writeOk;
    }

    /** Closes the page being filled, so that everything encoded so far is in the stream. */
    bool flush() override
    {
        if (! ok)
            return false;

        // flushPages runs first, so pages are still pushed out after an earlier failure.
        writeOk = flushPages() && writeOk;
        return writeOk;
    }

    bool ok = false;

private:
    void encode (int numSamples)
    {
        vorbis_analysis_wrote (&dsp, numSamples);

        // blockout returns 1 while a whole block is ready, and the bitrate calls pass each block
        // through the VBR manager before packets come out.
        while (vorbis_analysis_blockout (&dsp, &block) == 1)
        {
            vorbis_analysis (&block, nullptr);
            vorbis_bitrate_addblock (&block);

            ogg_packet packet;
            while (vorbis_bitrate_flushpacket (&dsp, &packet))
            {
                ogg_stream_packetin (&stream, &packet);

                ogg_page page;
                // pageout only yields full pages, so a partly filled page waits until flushPages
                // calls ogg_stream_flush.
                while (ogg_stream_pageout (&stream, &page) != 0)
                    writeOk = writePage (page) && writeOk;
            }
        }
    }

    bool flushPages()
    {
        bool written = true;
        ogg_page page;

        while (ogg_stream_flush (&stream, &page) != 0)
            written = writePage (page) && written;

        return written;
    }

    bool writePage (const ogg_page& page)
    {
        // The body is written only if the header went out.
        return output->write (page.header, (size_t) page.header_len) && output->write (page.body, (size_t) page.body_len);
    }

    vorbis_info info {};
    vorbis_comment comment {};
    vorbis_dsp_state dsp {};
    vorbis_block block {};
    ogg_stream_state stream {};
    bool writeOk = true;
};
} // namespace

juce::AudioFormatWriter* OggVorbisTakeFormat::createWriterFor (juce::OutputStream* out, double rate, unsigned int channels,
                                                               int bitsPerSample, const juce::StringPairArray&, int quality)
{
    // Bad arguments are refused before any encoder state exists.
    if (out == nullptr || channels < 1 || rate <= 0.0 || ! std::isfinite (rate))
        return nullptr;

    auto writer = std::make_unique<OggVorbisTakeWriter> (out, rate, channels, (unsigned int) bitsPerSample, quality);
    // On failure the unique_ptr deletes the writer, and its destructor nulls output so that out
    // stays with the caller.
    return writer->ok ? writer.release() : nullptr;
}
} // namespace temolan
