/*
 * Checks the offline export, which runs a source file through a fresh processor and writes a
 * 24-bit stereo WAV at the source rate. Most tests render through the fixture's render helper and
 * compare the result with processDirectly. That helper feeds the same file to a processor in
 * blocks, as a host would, and takes the latency off. The other tests cover unreadable, cut,
 * changed or misreporting sources, and targets of every file type and link. They also cover the
 * temporary .part files, cancelling, full disks, progress and the threaded start. After a failure
 * the old target must be intact and no .part file may stay.
 */
#include "AudioFileTestSupport.h"
#include "support/Signals.h"
#include "support/TempFolder.h"

#include "processor/AudioFileFormats.h"
#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace temolan::test
{
namespace
{
// The renderer's own block size, so that processDirectly feeds the processor in blocks of the same
// size.
constexpr int blockSize = OfflineRenderer::blockSize;
// One step of a 24-bit sample, with room for the rounding of the conversion.
constexpr float quantum = 2.0f / 8388608.0f;

// A decoder whose stream ends long before the length its header states.
class ShortReader : public juce::AudioFormatReader
{
public:
    // The header claims one second at 48 kHz, but reads stay good only up to sample 10000.
    static constexpr int stated = 48000, held = 10000;

    explicit ShortReader (juce::InputStream* in) : juce::AudioFormatReader (in, "Short file")
    {
        sampleRate = 48000.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = 1;
        // The stated length that the renderer compares with what it actually got.
        lengthInSamples = stated;
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Fills every requested sample with 0.1, even past the end, so only the return value tells
        // a good read from a bad one.
        for (int c = 0; c < numDestChannels; ++c)
            if (destSamples[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (destSamples[c]) + startOffsetInDestBuffer, numSamples, 0.1f);
        // True while the read ends at or before sample 10000; a read that crosses that point fails
        // as a whole.
        return startSampleInFile + numSamples <= held;
    }
};

// A format that only reads: it makes a ShortReader for any stream and no writer. One test
// registers it so that a file gets a reader which delivers less than it states.
class ShortFormat : public juce::AudioFormat
{
public:
    ShortFormat() : juce::AudioFormat ("Short file", ".short") {}

    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override { return new ShortReader (in); }
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

struct OfflineRendererTest : ::testing::Test
{
    TempFolder temp;
    juce::AudioFormatManager formats;

    // Each test gets its own temporary folder and a format manager with the program's formats
    // registered. The export reads the source through this same manager.
    OfflineRendererTest() { registerAudioFileFormats (formats); }

    juce::File file (const juce::String& name) const { return temp.getFolder().getChildFile (name); }

    // Voice-like material: a low tone with loud high-frequency bursts, as sibilants are.
    static Channels makeSource (double rate, int length, int numChannels)
    {
        // Channel c gets a base tone of 220 Hz times c + 1, so the two channels of a stereo source
        // differ and a swap would show.
        Channels channels;
        for (int c = 0; c < numChannels; ++c)
            channels.push_back (makeVoice (rate, length, 220.0 * (c + 1), 0.2f, { { 7000.0, length / 4, length / 4, 0.7f } }));
        return channels;
    }

    juce::File makeSourceFile (const juce::String& name, double rate, int length, int numChannels)
    {
        const auto f = file (name);
        writeAudioFile (f, rate, makeSource (rate, length, numChannels));
        return f;
    }

    bool render (const ExportJob& job, juce::String& message, std::atomic<float>* progress = nullptr,
                 const OfflineRenderer::CancelTest& cancel = {})
    {
        // A new processor for each render, so no state carries over from an earlier export in the
        // same test.
        TemolanAudioProcessor processor (false);
        return OfflineRenderer::render (job, processor, formats, progress, cancel, message);
    }

    // What the processor makes of the file in a host that feeds it 512-sample blocks, with
    // its latency taken off the front.
    static juce::AudioBuffer<float> processDirectly (const juce::File& source, const juce::MemoryBlock& state)
    {
        const auto input = readAudioFile (source);
        const int length = input.samples.getNumSamples();
        TemolanAudioProcessor processor (false);
        // An empty state keeps the processor's defaults, matching an export job that carries no
        // state.
        if (! state.isEmpty())
            processor.setStateInformation (state.getData(), (int) state.getSize());
        // Bypass is forced off after the state is loaded. The bypass test checks that the export
        // also renders processed sound whatever the state says.
        processor.getParameterTree().getParameter ("bypass")->setValueNotifyingHost (0.0f);
        processor.setRateAndBufferSizeDetails (input.sampleRate, blockSize);
        processor.prepareToPlay (input.sampleRate, blockSize);
        const int latency = processor.getLatencySamples();

        // Adds room for latency zeros after the source plus one more block, so a block that starts
        // just before length + latency still ends inside the buffer.
        juce::AudioBuffer<float> all (2, length + latency + blockSize);
        all.clear();
        // A mono source is copied into both channels, because jmin (c, numChannels - 1) picks
        // channel 0 twice. Any channels beyond the first two are left out.
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, 0, input.samples, juce::jmin (c, input.numChannels - 1), 0, length);

        juce::MidiBuffer midi;
        for (int offset = 0; offset < length + latency; offset += blockSize)
        {
            // A view onto the big buffer, so each processed block is written back in place.
            juce::AudioBuffer<float> block (all.getArrayOfWritePointers(), 2, offset, blockSize);
            processor.processBlock (block, midi);
        }

        juce::AudioBuffer<float> out (2, length);
        // The output starts latency samples in, so sample i of out answers sample i of the input.
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, 0, all, c, latency, length);
        return out;
    }

    static float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float worst = 0.0f;
        // Compares only the first two channels, over the shorter of the two lengths. A difference
        // in length must therefore be caught by a separate check.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
                worst = juce::jmax (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return worst;
    }

    static juce::MemoryBlock stateWithBypass (bool bypassOn)
    {
        TemolanAudioProcessor processor (false);
        processor.getParameterTree().getParameter ("bypass")->setValueNotifyingHost (bypassOn ? 1.0f : 0.0f);
        // Bypass hands back the dry input, which carries no output gain: the gain shows
        // whether the processed path was rendered.
        auto* output = processor.getParameterTree().getParameter ("output");
        // convertTo0to1 turns -12 dB into the normalised value that setValueNotifyingHost takes.
        output->setValueNotifyingHost (output->convertTo0to1 (-12.0f));
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    int partFilesIn (const juce::File& dir) const
    {
        // The pattern matches both a plain name.part.wav and the name.part-xxxxxxxx.wav form that
        // the export writes.
        return dir.findChildFiles (juce::File::findFiles, false, "*.part*").size();
    }
};
} // namespace

TEST_F (OfflineRendererTest, TheExportIsTheProcessedSourceAlignedSampleForSampleAtTheSourceRate)
{
    struct Case { double rate; int channels; int length; };
    // Rates of 44.1, 48 and 96 kHz, mono and stereo sources, an odd length, and a source of only
    // 100 samples.
    const Case cases[] = { { 48000.0, 2, 48000 }, { 44100.0, 1, 30001 }, { 96000.0, 2, 20000 }, { 48000.0, 1, 100 } };

    for (const auto& c : cases)
    {
        const auto source = makeSourceFile ("voice" + juce::String ((int) c.rate) + ".wav", c.rate, c.length, c.channels);
        const auto target = file ("voice (TEMOLAN).wav");

        juce::String message;
        ASSERT_TRUE (render ({ source, target, {} }, message)) << message;
        // The success message names only the target file, not its folder.
        EXPECT_EQ (message, "Exported voice (TEMOLAN).wav");

        const auto out = readAudioFile (target);
        EXPECT_EQ (out.sampleRate, c.rate);
        EXPECT_EQ (out.numChannels, 2);
        EXPECT_EQ (out.bitsPerSample, 24);
        ASSERT_EQ (out.samples.getNumSamples(), c.length);

        const auto expected = processDirectly (source, {});
        // Every sample must be within two 24-bit steps of the host-style run, so any offset or
        // gain change would fail.
        EXPECT_LE (maxDifference (out.samples, expected), quantum) << c.rate;
        // Rules out a silent export passing against a silent expectation.
        EXPECT_FALSE (out.samples.getMagnitude (0, 0, c.length) == 0.0f);

        // A mono source gives two identical output channels; every seventh sample is checked.
        if (c.channels == 1)
            for (int i = 0; i < c.length; i += 7)
                ASSERT_EQ (out.samples.getSample (0, i), out.samples.getSample (1, i));
    }
}

TEST_F (OfflineRendererTest, TheProcessorsLatencyIsRemoved)
{
    // Bypassed sound is the input delayed by the latency; an export of it must be the input.
    TemolanAudioProcessor probe (false);
    probe.prepareToPlay (48000.0, blockSize);
    // The check below means nothing without latency, so the test stops here if the processor
    // reports none.
    ASSERT_GT (probe.getLatencySamples(), 0);

    const int length = 4000;
    const auto impulse = makeImpulse (length, 1000, 0.5f);
    const auto source = file ("impulse.wav");
    writeAudioFile (source, 48000.0, { impulse, impulse });

    // Listen mode and range settings aside, an impulse well below the threshold passes as it is.
    juce::String message;
    ASSERT_TRUE (render ({ source, file ("impulse-out.wav"), {} }, message)) << message;
    const auto out = readAudioFile (file ("impulse-out.wav"));
    ASSERT_EQ (out.samples.getNumSamples(), length);

    // Finds the sample of largest magnitude; on a tie the earliest sample is kept.
    int peakAt = 0;
    for (int i = 0; i < length; ++i)
        if (std::abs (out.samples.getSample (0, i)) > std::abs (out.samples.getSample (0, peakAt)))
            peakAt = i;
    // The impulse sits at 1000 in the source, so a peak at 1000 plus the latency would mean the
    // delay was left in.
    EXPECT_EQ (peakAt, 1000);
}

TEST_F (OfflineRendererTest, AStateWithBypassOnStillRendersProcessedSound)
{
    const auto source = makeSourceFile ("hiss.wav", 48000.0, 48000, 2);
    const auto bypassed = stateWithBypass (true);

    juce::String message;
    ASSERT_TRUE (render ({ source, file ("on.wav"), bypassed }, message)) << message;
    ASSERT_TRUE (render ({ source, file ("off.wav"), stateWithBypass (false) }, message)) << message;

    const auto on = readAudioFile (file ("on.wav"));
    const auto off = readAudioFile (file ("off.wav"));
    // Exactly equal, not within a tolerance: the bypass setting in the state makes no difference
    // to the export.
    EXPECT_EQ (maxDifference (on.samples, off.samples), 0.0f);
    EXPECT_LE (maxDifference (on.samples, processDirectly (source, bypassed)), quantum);

    const auto input = readAudioFile (source);
    const float gain = juce::Decibels::decibelsToGain (-12.0f);
    // Bypassed, the export would hand back the source at full level; processed, the -12 dB
    // output gain (and whatever the de-esser takes off the hiss) keeps it at or below a quarter.
    EXPECT_LE (on.samples.getMagnitude (0, 0, on.samples.getNumSamples()),
               gain * input.samples.getMagnitude (0, 0, input.samples.getNumSamples()) + quantum);
}

TEST_F (OfflineRendererTest, ARateTheEngineRefusesExportsTheUnchangedSound)
{
    // 11025 samples at 22050 Hz. The output keeps that rate and equals the source within two
    // 24-bit steps, so the sound was neither processed nor resampled.
    const auto source = makeSourceFile ("low.wav", 22050.0, 11025, 2);
    juce::String message;
    ASSERT_TRUE (render ({ source, file ("low-out.wav"), {} }, message)) << message;
    const auto out = readAudioFile (file ("low-out.wav"));
    EXPECT_EQ (out.sampleRate, 22050.0);
    EXPECT_LE (maxDifference (out.samples, readAudioFile (source).samples), quantum);
}

TEST_F (OfflineRendererTest, ASixChannelSourceContributesItsFirstTwo)
{
    Channels channels;
    for (int c = 0; c < 6; ++c)
        channels.push_back (makeSine (300.0 * (c + 1), 48000.0, 9600, 0.1f));
    // Six channels of different tones. processDirectly also takes only channels 0 and 1, so the
    // comparison shows which two went in.
    writeAudioFile (file ("six.wav"), 48000.0, channels);

    juce::String message;
    ASSERT_TRUE (render ({ file ("six.wav"), file ("six-out.wav"), {} }, message)) << message;
    const auto out = readAudioFile (file ("six-out.wav"));
    EXPECT_EQ (out.numChannels, 2);
    EXPECT_LE (maxDifference (out.samples, processDirectly (file ("six.wav"), {})), quantum);
}

TEST_F (OfflineRendererTest, AZeroLengthSourceGivesAValidEmptyWav)
{
    for (double rate : { 48000.0, 22050.0 })
    {
        // Two empty channels, which makes a WAV with a header and no samples. It is tried at a
        // rate the engine takes and at one it does not.
        writeAudioFile (file ("empty.wav"), rate, { std::vector<float>(), std::vector<float>() });
        juce::String message;
        EXPECT_TRUE (render ({ file ("empty.wav"), file ("empty-out.wav"), {} }, message));
        EXPECT_EQ (message, "Exported empty-out.wav");
        const auto out = readAudioFile (file ("empty-out.wav"));
        EXPECT_TRUE (out.readable);
        EXPECT_EQ (out.numChannels, 2);
        EXPECT_EQ (out.sampleRate, rate);
        EXPECT_EQ (out.samples.getNumSamples(), 0);
    }
}

TEST_F (OfflineRendererTest, EveryReadableFormatExports)
{
    // One source in each format, written by the test support. processDirectly decodes the same
    // file, so lossy formats are compared with what they decode to.
    for (auto name : { "v.aiff", "v.flac", "v.ogg", "v.opus", "v.mp3" })
    {
        const auto source = makeSourceFile (name, 48000.0, 24000, 2);
        const auto target = file (juce::String (name) + " out.wav");
        juce::String message;
        ASSERT_TRUE (render ({ source, target, {} }, message)) << name << ": " << message;
        const auto out = readAudioFile (target);
        EXPECT_EQ (out.samples.getNumSamples(), 24000) << name;
        EXPECT_EQ (out.sampleRate, 48000.0) << name;
        EXPECT_LE (maxDifference (out.samples, processDirectly (source, {})), quantum) << name;
    }
}

TEST_F (OfflineRendererTest, SourcesThatCannotBeReadAreNamed)
{
    // Three ways to be unreadable besides a missing file: text under a .wav name, an empty FLAC
    // and a folder.
    ASSERT_TRUE (file ("text.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (file ("empty.flac").create());
    ASSERT_TRUE (file ("folder.wav").createDirectory());

    for (auto name : { "missing.wav", "text.wav", "empty.flac", "folder.wav" })
    {
        juce::String message;
        EXPECT_FALSE (render ({ file (name), file ("out.wav"), {} }, message));
        // The message names the file without its folder. No target and no .part file may be left
        // behind.
        EXPECT_EQ (message, "Could not read " + juce::String (name));
        EXPECT_FALSE (file ("out.wav").exists());
        EXPECT_EQ (partFilesIn (temp.getFolder()), 0);
    }
}

TEST_F (OfflineRendererTest, CutSourcesGiveAnHonestResult)
{
    // Each format cut in half: the export holds the sound that came before the cut and says
    // so when that is less than the file's header promised, or it fails; never a silent tail
    // reported as a whole export.
    for (auto name : { "cut.wav", "cut.aiff", "cut.flac", "cut.ogg", "cut.opus", "cut.mp3" })
    {
        // One second at 48 kHz, then cut to half its bytes, so roughly half the sound is left.
        const auto source = makeSourceFile (name, 48000.0, 48000, 2);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (source.loadFileAsData (bytes));
        ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize() / 2));

        const auto target = file ("cut out.wav");
        target.deleteFile();
        juce::String message;
        const bool ok = render ({ source, target, {} }, message);
        EXPECT_EQ (partFilesIn (temp.getFolder()), 0) << name;

        if (! ok)
        {
            EXPECT_EQ (message, "Could not read " + juce::String (name));
            EXPECT_FALSE (target.exists()) << name;
            continue;
        }

        const auto out = readAudioFile (target);
        const int held = out.samples.getNumSamples();
        // More than a tenth of a second and less than the whole second.
        ASSERT_GT (held, 4800) << name;
        EXPECT_LT (held, 48000) << name;
        EXPECT_TRUE (allFinite (out.samples)) << name;

        // The export's last tenth of a second is sound, not the silence of a missing end.
        EXPECT_GT (out.samples.getMagnitude (0, held - 4800, 4800), 0.01f) << name << ": " << message;

        // The length the header claims, read by a fresh reader on the cut file; -1 when no reader
        // can be made.
        const auto statedLength = [&]
        {
            auto reader = createAudioFileReader (formats, source);
            return reader != nullptr ? statedLengthOf (*reader) : (juce::int64) -1;
        }();

        // An uncompressed file is read as what it holds; its header still states the whole.
        if (juce::String (name).endsWith (".wav") || juce::String (name).endsWith (".aiff"))
            EXPECT_EQ (statedLength, 48000) << name;

        // Example: 30000 samples held and 48000 stated. floor (6.25) / 10 gives 0.6 and round (10)
        // / 10 gives 1.0, so the message reads "Exported 0.6 of 1.0 s: the source ended early".
        // The held time rounds down, so it never claims more than was written.
        if (held < statedLength)
            EXPECT_EQ (message, "Exported " + juce::String (std::floor (held / 4800.0) / 10.0, 1) + " of "
                                    + juce::String (std::round ((double) statedLength / 4800.0) / 10.0, 1)
                                    + " s: the source ended early") << name;
        else
            EXPECT_EQ (message, "Exported cut out.wav") << name;
    }
}

TEST_F (OfflineRendererTest, ASourceThatHoldsLessThanItsHeaderStatesExportsWhatItHoldsAndSaysSo)
{
    // false here means the new format is not made the manager's default format.
    formats.registerFormat (new ShortFormat(), false);
    const auto source = file ("damaged.short");
    // 1000 bytes of filler: ShortReader never reads the stream, so only its stated and held counts
    // matter.
    ASSERT_TRUE (source.replaceWithText (juce::String::repeatedString ("x", 1000)));
    const auto target = file ("damaged (TEMOLAN).wav");
    // An earlier export sits at the target; the render replaces it even though the source runs
    // short.
    ASSERT_TRUE (target.replaceWithText ("previous export"));

    juce::String message;
    EXPECT_TRUE (render ({ source, target, {} }, message));
    // At 48 kHz the 10000 readable samples are 2.08 tenths of a second, which floors to 0.2; the
    // stated 48000 gives 1.0.
    EXPECT_EQ (message, "Exported 0.2 of 1.0 s: the source ended early");
    // A reader that cannot say where it ran out: the blocks before the failed read.
    EXPECT_EQ (readAudioFile (target).samples.getNumSamples(),
               ShortReader::held / OfflineRenderer::blockSize * OfflineRenderer::blockSize);
    EXPECT_EQ (partFilesIn (temp.getFolder()), 0);
}

TEST_F (OfflineRendererTest, FilesNamedLikeTheTemporaryFileAreNeverTouched)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 4800, 2);
    const auto target = file ("Mix.wav");
    ASSERT_TRUE (target.replaceWithText ("previous export"));
    // A user's file and a folder that both match the temporary pattern; the export must use
    // another name and touch neither.
    ASSERT_TRUE (file ("Mix.part.wav").replaceWithText ("the user's own file"));
    ASSERT_TRUE (file ("Mix.part-00000000.wav").createDirectory());

    juce::String message;
    ASSERT_TRUE (render ({ source, target, {} }, message)) << message;
    EXPECT_EQ (readAudioFile (target).samples.getNumSamples(), 4800);
    EXPECT_EQ (file ("Mix.part.wav").loadFileAsString(), "the user's own file");
    EXPECT_TRUE (file ("Mix.part-00000000.wav").isDirectory());
    // The one .part file left is the user's Mix.part.wav. The folder does not count because it is
    // no file.
    EXPECT_EQ (partFilesIn (temp.getFolder()), 1);
}

