#include "AudioFileTestSupport.h"
#include "support/Signals.h"
#include "support/TempFolder.h"

#include "processor/AudioFileFormats.h"
#include "processor/FilePlayer.h"
#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"

#include <gtest/gtest.h>


namespace temolan::test
{
namespace
{
struct Expected
{
    const char* name;
    bool playable;
    juce::int64 length; // samples the player and the export see
};

const Expected fixtures[] = {
    { "wav-4000-channels.wav", false, 0 },
    { "aiff-4160-bits.aiff", false, 0 },
    { "aiff-rate-1GHz.aiff", false, 0 },
    // 100 bytes of an 8-bit tone under a header claiming 4 GB: the tone is what plays.
    { "wav-claims-4GB.wav", true, 100 },
    // Found by fuzzing: an 80-byte WAV whose "cue " chunk states 3 GB, which JUCE's reader allocated.
    { "wav-cue-chunk-3GB.wav", false, 0 },
    // Found by fuzzing: a 918-byte AIFF stating 65281 comments kept JUCE's reader busy for seconds.
    { "aiff-65281-comments.aiff", false, 0 },
    // JUCE's own decoder wrote past a 576-float array on it; libmpg123 finds no stream in it.
    { "mp3-decoder-overflow.mp3", false, 0 },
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

            EXPECT_EQ (message, "Exported out.wav");
            EXPECT_EQ (readAudioFile (target).samples.getNumSamples(), f.length) << f.name;
        });

        EXPECT_EQ (temp.getFolder().findChildFiles (juce::File::findFiles, false, "*.part*").size(), 0) << f.name;
    }
}
} // namespace temolan::test
