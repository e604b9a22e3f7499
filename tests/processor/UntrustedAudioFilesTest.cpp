#include "AudioFileTestSupport.h"
#include "support/Signals.h"
#include "support/TempFolder.h"

#include "platform/SndfileAudioFormat.h"
#include "processor/AudioFileFormats.h"
#include "processor/FilePlayer.h"
#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include <juce_audio_utils/juce_audio_utils.h>


namespace temolan::test
{
namespace
{
struct Expected
{
    const char* name;
    bool playable;
    juce::int64 length; // samples the player and the export see
    const char* exported = "Exported out.wav";
};

const Expected fixtures[] = {
    { "wav-4000-channels.wav", false, 0 },
    { "aiff-4160-bits.aiff", false, 0 },
    { "aiff-rate-1GHz.aiff", false, 0 },
    // 100 bytes of an 8-bit tone under a header claiming 4 GB: the tone is what plays.
    { "wav-claims-4GB.wav", true, 100, "Exported 0.0 of 97391.5 s: the source ended early" },
    // Found by fuzzing: an 80-byte WAV whose "cue " chunk states 3 GB, which JUCE's reader allocated.
    { "wav-cue-chunk-3GB.wav", false, 0 },
    // Found by fuzzing: a 918-byte AIFF stating 65281 comments kept JUCE's reader busy for seconds.
    { "aiff-65281-comments.aiff", false, 0 },
    // JUCE's own decoder wrote past a 576-float array on it; libmpg123 finds no stream in it.
    { "mp3-decoder-overflow.mp3", false, 0 },
    // Found by fuzzing JUCE's FLAC reader: SIGSEGV in its sample copy under a seek (8 channels
    // stated, frames of fewer). Its header states 14.6 G samples in 7840 bytes.
    { "flac-fuzzed-juce-crash.flac", false, 0 },
    // 100 bytes of sound in an RF64 whose ds64 chunk states 2^63 - 16 bytes: libsndfile's
    // seek past it overflowed the position (UBSan) before it failed.
    { "rf64-huge-length.wav", true, 100, "Exported 0.0 of 209146758205323.7 s: the source ended early" },
    // Two FLAC streams one after the other, whose seek spun; the player once showed it as an
    // empty file that plays while the export could not read it.
    { "flac-seek-spin-min.flac", false, 0 },
    // Found by the player fuzzer: libsndfile gives 256 of its frames for a read of 256 and
    // none for a read of 512, so the player and the export saw different files.
    { "mp3-read-size-decides.mp3", false, 0 },
};
} // namespace

TEST (UntrustedAudioFiles, ThePlayerRefusesOrPlaysWhatTheFileHolds)
{
    TempFolder temp;
    FilePlayer player;
    player.prepareToPlay (512, 48000.0);
    juce::AudioBuffer<float> block (2, 512);

    for (const auto& f : fixtures)
    {
        const auto source = untrustedFixture (f.name);
        ASSERT_TRUE (source.existsAsFile()) << f.name;

        finishOrAbort (f.name, [&]
        {
            juce::String error;
            const bool loaded = player.loadFile (source, &error);
            EXPECT_EQ (loaded, f.playable) << f.name << ": " << error;

            if (! loaded)
            {
                EXPECT_TRUE (error.startsWith ("\"" + juce::String (f.name) + "\" is not a supported audio file.")) << error;
                return;
            }

            EXPECT_NEAR (player.getLengthInSeconds() * 44100.0, (double) f.length, 1.0) << f.name;
            player.play();
            for (int i = 0; i < 50; ++i)
            {
                player.renderNextBlock (block, 2, 512);
                ASSERT_TRUE (allFinite (block)) << f.name;
            }
        });
    }
}

TEST (UntrustedAudioFiles, TheExportRefusesOrRendersWhatTheFileHolds)
{
    TempFolder temp;
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);

    for (const auto& f : fixtures)
    {
        const auto target = temp.getFolder().getChildFile ("out.wav");
        target.deleteFile();

        finishOrAbort (f.name, [&]
        {
            TemolanAudioProcessor processor (false);
            juce::String message;
            const bool ok = OfflineRenderer::render ({ untrustedFixture (f.name), target, {} }, processor, formats,
                                                     nullptr, {}, message);
            EXPECT_EQ (ok, f.playable) << f.name << ": " << message;

            if (! ok)
            {
                EXPECT_EQ (message, "Could not read " + juce::String (f.name));
                EXPECT_FALSE (target.exists());
                return;
            }

            EXPECT_EQ (message, f.exported);
            EXPECT_EQ (readAudioFile (target).samples.getNumSamples(), f.length) << f.name;
        });

        EXPECT_EQ (temp.getFolder().findChildFiles (juce::File::findFiles, false, "*.part*").size(), 0) << f.name;
    }
}
} // namespace temolan::test