TEST_F (OfflineRendererTest, TheTemporaryFileIsNewAndNamedWithARandomPart)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 48000, 2);
    // Eight lowercase hex digits between .part- and .wav, with the parentheses of the target name
    // escaped.
    const std::regex pattern (R"(s \(TEMOLAN\)\.part-[0-9a-f]{8}\.wav)");
    juce::StringArray names;

    for (int run = 0; run < 2; ++run)
    {
        juce::String message;
        // The cancel test runs during the render, so it sees the temporary file while it exists,
        // and it never asks to stop.
        ASSERT_TRUE (render ({ source, file ("s (TEMOLAN).wav"), {} }, message, nullptr, [&]
        {
            for (const auto& f : temp.getFolder().findChildFiles (juce::File::findFiles, false, "*.part*"))
                names.addIfNotAlreadyThere (f.getFileName());
            return false;
        })) << message;
    }

    // Two runs gave two different names: the random part changed between them, and no unrelated
    // name was picked up.
    ASSERT_EQ (names.size(), 2);
    for (const auto& name : names)
        EXPECT_TRUE (std::regex_match (name.toStdString(), pattern)) << name;
    EXPECT_EQ (partFilesIn (temp.getFolder()), 0);
}

TEST_F (OfflineRendererTest, ATargetInAFolderThatCannotBeWrittenIsNamed)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 4800, 2);
    ASSERT_TRUE (file ("plain-file").replaceWithText ("x"));
    // The target lies under a plain file, so its folder cannot exist and the target cannot be
    // created.
    const auto target = file ("plain-file").getChildFile ("out.wav");

    juce::String message;
    EXPECT_FALSE (render ({ source, target, {} }, message));
    // The message names the folder that blocked the write, not the target.
    EXPECT_EQ (message, "Could not write to " + file ("plain-file").getFullPathName());
}

