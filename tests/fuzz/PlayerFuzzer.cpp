// Drives the file player and the export as a user does: the input is an audio file (the first
// byte picks its extension, the last eight bytes where to seek, how long to play and the block
// sizes), which is opened, played from four places while an audio thread pulls blocks, and
// exported. Every call must come back, the player's figures must stay finite (its blocks may
// carry the non-finite samples of a float file: the processor's input stage sets them to 0),
// and one input takes at most about two seconds.

#include "FuzzHome.h"

#include "processor/AudioFileFormats.h"
#include "processor/FilePlayer.h"
#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

using namespace temolan;

namespace
{
constexpr double exportSecondsAtMost = 1.5;
constexpr int scriptBytes = 8;
const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".opus", ".mp3" };

juce::File folder()
{
    static const juce::File made = []
    {
        const juce::File shared ("/dev/shm");
        const auto base = shared.isDirectory() ? shared : juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto f = base.getChildFile ("temolan-player-fuzz-" + juce::String ((int) ::getpid()));
        f.createDirectory();
        return f;
    }();
    return made;
}

// The player, and an audio thread that pulls its blocks as a device would (pausing and loading
// wait for the audio thread to take note).
struct Fixture : juce::Thread
{
    FilePlayer player;
    juce::AudioFormatManager formats;
    TemolanAudioProcessor exporter { false };
    std::atomic<int> blockSize { 512 };

    Fixture() : juce::Thread ("fuzz audio")
    {
        temolan::registerAudioFileFormats (formats);
        player.prepareToPlay (512, 48000.0);
        startThread (juce::Thread::Priority::high);
    }

    void run() override
    {
        juce::AudioBuffer<float> block (2, 512);

        while (! threadShouldExit())
        {
            const int n = blockSize.load();
            player.renderNextBlock (block, 2, n);
            (void) block.getMagnitude (0, n); // every sample written is read
            juce::Thread::sleep (1);
        }
    }
};

Fixture& fixture()
{
    static auto* made = []
    {
        temolan::fuzz::startFuzzHome();
        return new Fixture();
    }();
    return *made;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < scriptBytes + 1)
        return 0;

    auto& f = fixture();
    const uint8_t* script = data + size - scriptBytes;
    const auto source = folder().getChildFile (juce::String ("input") + extensions[data[0] % std::size (extensions)]);

    if (! source.replaceWithData (data + 1, size - 1 - scriptBytes))
        return 0;

    juce::String error;
    const bool loaded = f.player.loadFile (source, &error);
    temolan::fuzz::require (loaded || error.isNotEmpty());

    if (loaded)
    {
        const double length = f.player.getLengthInSeconds();
        temolan::fuzz::require (std::isfinite (length) && length >= 0.0);
        f.player.setLooping ((script[0] & 1) != 0);

        for (int place = 0; place < 4; ++place)
        {
            f.blockSize.store (1 + (script[5 + place % 3] * 2) % 512);
            f.player.setPosition (length * script[1 + place] / 255.0);
            f.player.play();
            juce::Thread::sleep (1 + script[7] % 4);

            const auto position = f.player.getPositionInSeconds();
            temolan::fuzz::require (std::isfinite (position) && position >= 0.0);
            temolan::fuzz::require (std::isfinite (f.player.getLengthInSeconds()));

            if ((script[0] >> (place + 1)) & 1)
                f.player.pause();
        }
    }

    // The export, bounded in time: past the bound it is cancelled and must say so.
    const auto target = folder().getChildFile ("input (TEMOLAN).wav");
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + exportSecondsAtMost * 1000.0;
    juce::String message;
    const bool exported = OfflineRenderer::render ({ source, target, {} }, f.exporter, f.formats, nullptr,
                                                   [deadline] { return juce::Time::getMillisecondCounterHiRes() > deadline; },
                                                   message);
    temolan::fuzz::require (exported == message.startsWith ("Exported "));
    temolan::fuzz::require (exported || ! target.exists() || message == "Export cancelled");
    target.deleteFile();

    return 0;
}