namespace temolan::test
{
namespace
{
// 0.6 s of a 300 Hz tone at 8 kHz (4800 samples) whose FLAC seek table lies: every offset 0,
// offsets past the end, offsets inside frames, one point standing for all. libFLAC's seek
// fails on the last two, after which its decoder cannot be trusted.
const char* const lyingSeekTables[] = {
    "flac-seek-table-offsets-zero.flac",
    "flac-seek-table-offsets-past-end.flac",
    "flac-seek-table-offsets-mid-frame.flac",
    "flac-seek-table-one-point.flac",
};
constexpr int lyingSeekTableLength = 4800;
} // namespace

TEST (UntrustedAudioFiles, FlacFilesWithLyingSeekTablesReadTheSameAtEveryPosition)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);

    for (auto name : lyingSeekTables)
        finishOrAbort (name, [&]
        {
            const auto whole = readAudioFile (untrustedFixture (name));
            ASSERT_EQ (whole.samples.getNumSamples(), lyingSeekTableLength) << name;
            EXPECT_NEAR (whole.samples.getMagnitude (0, 0, lyingSeekTableLength), 0.5f, 0.05f) << name;

            auto reader = createAudioFileReader (formats, untrustedFixture (name));
            ASSERT_NE (reader, nullptr);

            for (int start : { 3000, 100, 4700, 0, 2222, 4799, 1 })
            {
                juce::AudioBuffer<float> part (1, 100);
                const int count = juce::jmin (100, lyingSeekTableLength - start);
                EXPECT_TRUE (reader->read (&part, 0, count, start, true, false)) << name << " at " << start;
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ (part.getSample (0, i), whole.samples.getSample (0, start + i)) << name << " at " << start;
            }
        });
}

TEST (UntrustedAudioFiles, FlacFilesWithLyingSeekTablesPlayAfterSeeksAndExportWhole)
{
    TempFolder temp;
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    juce::AudioBuffer<float> block (2, 512);

    for (auto name : lyingSeekTables)
    {
        const auto source = untrustedFixture (name);
        FilePlayer player;
        player.prepareToPlay (512, 8000.0);

        finishOrAbort (juce::String ("playing ") + name, [&]
        {
            ASSERT_TRUE (player.loadFile (source, nullptr)) << name;
            EXPECT_DOUBLE_EQ (player.getLengthInSeconds(), 0.6) << name;
            player.play();

            for (double at : { 0.4, 0.1, 0.5, 0.0, 0.3 })
            {
                player.setPosition (at);
                float loudest = 0.0f;
                for (int attempt = 0; attempt < 500 && loudest < 0.4f; ++attempt)
                {
                    player.renderNextBlock (block, 2, 64);
                    loudest = juce::jmax (loudest, block.getMagnitude (0, 0, 64));
                    juce::Thread::sleep (1);
                }
                EXPECT_NEAR (loudest, 0.5f, 0.05f) << name << " from " << at << " s";
            }
        });

        const auto target = temp.getFolder().getChildFile ("out.wav");
        finishOrAbort (juce::String ("exporting ") + name, [&]
        {
            TemolanAudioProcessor processor (false);
            juce::String message;
            ASSERT_TRUE (OfflineRenderer::render ({ source, target, {} }, processor, formats, nullptr, {}, message)) << message;
            EXPECT_EQ (message, "Exported out.wav");
            EXPECT_EQ (readAudioFile (target).samples.getNumSamples(), lyingSeekTableLength) << name;
        });
    }
}

TEST (UntrustedAudioFiles, TheThumbnailReadsDamagedFilesToTheirEnd)
{
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);
    juce::AudioThumbnailCache cache (1);

    juce::StringArray names (lyingSeekTables, (int) std::size (lyingSeekTables));
    for (const auto& f : fixtures)
        names.add (f.name);

    for (const auto& name : names)
        finishOrAbort ("the thumbnail of " + name, [&]
        {
            // As the source bar's overview: the player's checked reader, read on the cache's thread.
            auto reader = createAudioFileReader (formats, untrustedFixture (name));
            if (reader == nullptr)
                return;
            juce::AudioThumbnail thumbnail (64, formats, cache);
            thumbnail.setReader (reader.release(), juce::Random::getSystemRandom().nextInt64());
            for (int wait = 0; wait < 500 && ! thumbnail.isFullyLoaded(); ++wait)
                juce::Thread::sleep (10);
            EXPECT_TRUE (thumbnail.isFullyLoaded()) << name;
            EXPECT_TRUE (std::isfinite (thumbnail.getApproximatePeak())) << name;
        });
}
} // namespace temolan::test