TEST_F (OfflineRendererTest, AnExistingTargetIsReplacedAndAStalePartFileStaysAsItWas)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 4800, 2);
    const auto target = file ("s (TEMOLAN).wav");
    ASSERT_TRUE (target.replaceWithText ("old export"));

    // A large file left from an older version's export: never appended to, never removed.
    juce::MemoryBlock junk (1 << 20, true);
    // One megabyte of zeros under the fixed temporary name, without a random part.
    ASSERT_TRUE (file ("s (TEMOLAN).part.wav").replaceWithData (junk.getData(), junk.getSize()));

    juce::String message;
    ASSERT_TRUE (render ({ source, target, {} }, message)) << message;
    // 4800 stereo samples at 3 bytes each make 28800 bytes plus a header, so the export was not
    // appended to the megabyte.
    EXPECT_LT (target.getSize(), 4800 * 6 + 1024);
    EXPECT_EQ (readAudioFile (target).samples.getNumSamples(), 4800);
    // The stale file keeps its full size.
    EXPECT_EQ (file ("s (TEMOLAN).part.wav").getSize(), (juce::int64) junk.getSize());
}

TEST_F (OfflineRendererTest, ATemporaryFileLinkedElsewhereNeverHarmsItsTarget)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 4800, 2);
    const auto precious = file ("precious.txt");
    ASSERT_TRUE (precious.replaceWithText ("keep me"));
    // out.part.wav is a link to precious.txt, so any writing through that name would reach
    // precious.txt.
    ASSERT_TRUE (precious.createSymbolicLink (file ("out.part.wav"), true));

    juce::String message;
    ASSERT_TRUE (render ({ source, file ("out.wav"), {} }, message)) << message;
    EXPECT_EQ (precious.loadFileAsString(), "keep me");
    EXPECT_EQ (readAudioFile (file ("out.wav")).samples.getNumSamples(), 4800);
}

