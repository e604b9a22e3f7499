// Drives the file player and the export as a user does: the input is an audio file (the first
// byte picks its extension, the last eight bytes where to seek, how long to play, where to
// pause and the block sizes), which is opened, played from four places while an audio thread
// pulls blocks, and exported. Every call must come back, the player's figures must stay
// finite (its blocks may carry the non-finite samples of a float file: the processor's input
// stage sets them to 0), and the export must say what it did.
//
// One input costs a few milliseconds: it waits for the audio thread's blocks (not for the
// clock), pauses at most once (a pause waits for the audio thread to take note), the player
// reads ahead two chunks (not the 16 a user's player keeps), and one input in four is
// exported, for a fixed number of blocks (past them the export says "Export cancelled", as a
// cancel by the user does). The audio thread runs only while an input does: between inputs it
// would take the one core from the fuzzer's bookkeeping and add its blocks to the next input.

#include "FuzzHome.h"

#include "processor/AudioFileFormats.h"
#include "processor/FilePlayer.h"
#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

using namespace temolan;

namespace
{
constexpr int exportBlocksAtMost = 8;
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

// The player, and an audio thread that pulls its blocks as a device would: one block a
// millisecond, or at once while an input waits for blocks.
struct Fixture : juce::Thread
{
    // A read-ahead of two chunks: every input loads a file, and the full one is zeroed and
    // filled for each.
    FilePlayer player { 2 * ReadAheadSource::chunkSamples };
    juce::AudioFormatManager formats;
    TemolanAudioProcessor exporter { false };
    std::atomic<int> blockSize { 512 };
    std::atomic<bool> inputRunning { false };
    juce::WaitableEvent wanted, rendered, inputStarted, idle;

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
            // Between inputs the device stands still, so that it takes no time from the
            // fuzzer's own work; it runs while an input loads, moves, plays and exports.
            if (! inputRunning.load())
            {
                idle.signal();
                inputStarted.wait (100);
                continue;
            }

            const int n = blockSize.load();
            player.renderNextBlock (block, 2, n);
            (void) block.getMagnitude (0, n); // every sample written is read
            rendered.signal();
            wanted.wait (1);
        }
    }

    void beginInput()
    {
        idle.reset();
        inputRunning.store (true);
        inputStarted.signal();
    }

    // Returns once the audio thread has finished its block and stands still.
    void endInput()
    {
        inputRunning.store (false);
        wanted.signal();
        idle.wait (1000);
    }

    // Returns once the audio thread has rendered the number of blocks after this call.
    void awaitBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            rendered.reset();
            wanted.signal();
            rendered.wait (1000);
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

// A new file for each input: the reader thread may still hold the last input's open, which
// must go on reading what it opened.
bool writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    const auto path = file.getFullPathName();
    ::unlink (path.toRawUTF8());
    const int descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

    if (descriptor < 0)
        return false;

    const bool written = ::write (descriptor, data, size) == (ssize_t) size;
    return ::close (descriptor) == 0 && written;
}

void runInput (Fixture& f, const uint8_t* data, size_t size)
{
    const uint8_t* script = data + size - scriptBytes;
    const auto source = folder().getChildFile (juce::String ("input") + extensions[data[0] % std::size (extensions)]);

    if (! writeInput (source, data + 1, size - 1 - scriptBytes))
        return;

    juce::String error;
    const bool loaded = f.player.loadFile (source, &error);
    temolan::fuzz::require (loaded || error.isNotEmpty());

    if (loaded)
    {
        const double length = f.player.getLengthInSeconds();
        temolan::fuzz::require (std::isfinite (length) && length >= 0.0);
        f.player.setLooping ((script[0] & 1) != 0);
        // Bits 1-3: pause after one of the four places (4 to 7: never).
        const int pauseAfter = (script[0] >> 1) & 7;

        for (int place = 0; place < 4; ++place)
        {
            f.blockSize.store (1 + (script[5 + place % 3] * 2) % 512);
            f.player.setPosition (length * script[1 + place] / 255.0);
            f.player.play();
            f.awaitBlocks (1 + script[7] % 4);

            const auto position = f.player.getPositionInSeconds();
            temolan::fuzz::require (std::isfinite (position) && position >= 0.0);
            temolan::fuzz::require (std::isfinite (f.player.getLengthInSeconds()));

            if (place == pauseAfter)
                f.player.pause();
        }
    }

    // One input in four is exported too (the export prepares a whole processor, which costs
    // as much as the rest of the input), bounded in blocks: past the bound it is cancelled and
    // must say so.
    if ((script[0] & 0x30) != 0)
        return;

    const auto target = folder().getChildFile ("input (TEMOLAN).wav");
    int blocks = 0;
    juce::String message;
    const bool exported = OfflineRenderer::render ({ source, target, {} }, f.exporter, f.formats, nullptr,
                                                   [&blocks] { return ++blocks > exportBlocksAtMost; },
                                                   message);
    temolan::fuzz::require (exported == message.startsWith ("Exported "));
    temolan::fuzz::require (exported || ! target.exists() || message == "Export cancelled");
    // The player and the export make one decision on whether the file can be read.
    temolan::fuzz::require (loaded || ! exported);
    temolan::fuzz::require (! loaded || ! message.startsWith ("Could not read"));
    target.deleteFile();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < scriptBytes + 1)
        return 0;

    auto& f = fixture();
    f.beginInput();
    runInput (f, data, size);
    f.endInput();
    return 0;
}