namespace temolan::test
{
// 0.6 s of a mono tone whose FLAC header states 8 channels: JUCE's FLAC reader read channel
// pointers the decoder never gave it and crashed (SIGSEGV) at the first seek, which the
// overview's thread made the moment the file was opened. libsndfile decodes none of its frames.
TEST (UntrustedAudioFiles, AFlacFileWithFewerChannelsThanItsHeaderIsRefusedByEveryReader)
{
    const auto source = untrustedFixture ("flac-header-8-channels-frames-1.flac");
    ASSERT_TRUE (source.existsAsFile());
    TempFolder temp;
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);

    // The reader itself, also on the fuzzed file whose stated length the file checks refuse:
    // reads at any place come back with silence and say they fell short.
    for (auto name : { "flac-header-8-channels-frames-1.flac", "flac-fuzzed-juce-crash.flac" })
        finishOrAbort (name, [&]
        {
            SndfileAudioFormat flac (SndfileAudioFormat::Kind::flac);
            std::unique_ptr<juce::AudioFormatReader> reader (
                flac.createReaderFor (untrustedFixture (name).createInputStream().release(), true));
            ASSERT_NE (reader, nullptr) << name;
            juce::AudioBuffer<float> part ((int) reader->numChannels, 512);
            for (juce::int64 start : { (juce::int64) 0, reader->lengthInSamples / 2, (juce::int64) 1000, reader->lengthInSamples - 512 })
            {
                EXPECT_FALSE (reader->read (&part, 0, 512, start, true, true)) << name << " at " << start;
                EXPECT_EQ (part.getMagnitude (0, 512), 0.0f) << name;
            }
        });

    // The player, the overview and the export make one decision on it: none of its sound
    // can be decoded, so it is refused when it is opened.
    finishOrAbort ("the overview", [&] { EXPECT_EQ (createAudioFileReader (formats, source), nullptr); });

    finishOrAbort ("the player", [&]
    {
        FilePlayer player;
        player.prepareToPlay (512, 48000.0);
        juce::String error;
        EXPECT_FALSE (player.loadFile (source, &error));
        EXPECT_TRUE (error.startsWith ("\"flac-header-8-channels-frames-1.flac\" is not a supported audio file.")) << error;
        EXPECT_FALSE (player.hasFile());
    });

    finishOrAbort ("the export", [&]
    {
        TemolanAudioProcessor processor (false);
        juce::String message;
        const auto target = temp.getFolder().getChildFile ("out.wav");
        EXPECT_FALSE (OfflineRenderer::render ({ source, target, {} }, processor, formats, nullptr, {}, message));
        EXPECT_EQ (message, "Could not read flac-header-8-channels-frames-1.flac");
        EXPECT_FALSE (target.exists());
    });
}
} // namespace temolan::test

namespace temolan::test
{
// The sound a file yields does not depend on the blocks it is read in: the player reads in
// chunks, the export in blocks, the overview in its own. libsndfile gives nothing of a call in
// which a damaged MP3 fails, so reads of 256 frames got some of this one and reads of 512 none.
TEST (UntrustedAudioFiles, EveryReadSizeSeesTheSameSound)
{
    for (auto name : { "mp3-read-size-decides.mp3", "flac-seek-table-offsets-mid-frame.flac", "wav-claims-4GB.wav" })
        finishOrAbort (name, [&]
        {
            std::vector<juce::int64> lengths;
            for (int blockSize : { 100, 256, 512, 2048, 5000 })
            {
                SndfileAudioFormat format (SndfileAudioFormat::Kind::wav);
                std::unique_ptr<juce::AudioFormatReader> reader (
                    format.createReaderFor (untrustedFixture (name).createInputStream().release(), true));
                ASSERT_NE (reader, nullptr) << name;
                juce::AudioBuffer<float> block ((int) reader->numChannels, blockSize);
                juce::int64 position = 0;
                while (position < reader->lengthInSamples
                       && reader->read (&block, 0, blockSize, position, true, true))
                    position += blockSize;
                lengths.push_back (juce::jmin (reader->lengthInSamples, findEarlyEnd (*reader, position)));
            }
            for (auto length : lengths)
                EXPECT_EQ (length, lengths.front()) << name;
        });
}
} // namespace temolan::test