TEST_F (OfflineRendererTest, ASourceNamedLikeTheTemporaryFileIsKept)
{
    const auto source = makeSourceFile ("Take.part.wav", 48000.0, 4800, 2);
    // The source's bytes before the render, to show afterwards that it was neither overwritten nor
    // moved.
    const auto sourceBytes = [&] { juce::MemoryBlock m; source.loadFileAsData (m); return m; }();

    juce::String message;
    ASSERT_TRUE (render ({ source, file ("Take.wav"), {} }, message)) << message;

    juce::MemoryBlock after;
    ASSERT_TRUE (source.loadFileAsData (after));
    EXPECT_EQ (after, sourceBytes);
    EXPECT_EQ (readAudioFile (file ("Take.wav")).samples.getNumSamples(), 4800);
    EXPECT_EQ (partFilesIn (temp.getFolder()), 1); // the source itself
}

TEST_F (OfflineRendererTest, ExportingOntoTheSourceIsRefused)
{
    const auto source = makeSourceFile ("self.wav", 48000.0, 4800, 1);
    juce::MemoryBlock original;
    ASSERT_TRUE (source.loadFileAsData (original));
    // Four names for the one source file: itself, a symbolic link, a hard link and a path through
    // sub/... Each of them must be recognised as the source.
    ASSERT_TRUE (source.createSymbolicLink (file ("link to self.wav"), true));
    ASSERT_EQ (::link (source.getFullPathName().toRawUTF8(), file ("hard link.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (file ("sub").createDirectory());

    for (const auto& target : { source, file ("link to self.wav"), file ("hard link.wav"), file ("sub/../self.wav") })
    {
        juce::String message;
        EXPECT_FALSE (render ({ source, target, {} }, message)) << target.getFullPathName();
        // The message uses the target as it was given, not the file it resolves to.
        EXPECT_EQ (message, "Could not replace " + target.getFullPathName());

        juce::MemoryBlock after;
        ASSERT_TRUE (source.loadFileAsData (after));
        EXPECT_EQ (after, original);
        // The refusal leaves no temporary file behind.
        EXPECT_EQ (partFilesIn (temp.getFolder()), 0);
    }

    // Exporting from a link onto the file it points to is the same.
    juce::String message;
    // Source and target swapped: the link is the source and the real file is the target.
    EXPECT_FALSE (render ({ file ("link to self.wav"), source, {} }, message));
    // The link is still a link after the refusal.
    EXPECT_TRUE (file ("link to self.wav").isSymbolicLink());
}

TEST_F (OfflineRendererTest, ALinkedTargetStaysALinkToTheExport)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 4800, 2);
    ASSERT_TRUE (file ("exports").createDirectory());
    const auto real = file ("exports/real.wav");
    ASSERT_TRUE (real.replaceWithText ("previous export"));
    // link.wav points to an earlier export in another folder.
    ASSERT_TRUE (real.createSymbolicLink (file ("link.wav"), true));
    // A link to a file that does not exist yet, written relative to its folder.
    ASSERT_EQ (::symlink ("exports/new.wav", file ("dangling.wav").getFullPathName().toRawUTF8()), 0);

    for (auto name : { "link.wav", "dangling.wav" })
    {
        juce::String message;
        ASSERT_TRUE (render ({ source, file (name), {} }, message)) << name << ": " << message;
        EXPECT_EQ (message, "Exported " + juce::String (name));
        // Still a link: the export went to the file behind the link, not over the link.
        EXPECT_TRUE (file (name).isSymbolicLink()) << name;
    }

    EXPECT_EQ (readAudioFile (real).samples.getNumSamples(), 4800);
    EXPECT_EQ (readAudioFile (file ("exports/new.wav")).samples.getNumSamples(), 4800);
    // No temporary is left in the folder of the real files either.
    EXPECT_EQ (partFilesIn (file ("exports")), 0);
}

TEST_F (OfflineRendererTest, ATargetThatCannotBeReplacedIsNamedAndKept)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 4800, 2);
    const auto target = file ("busy.wav");
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("inside").replaceWithText ("still here"));

    juce::String message;
    EXPECT_FALSE (render ({ source, target, {} }, message));
    // The error names the kind of thing that stands in the way.
    EXPECT_EQ (message, "Could not replace " + target.getFullPathName() + ": it is a folder");
    EXPECT_EQ (target.getChildFile ("inside").loadFileAsString(), "still here");
    // The full-size rendered file does not stay behind.
    EXPECT_EQ (partFilesIn (temp.getFolder()), 0);
}

TEST_F (OfflineRendererTest, CancelAtAnyMomentLeavesTheTargetAndNoTemporaryFile)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 48000, 2);
    const auto target = file ("s (TEMOLAN).wav");

    for (int cancelAtCall : { 1, 2, 50, 94 })
    {
        ASSERT_TRUE (target.replaceWithText ("previous export"));
        int calls = 0;
        juce::String message;
        // The cancel test returns true from the call numbered cancelAtCall onwards, so a larger
        // number stops the render later.
        EXPECT_FALSE (render ({ source, target, {} }, message, nullptr, [&] { return ++calls >= cancelAtCall; }));
        EXPECT_EQ (message, "Export cancelled");
        EXPECT_EQ (target.loadFileAsString(), "previous export");
        EXPECT_EQ (partFilesIn (temp.getFolder()), 0) << cancelAtCall;
    }
}

TEST_F (OfflineRendererTest, ProgressGrowsToOne)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 10000, 2);
    std::atomic<float> progress { 0.0f };
    std::vector<float> seen;
    juce::String message;
    // Each call of the cancel test records progress as it stands at that moment.
    ASSERT_TRUE (render ({ source, file ("p.wav"), {} }, message, &progress, [&] { seen.push_back (progress.load()); return false; }));

    EXPECT_EQ (progress.load(), 1.0f);
    ASSERT_FALSE (seen.empty());
    // The first call sees 0, and each later call sees a strictly larger value, so progress never
    // stalls or goes back between calls.
    EXPECT_EQ (seen.front(), 0.0f);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT (seen[i], seen[i - 1]);
}

TEST_F (OfflineRendererTest, AFullDiskFailsCleanly)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 48000, 2);
    const auto small = makeSourceFile ("small.wav", 48000.0, 1000, 2);
    const auto target = file ("s (TEMOLAN).wav");
    ASSERT_TRUE (target.replaceWithText ("previous export"));

    // Failures in the middle of the data, and in the final flush of a file that fits in the
    // stream's buffer.
    struct Case { juce::File source; rlim_t limit; };
    // The long source holds 48000 stereo samples, 288000 bytes at 24 bits, so limits of 100000 and
    // 40000 bytes stop it mid-data. The small source holds 6000 bytes, against a limit of 2000.
    const Case cases[] = { { source, 100000 }, { source, 40000 }, { small, 2000 } };

    for (const auto& c : cases)
    {
        juce::String message;
        {
            // The limit holds only inside this scope, so the checks below and later tests can
            // write freely.
            ScopedFileSizeLimit limit (c.limit);
            EXPECT_FALSE (render ({ c.source, target, {} }, message));
        }
        // Every point of failure gives the same message, and the old target and the folder stay as
        // they were.
        EXPECT_EQ (message, "Writing failed (disk full?)") << c.limit;
        EXPECT_EQ (target.loadFileAsString(), "previous export");
        EXPECT_EQ (partFilesIn (temp.getFolder()), 0);
    }
}

TEST_F (OfflineRendererTest, StartRunsOnItsThreadAndPostsTheResult)
{
    // Long enough that the first export still runs when the second start comes, even when
    // this thread is held up between the two on a loaded machine (one second of sound was
    // done within that gap under 8 parallel test jobs).
    const auto source = makeSourceFile ("s.wav", 48000.0, 48000 * 60, 2);
    OfflineRenderer renderer;

    bool finished = false, secondCalled = false, result = false;
    juce::String text;
    ASSERT_TRUE (renderer.start ({ source, file ("out.wav"), {} }, [&] (bool ok, const juce::String& m) { finished = true; result = ok; text = m; }));
    // A second start while the first job runs is refused, and its callback is never called.
    EXPECT_FALSE (renderer.start ({ source, file ("other.wav"), {} }, [&] (bool, const juce::String&) { secondCalled = true; }));

    // The result is posted to the message thread, so the callback runs only while messages are
    // pumped here.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return finished; }));
    EXPECT_TRUE (result);
    EXPECT_EQ (text, "Exported out.wav");
    EXPECT_EQ (renderer.getProgress(), 1.0f);
    EXPECT_FALSE (file ("other.wav").exists());

    // Pumps messages a while longer with a condition that never holds, so that a late callback for
    // the refused job would show.
    pumpMessagesUntil ([] { return false; }, 100);
    EXPECT_FALSE (secondCalled);

    // The renderer can run the next job.
    finished = false;
    // The callback can come before the thread has ended, so the next start is tried only once the
    // thread has stopped.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! renderer.isThreadRunning(); }));
    ASSERT_TRUE (renderer.start ({ source, file ("again.wav"), {} }, [&] (bool ok, const juce::String&) { finished = true; result = ok; }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return finished; }));
    EXPECT_TRUE (result);
}

TEST_F (OfflineRendererTest, ClosingWhileAnExportRunsCancelsIt)
{
    const auto source = makeSourceFile ("long.wav", 48000.0, 48000 * 60, 1);
    const auto target = file ("long (TEMOLAN).wav");
    ASSERT_TRUE (target.replaceWithText ("previous export"));

    bool finished = false;
    juce::String text;
    {
        // Destroyed 20 ms after the start, long before 60 seconds of sound could be rendered.
        OfflineRenderer renderer;
        ASSERT_TRUE (renderer.start ({ source, target, {} }, [&] (bool, const juce::String& m) { finished = true; text = m; }));
        juce::Thread::sleep (20);
    }

    // The callback still arrives through the message loop after the renderer is gone, and it
    // carries the cancel message.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return finished; }));
    EXPECT_EQ (text, "Export cancelled");
    EXPECT_EQ (target.loadFileAsString(), "previous export");
    EXPECT_EQ (partFilesIn (temp.getFolder()), 0);
}

TEST_F (OfflineRendererTest, SignallingTheThreadCancels)
{
    const auto source = makeSourceFile ("long.wav", 48000.0, 48000 * 60, 1);
    OfflineRenderer renderer;
    bool finished = false, result = true;
    juce::String text;
    ASSERT_TRUE (renderer.start ({ source, file ("x.wav"), {} }, [&] (bool ok, const juce::String& m) { finished = true; result = ok; text = m; }));
    // Asking the thread to exit works like the cancel test: the result is false, the message says
    // cancelled and no files are left.
    renderer.signalThreadShouldExit();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return finished; }));
    EXPECT_FALSE (result);
    EXPECT_EQ (text, "Export cancelled");
    EXPECT_FALSE (file ("x.wav").exists());
    EXPECT_EQ (partFilesIn (temp.getFolder()), 0);
}
} // namespace temolan::test

namespace temolan::test
{
namespace
{
// The ways the source is changed on disk while the export reads it.
enum class Change { truncated, deleted, replaced };

// Changes the source after 20 blocks of the export have been read.
OfflineRenderer::CancelTest changeSourceMidway (const juce::File& source, Change change)
{
    // blocks lives in the closure's own copy and counts calls of the cancel test; the change
    // happens once, at the 20th call.
    return [source, change, blocks = 0]() mutable
    {
        if (++blocks != 20)
            return false;

        // Truncating in place to two fifths of the bytes makes the open file itself shorter.
        if (change == Change::truncated)
            EXPECT_EQ (::truncate (source.getFullPathName().toRawUTF8(), (off_t) (source.getSize() * 2 / 5)), 0);
        else if (change == Change::deleted)
            EXPECT_TRUE (source.deleteFile());
        else
        {
            // A new file is moved over the source's name, which leaves the old file that the
            // export has open untouched.
            const auto other = source.getSiblingFile ("other");
            EXPECT_TRUE (other.replaceWithText ("something else entirely"));
            EXPECT_TRUE (other.moveFileTo (source));
        }
        // Never cancels; it only changes the source.
        return false;
    };
}
} // namespace

TEST_F (OfflineRendererTest, AnRf64FileCutShortSaysSo)
{
    // 16-bit stereo at 48 kHz whose ds64 chunk states 1 s, holding 0.5 s of a tone.
    constexpr int stated = 48000, held = 24000;
    juce::MemoryOutputStream bytes;
    // An RF64 header: its 32-bit RIFF size is -1, so the real sizes come from the ds64 chunk.
    bytes.write ("RF64", 4);
    bytes.writeInt (-1);
    bytes.write ("WAVEds64", 8);
    // A ds64 chunk of 28 bytes: the 64-bit RIFF size, data size and sample count, then a table
    // count of 0.
    bytes.writeInt (28);
    // The RIFF size counts WAVE (4 bytes), ds64 with its header (36), the fmt header and body (8 +
    // 16), the data header (8), and the stated data at 4 bytes per frame.
    bytes.writeInt64 (4 + 36 + 8 + 16 + 8 + stated * 4);
    bytes.writeInt64 (stated * 4);
    bytes.writeInt64 (stated);
    bytes.writeInt (0);
    bytes.write ("fmt ", 4);
    // A 16-byte PCM format chunk: format 1, 2 channels, 48000 Hz, 192000 bytes per second, 4 bytes
    // per frame and 16 bits.
    bytes.writeInt (16);
    bytes.writeShort (1);
    bytes.writeShort (2);
    bytes.writeInt (48000);
    bytes.writeInt (48000 * 4);
    bytes.writeShort (4);
    bytes.writeShort (16);
    bytes.write ("data", 4);
    // A data size of -1 defers to the ds64 data size, which states 48000 frames.
    bytes.writeInt (-1);
    // Only 24000 frames follow, each holding the same sine value on both channels.
    for (int i = 0; i < held; ++i)
        for (int c = 0; c < 2; ++c)
            bytes.writeShort ((short) (8000.0 * std::sin (i * 0.05)));

    const auto source = file ("cut rf64.wav");
    ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getDataSize()));
    auto reader = createAudioFileReader (formats, source);
    ASSERT_NE (reader, nullptr);
    // The reader reports the frames that are present, while statedLengthOf gives what the header
    // claims.
    EXPECT_EQ (reader->lengthInSamples, held);
    EXPECT_EQ (statedLengthOf (*reader), stated);

    juce::String message;
    ASSERT_TRUE (render ({ source, file ("rf64 out.wav"), {} }, message)) << message;
    // 24000 of 48000 frames at 48 kHz is 0.5 of 1.0 s, and the export holds all 24000 frames.
    EXPECT_EQ (message, "Exported 0.5 of 1.0 s: the source ended early");
    EXPECT_EQ (readAudioFile (file ("rf64 out.wav")).samples.getNumSamples(), held);
}

TEST_F (OfflineRendererTest, ASourceChangedDuringTheExportGivesAnHonestResult)
{
    // 2 s at 48 kHz; the export has read 20 blocks (about 0.2 s) when the source changes. A
    // deleted or replaced file is still the open file: the export is whole. A file truncated in
    // place ends early: the export holds what came and says how much, never a silent tail.
    for (auto name : { "s.wav", "s.aiff", "s.flac", "s.ogg", "s.opus", "s.mp3" })
        for (auto change : { Change::truncated, Change::deleted, Change::replaced })
        {
            const auto source = makeSourceFile (name, 48000.0, 96000, 2);
            // The decoded length of the untouched file, which a whole export must match; for lossy
            // formats it is taken from the decode.
            const auto statedLength = readAudioFile (source).samples.getNumSamples();
            const auto what = juce::String (name) + " " + juce::String ((int) change);
            const auto target = file ("s out.wav");
            target.deleteFile();

            juce::String message;
            ASSERT_TRUE (render ({ source, target, {} }, message, nullptr, changeSourceMidway (source, change))) << what << ": " << message;
            EXPECT_EQ (partFilesIn (temp.getFolder()), 0) << what;

            const auto out = readAudioFile (target);
            const int held = out.samples.getNumSamples();
            ASSERT_GT (held, 4800) << what;
            EXPECT_GT (out.samples.getMagnitude (0, held - 4800, 4800), 0.01f) << what << ": " << message;

            if (change == Change::truncated)
            {
                EXPECT_LT (held, statedLength) << what;
                // The stated length is 2 s for every format, so the total in the message is always
                // 2.0.
                EXPECT_EQ (message, "Exported " + juce::String (std::floor (held / 4800.0) / 10.0, 1)
                                        + " of 2.0 s: the source ended early") << what;
            }
            else
            {
                EXPECT_EQ (held, statedLength) << what;
                EXPECT_EQ (message, "Exported s out.wav") << what;
            }
            // Deleted so that the next case writes a new source under the same name.
            source.deleteFile();
        }
}

TEST_F (OfflineRendererTest, AReplacedTargetKeepsItsModeAndGroup)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 4800, 2);

    // The modes include read-only 0444; the replaced target must keep the same mode, owner and
    // group.
    for (mode_t mode : { 0600, 0640, 0444, 0664 })
    {
        const auto target = file ("private (TEMOLAN).wav");
        target.deleteFile();
        ASSERT_TRUE (target.replaceWithText ("old"));
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), mode), 0);
        struct stat before {};
        ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &before), 0);

        juce::String message;
        ASSERT_TRUE (render ({ source, target, {} }, message)) << message;
        struct stat after {};
        ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &after), 0);
        // Compares all permission bits, including the set-id and sticky bits.
        EXPECT_EQ (after.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ (after.st_uid, before.st_uid);
        EXPECT_EQ (after.st_gid, before.st_gid);
        EXPECT_EQ (readAudioFile (target).samples.getNumSamples(), 4800);
    }

    // A new target gets the usual mode of a new file.
    const auto fresh = file ("fresh.wav");
    juce::String message;
    ASSERT_TRUE (render ({ source, fresh, {} }, message)) << message;
    struct stat info {};
    ASSERT_EQ (::stat (fresh.getFullPathName().toRawUTF8(), &info), 0);
    // umask can only be read by setting it, so the old mask is put back at once. With a mask of
    // 022, a new file gets 0644.
    const auto mask = ::umask (0);
    ::umask (mask);
    EXPECT_EQ (info.st_mode & 0777, 0666 & ~mask);
}

TEST_F (OfflineRendererTest, TemporaryFilesThatAKilledExportLeftGoAtTheNextExportIntoTheFolder)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 4800, 2);
    const auto write = [this] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        // (JUCE deletes a file it is to replace with no bytes.)
        EXPECT_TRUE (bytes.isEmpty() ? file (name).create().wasOk()
                                     : file (name).replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_TRUE (file (name).existsAsFile()) << name;
        return file (name);
    };
    const juce::MemoryBlock nothing;
    // The first 16 bytes of a WAV file: RIFF and a size, then WAVE and the fmt tag, as a killed
    // export would have begun.
    const juce::MemoryBlock wavHeader ("RIFF\x24\0\0\0WAVEfmt ", 16);
    // Other content under a name shaped like a temporary file.
    const juce::MemoryBlock text ("my own notes", 12);

    // Left by killed exports: empty, or a WAV header and what followed.
    const auto killedEmpty = write ("Song (TEMOLAN).part-0a1b2c3d.wav", nothing);
    const auto killedStarted = write ("Other.part-ffffffff.wav", wavHeader);

    // Never touched: another name, another content, a folder, a link, a file still being written.
    const auto notOurs = { write ("Song.part-0a1b2c3d.wav.bak", nothing), write ("Song.part-0A1B2C3D.wav", nothing),
                           write ("Song.part-0a1b2c3.wav", nothing), write ("Song.part.wav", nothing),
                           write ("Notes.part-12345678.wav", text) };
    // A folder and a link under the temporary pattern are both left, and the file behind the link
    // keeps its content.
    ASSERT_TRUE (file ("Dir.part-11111111.wav").createDirectory());
    ASSERT_TRUE (file ("precious.wav").replaceWithText ("keep"));
    ASSERT_TRUE (file ("precious.wav").createSymbolicLink (file ("Link.part-22222222.wav"), true));
    const auto running = write ("Running.part-33333333.wav", nothing);
    // An exclusive flock on an empty temporary stands for an export still writing it, so that file
    // must be skipped.
    const int runningLock = ::open (running.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ (::flock (runningLock, LOCK_EX), 0);

    juce::String message;
    ASSERT_TRUE (render ({ source, file ("s (TEMOLAN).wav"), {} }, message)) << message;

    // The two files that killed exports left are removed by the next export into this folder.
    EXPECT_FALSE (killedEmpty.exists());
    EXPECT_FALSE (killedStarted.exists());
    for (const auto& f : notOurs)
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();
    EXPECT_TRUE (file ("Dir.part-11111111.wav").isDirectory());
    EXPECT_TRUE (file ("Link.part-22222222.wav").isSymbolicLink());
    EXPECT_EQ (file ("precious.wav").loadFileAsString(), "keep");
    EXPECT_TRUE (running.existsAsFile());
    ::close (runningLock);

    // Another folder is not tidied by an export elsewhere.
    const auto elsewhere = temp.getFolder().getChildFile ("sub");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.getChildFile ("Old.part-44444444.wav").create());
    // An export into the parent folder leaves sub/Old.part-44444444.wav alone: only the target's
    // own folder is tidied.
    ASSERT_TRUE (render ({ source, file ("t.wav"), {} }, message)) << message;
    EXPECT_TRUE (elsewhere.getChildFile ("Old.part-44444444.wav").existsAsFile());
}
} // namespace temolan::test

namespace temolan::test
{
TEST_F (OfflineRendererTest, AnOggFileCutInsideItsFirstAudioPageIsNotExported)
{
    // Cut 100 bytes into the first page that carries sound: no sample can be decoded, and the
    // export says so instead of writing an empty file as a success.
    for (auto name : { "cut.ogg", "cut.opus" })
    {
        const auto source = makeSourceFile (name, 48000.0, 48000, 2);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (source.loadFileAsData (bytes));
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());

        // Walks the Ogg pages from the start. Each page has a 27-byte header whose byte 26 counts
        // the segments, followed by a segment table whose entries add up to the body length. The
        // granule position is at byte 6.
        size_t page = 0, cut = 0;
        while (cut == 0 && page + 27 <= bytes.getSize() && std::memcmp (data + page, "OggS", 4) == 0)
        {
            juce::int64 granule = 0;
            std::memcpy (&granule, data + page + 6, 8);
            size_t body = 0;
            for (int i = 0; i < data[page + 26]; ++i)
                body += data[page + 27 + i];
            // Header pages have granule 0, so the first page with a positive granule carries
            // sound, and the cut lands 100 bytes into it.
            if (granule > 0)
                cut = page + 100;
            page += 27 + data[page + 26] + body;
        }
        // Without such a page the walk found nothing to cut, and the test must not pass.
        ASSERT_GT (cut, 0u) << name;
        ASSERT_TRUE (source.replaceWithData (bytes.getData(), cut));

        const auto target = file ("cut out.wav");
        juce::String message;
        EXPECT_FALSE (render ({ source, target, {} }, message)) << name;
        EXPECT_EQ (message, "Could not read " + juce::String (name));
        EXPECT_FALSE (target.exists()) << name;
        EXPECT_EQ (partFilesIn (temp.getFolder()), 0) << name;
    }
}
} // namespace temolan::test

namespace temolan::test
{
namespace
{
// Every entry of a folder with what it is and holds, links as links: what an export may not
// have changed.
std::map<juce::String, juce::String> entriesOf (const juce::File& folder)
{
    std::map<juce::String, juce::String> entries;
    // Recursive, so the contents of exports and folder.wav are compared too.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto f = entry.getFile();
        const auto path = f.getRelativePathFrom (folder);
        // lstat describes a link itself rather than its target, so dangling and looping links are
        // still listed.
        struct stat info {};
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        // Regular files are keyed by their first 64 characters, which is enough to tell the short
        // test contents apart. Pipes and folders are keyed by their file type bits.
        if (S_ISLNK (info.st_mode))
            entries[path] = "link to " + f.getNativeLinkedTarget();
        else if (S_ISREG (info.st_mode))
            entries[path] = "file " + f.loadFileAsString().substring (0, 64);
        else
            entries[path] = "mode " + juce::String ((int) (info.st_mode & S_IFMT));
    }
    return entries;
}
} // namespace

// Export targets of every kind: each is written, or refused with the message that names why,
// and nothing else in the folder (or behind a link) changes.
TEST_F (OfflineRendererTest, EveryKindOfTargetIsWrittenOrRefusedWithItsCause)
{
    const auto source = makeSourceFile ("s.wav", 48000.0, 4800, 2);
    ASSERT_TRUE (file ("exports").createDirectory());
    ASSERT_TRUE (file ("exports/kept.wav").replaceWithText ("kept"));
    ASSERT_TRUE (file ("folder.wav").createDirectory());
    ASSERT_TRUE (file ("folder.wav/inside").replaceWithText ("still here"));
    // A named pipe under a .wav name.
    ASSERT_EQ (::mkfifo (file ("pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);
    // A character device without the right to make one: a link to the null device.
    ASSERT_EQ (::symlink ("/dev/null", file ("device.wav").getFullPathName().toRawUTF8()), 0);
    // A link into an existing folder, a link into a missing folder, and two links that point at
    // each other.
    ASSERT_EQ (::symlink ("exports/new.wav", file ("dangling.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("missing/new.wav", file ("dangling into nothing.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("loop b.wav", file ("loop a.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("loop a.wav", file ("loop b.wav").getFullPathName().toRawUTF8()), 0);

    const auto longName = juce::String::repeatedString ("v", 246) + ".wav";  // 250 bytes
    // 256 bytes is one byte over the 255-byte file name limit of common file systems.
    const auto tooLong = juce::String::repeatedString ("v", 252) + ".wav";   // 256 bytes
    const auto path = [this] (const juce::String& name) { return file (name).getFullPathName(); };

    struct Case
    {
        juce::String name;
        bool written;
        juce::String message;
        juce::String writtenFile; // what holds the export when it is written
    };
    // For a written case, writtenFile names the file that receives the export: the target itself,
    // or for the dangling link the path it points to.
    const Case cases[] = {
        { longName, true, "Exported " + longName, longName },
        { tooLong, false, "Could not write " + path (tooLong) + ": the file name is too long", {} },
        { "pipe.wav", false, "Could not replace " + path ("pipe.wav") + ": it is a named pipe", {} },
        { "device.wav", false, "Could not replace " + path ("device.wav") + ": it is a device", {} },
        { "folder.wav", false, "Could not replace " + path ("folder.wav") + ": it is a folder", {} },
        { "dangling.wav", true, "Exported dangling.wav", "exports/new.wav" },
        { "dangling into nothing.wav", false,
          "Could not replace " + path ("dangling into nothing.wav") + ": it is a link into a folder that does not exist", {} },
        { "loop a.wav", false, "Could not replace " + path ("loop a.wav") + ": it is a link that leads nowhere", {} },
    };

    for (const auto& c : cases)
    {
        // A snapshot before each case, so each case is checked only for its own changes.
        auto before = entriesOf (temp.getFolder());
        juce::String message;
        EXPECT_EQ (render ({ source, file (c.name), {} }, message), c.written) << c.name.substring (0, 40);
        EXPECT_EQ (message, c.message);
        // No temporary may stay in the target folder or in the folder behind the dangling link.
        EXPECT_EQ (partFilesIn (temp.getFolder()) + partFilesIn (file ("exports")), 0) << c.name.substring (0, 40);

        auto after = entriesOf (temp.getFolder());
        if (c.written)
        {
            EXPECT_EQ (readAudioFile (file (c.writtenFile)).samples.getNumSamples(), 4800) << c.name.substring (0, 40);
            // Only the written file changed (a link stays the link it was).
            before.erase (c.writtenFile);
            after.erase (c.writtenFile);
        }
        // Every other entry, including the text of each link, must be as it was before.
        EXPECT_EQ (after, before) << c.name.substring (0, 40);
    }

    EXPECT_EQ (file ("folder.wav/inside").loadFileAsString(), "still here");
    EXPECT_EQ (file ("exports/kept.wav").loadFileAsString(), "kept");
}
} // namespace temolan::test
