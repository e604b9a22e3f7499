/*
 * Tests for the Recorder, which takes stereo blocks from the audio thread, passes them to a writer
 * thread behind a spin lock and a FIFO, and writes WAV, FLAC or Ogg-Vorbis takes. Each test starts
 * a take, feeds it through the fixture's block-by-block `feed`, stops it and reads the file back.
 * Along the way the tests check file naming without overwriting, start failures, dropped blocks,
 * full or vanished disks and a take whose process is killed. `RecorderTestAccess` lets tests hold
 * the hand-off lock or halt the writer thread, so the audio side's behaviour under contention can
 * be observed. The last test drives a whole processor and checks that the recording matches its
 * output buffer.
 */
#include "AudioFileTestSupport.h"
#include "RecordingChildSignal.h"
#include "support/Signals.h"
#include "support/TempFolder.h"

#include "processor/Recorder.h"
#include "processor/TemolanAudioProcessor.h"

#include <gtest/gtest.h>

#include <iterator>

namespace temolan
{
/** The recorder's hand-off lock and writer thread, which tests hold to make the audio thread's
    try fail and the FIFO fill. */
struct RecorderTestAccess
{
    // Holding this lock from a test makes the recorder's write find it taken, so that block is
    // dropped rather than waited on.
    static juce::SpinLock& writerLock (Recorder& r) { return r.writerLock; }
    // Stopping this thread leaves nothing to drain the FIFO, so the FIFO's capacity becomes
    // visible in getSamplesWritten.
    static juce::TimeSliceThread& writerThread (Recorder& r) { return r.writerThread; }
};
} // namespace temolan

namespace temolan::test
{
namespace
{
// The block length every test hands over. The processor test also prepares the processor with it.
constexpr int blockSize = 512;

// Each test gets a fresh temporary folder and an idle recorder. The recorder is declared after the
// folder, so it is destroyed first.
struct RecorderTest : ::testing::Test
{
    TempFolder temp;
    // Shared by all steps of a test. Several tests start it again after a stop, or while it is
    // still recording.
    Recorder recorder;

    // The fixture never creates this folder. The first format test starts into it without creating
    // it, so start makes missing folders itself.
    juce::File folder() const { return temp.getFolder().getChildFile ("takes"); }

    // Hands a stereo signal to the recorder block by block, as the audio thread does.
    void feed (const std::vector<float>& left, const std::vector<float>& right)
    {
        // Offsets advance by whole blocks. Only the last block may be shorter.
        for (size_t offset = 0; offset < left.size(); offset += blockSize)
        {
            // For 24000 frames this gives 46 blocks of 512 and a last one of 448 (24000 − 46 ×
            // 512).
            const int n = (int) juce::jmin ((size_t) blockSize, left.size() - offset);
            // Both pointers advance together, so `right` must be at least as long as `left`.
            const float* channels[2] = { left.data() + offset, right.data() + offset };
            recorder.write (channels, n);
        }
    }

    // Zeros are enough where only frame counts, not contents, are checked.
    void feedSilence (int numSamples)
    {
        const std::vector<float> zeros ((size_t) numSamples, 0.0f);
        feed (zeros, zeros);
    }

    // Counts folders as well as files, so a stray subfolder left by a failed start also fails the
    // check.
    static int filesIn (const juce::File& dir)
    {
        return dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    }
};

/** The frames that sox decodes from the file (its "Samples read" counts every channel), or -1
    when sox refuses it. */
juce::int64 framesThroughSox (const juce::File& file, int numChannels)
{
    // Needs `sox` on the PATH. If it cannot be started, the result is −1 and the caller's ≥ check
    // fails.
    juce::ChildProcess sox;

    // Both output streams are captured so the stat report is found whichever stream carries it.
    if (! sox.start (juce::StringArray { "sox", file.getFullPathName(), "-n", "stat" },
                     juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;

    // The output is read in full before waiting, so the child is not left blocked on a full pipe.
    const auto output = sox.readAllProcessOutput();

    // A ten-second limit. A non-zero exit, meaning sox refused the file, also yields −1.
    if (! sox.waitForProcessToFinish (10000) || sox.getExitCode() != 0)
        return -1;

    // For example, "Samples read: 288000" on two channels returns 144000 frames.
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("Samples read:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / numChannels;

    // Reached when sox ran but printed no sample count.
    return -1;
}

/** Compares a take with what the recording child plays, sample by sample from the start. */
void expectChildSignal (const juce::AudioBuffer<float>& take, int from, float tolerance, const juce::String& what)
{
    // Reporting stops after five mismatching samples, so a shifted or silent take does not flood
    // the log.
    int mismatches = 0;
    // Starts at `from`, because a lossy take is not compared near its start.
    for (int i = from; i < take.getNumSamples() && mismatches < 5; ++i)
        for (int channel = 0; channel < 2; ++channel)
            if (std::abs (take.getSample (channel, i) - recordingChildSample (channel, i)) > tolerance)
            {
                ADD_FAILURE() << what << ": channel " << channel << " sample " << i << " is "
                              << take.getSample (channel, i) << ", written " << recordingChildSample (channel, i);
                ++mismatches;
            }
}
} // namespace

// Format numbers 0, 1 and 2 select WAV, FLAC and Ogg. The out-of-range numbers 7 and −1 are
// expected to fall back to 24-bit WAV, both in extension and in content.
TEST_F (RecorderTest, TheThreeFormatsReadBackWithRateChannelsAndBitDepth)
{
    struct Case { int format; const char* extension; const char* formatName; int bits; double rate; float tolerance; };
    const Case cases[] = {
        { 0, ".wav", "WAV file", 24, 48000.0, 1.0e-6f },
        { 1, ".flac", "FLAC file", 24, 44100.0, 1.0e-6f },
        { 2, ".ogg", "Ogg-Vorbis file", 16, 96000.0, 0.05f },
        { 7, ".wav", "WAV file", 24, 48000.0, 1.0e-6f },
        { -1, ".wav", "WAV file", 24, 44100.0, 1.0e-6f },
    };

    for (const auto& c : cases)
    {
        // The requested name takes its extension from the recorder itself, so the extension check
        // also covers the fallback for unknown formats.
        const auto requested = folder().getChildFile ("take" + juce::String (c.format) + Recorder::getFileExtension (c.format));
        EXPECT_TRUE (requested.hasFileExtension (c.extension));

        juce::String error;
        // Unless the take starts, the rest of the case cannot run, hence ASSERT rather than
        // EXPECT.
        ASSERT_TRUE (recorder.start (requested, c.rate, c.format, &error)) << error;
        EXPECT_TRUE (recorder.isRecording());
        EXPECT_EQ (recorder.getFile(), requested);
        // The rate is stored as given, so it is compared exactly.
        EXPECT_EQ (recorder.getSampleRate(), c.rate);

        // Half a second of audio: 48000 Hz gives 24000 frames, 96000 Hz gives 48000.
        const int length = (int) c.rate / 2;
        const auto left = makeSine (1000.0, c.rate, length, 0.5f);
        // The channels differ in frequency and level, so swapped channels would fail the
        // per-channel comparison.
        const auto right = makeSine (2000.0, c.rate, length, 0.25f);
        feed (left, right);
        // Counts frames accepted from `write`, before the writer thread has saved them.
        EXPECT_EQ (recorder.getSamplesWritten(), length);
        EXPECT_TRUE (recorder.stop (&error)) << error;
        EXPECT_FALSE (recorder.isRecording());

        // Read after stop, which must have finished the file and its header.
        const auto back = readAudioFile (requested);
        ASSERT_TRUE (back.readable) << c.format;
        EXPECT_EQ (back.formatName, c.formatName);
        EXPECT_EQ (back.sampleRate, c.rate);
        EXPECT_EQ (back.numChannels, 2);
        // Ogg is expected as 16 bits and the other formats as 24 bits, as listed in the case
        // table.
        EXPECT_EQ (back.bitsPerSample, c.bits);
        EXPECT_EQ (back.samples.getNumSamples(), length) << c.format;

        // Lossy Vorbis is compared away from its start, where the encoder settles.
        for (int i = length / 4; i < juce::jmin (length, back.samples.getNumSamples()); i += 97)
        {
            // The step of 97 samples spreads the checks over the whole take.
            EXPECT_NEAR (back.samples.getSample (0, i), left[(size_t) i], c.tolerance) << c.format << " at " << i;
            EXPECT_NEAR (back.samples.getSample (1, i), right[(size_t) i], c.tolerance) << c.format << " at " << i;
        }
    }
}

TEST_F (RecorderTest, StartStopStartWithinOneSecondKeepsBothTakes)
{
    // JUCE counts months from zero, so month index 2 is the third month in the expected name.
    const auto startTime = juce::Time (2026, 2, 7, 14, 5, 9);
    const auto name = recordingFileFor (startTime, 0);
    EXPECT_EQ (name.getFileName(), "TEMOLAN 2026-03-07 14-05-09.wav");
    EXPECT_EQ (name.getParentDirectory(), recordingsFolder());
    // Takes live in a TEMOLAN folder inside the user's music folder.
    EXPECT_EQ (recordingsFolder(), juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("TEMOLAN"));

    // Starting at the generated name writes straight to it, because nothing is there yet.
    ASSERT_TRUE (recorder.start (name, 48000.0, 0, nullptr));
    feedSilence (4800);
    recorder.stop();
    const auto first = recorder.getFile();

    // The same name a second time must not overwrite the first take. The recorder is expected to
    // add " (2)".
    ASSERT_TRUE (recorder.start (name, 48000.0, 0, nullptr));
    feedSilence (960);
    recorder.stop();
    const auto second = recorder.getFile();

    // A third start at the same .wav name with format 2 only has to succeed. Its file is not
    // examined.
    ASSERT_TRUE (recorder.start (name, 48000.0, 2, nullptr));
    recorder.stop();

    EXPECT_EQ (first, name);
    EXPECT_EQ (second.getFileName(), "TEMOLAN 2026-03-07 14-05-09 (2).wav");
    // Each file holds exactly its own frames: 4800 and 960.
    EXPECT_EQ (readAudioFile (first).samples.getNumSamples(), 4800);
    EXPECT_EQ (readAudioFile (second).samples.getNumSamples(), 960);
}

TEST_F (RecorderTest, AnExistingFileAtThePathIsNeverTouched)
{
    // Both a plain file and a symbolic link to it are offered as targets.
    const auto existing = folder().getChildFile ("take.wav");
    ASSERT_TRUE (folder().createDirectory());
    ASSERT_TRUE (existing.replaceWithText ("someone else's file"));
    const auto link = folder().getChildFile ("linked.wav");
    ASSERT_TRUE (existing.createSymbolicLink (link, true));

    for (const auto& path : { existing, link })
    {
        ASSERT_TRUE (recorder.start (path, 48000.0, 0, nullptr));
        feedSilence (512);
        EXPECT_TRUE (recorder.stop());
        // The recorder picks another file instead of writing through the path or the link.
        EXPECT_NE (recorder.getFile(), path);
        EXPECT_TRUE (readAudioFile (recorder.getFile()).readable);
    }

    // Neither the file's text nor the link itself may be altered.
    EXPECT_EQ (existing.loadFileAsString(), "someone else's file");
    EXPECT_TRUE (link.isSymbolicLink());
}

TEST_F (RecorderTest, StartFailuresGiveTheirMessagesAndLeaveNothingOnDisk)
{
    // A plain file where a folder would have to be, so its subfolder can never be created.
    const auto blocker = temp.getFolder().getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    struct Case { juce::File file; double rate; int format; juce::String expected; };
    const Case cases[] = {
        { folder().getChildFile ("a.wav"), 0.0, 0, "The audio device is not running." },
        { folder().getChildFile ("a.wav"), -48000.0, 1, "The audio device is not running." },
        { blocker.getChildFile ("sub").getChildFile ("a.wav"), 48000.0, 0,
          "Could not write to " + blocker.getChildFile ("sub").getFullPathName() },
        { folder().getChildFile ("a.flac"), 2000000.0, 1, "This format cannot record at 2e+06 Hz." },
        { folder().getChildFile ("a.ogg"), 1234567.0, 2, "This format cannot record at 1.23457e+06 Hz." },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (recorder.start (c.file, c.rate, c.format, &error));
        EXPECT_EQ (error, c.expected);
        EXPECT_FALSE (recorder.isRecording());
        // No failed start may leave its target behind, and neither may it leave the folders it
        // tried to make (checked below).
        EXPECT_FALSE (c.file.exists()) << c.expected;
    }

    EXPECT_EQ (filesIn (folder()), 0);
}

TEST_F (RecorderTest, StartWhileRecordingCompletesTheFirstFile)
{
    // A whole second at 48000 Hz in FLAC, still open when the next start comes.
    ASSERT_TRUE (recorder.start (folder().getChildFile ("one.flac"), 48000.0, 1, nullptr));
    feedSilence (48000);
    const auto first = recorder.getFile();
    // Starting again must first finish the open take, so its file is complete before any stop.
    ASSERT_TRUE (recorder.start (folder().getChildFile ("two.wav"), 48000.0, 0, nullptr));
    EXPECT_EQ (readAudioFile (first).samples.getNumSamples(), 48000);
    recorder.stop();
}

TEST_F (RecorderTest, StopRightAfterStartGivesAValidEmptyFileAndStopWhenIdleDoesNothing)
{
    // Stopping while idle reports success.
    EXPECT_TRUE (recorder.stop());

    for (int format : { 0, 1, 2 })
    {
        const auto file = folder().getChildFile ("short" + Recorder::getFileExtension (format));
        // A stop straight after start must still leave a readable file with zero frames, in every
        // format.
        ASSERT_TRUE (recorder.start (file, 44100.0, format, nullptr));
        EXPECT_TRUE (recorder.stop());
        const auto back = readAudioFile (file);
        EXPECT_TRUE (back.readable) << format;
        EXPECT_EQ (back.samples.getNumSamples(), 0) << format;
    }

    EXPECT_TRUE (recorder.stop());
}

TEST_F (RecorderTest, ABlockIsDroppedWhenTheLockIsTaken)
{
    ASSERT_TRUE (recorder.start (folder().getChildFile ("lock.wav"), 48000.0, 0, nullptr));
    // Two blocks of 512 go through normally.
    feedSilence (1024);
    {
        // While the lock is held, the next 1024 frames (two blocks) are dropped, so 1024 + 512 =
        // 1536 frames are counted and written.
        const juce::SpinLock::ScopedLockType held (RecorderTestAccess::writerLock (recorder));
        feedSilence (1024);
    }
    feedSilence (512);
    EXPECT_EQ (recorder.getSamplesWritten(), 1536);
    recorder.stop();
    EXPECT_EQ (readAudioFile (recorder.getFile()).samples.getNumSamples(), 1536);
}

TEST_F (RecorderTest, WhenTheDiskStallsTheFifoFillsAndLaterBlocksAreDropped)
{
    ASSERT_TRUE (recorder.start (folder().getChildFile ("stall.wav"), 48000.0, 0, nullptr));

    // With the writer thread held, nothing leaves the FIFO.
    RecorderTestAccess::writerThread (recorder).stopThread (2000);
    // Ten blocks beyond the FIFO's capacity are offered. Only the capacity is accepted and
    // counted.
    feedSilence (Recorder::fifoSamples + 10 * blockSize);
    EXPECT_EQ (recorder.getSamplesWritten(), Recorder::fifoSamples);

    RecorderTestAccess::writerThread (recorder).startThread();
    // Gives the restarted writer time to drain the FIFO, so the next block fits again.
    juce::Thread::sleep (100);
    feedSilence (blockSize);
    EXPECT_EQ (recorder.getSamplesWritten(), Recorder::fifoSamples + blockSize);

    EXPECT_TRUE (recorder.stop());
    // Every accepted frame reaches the file, including those that waited in the FIFO while the
    // writer was halted.
    EXPECT_EQ (readAudioFile (recorder.getFile()).samples.getNumSamples(), Recorder::fifoSamples + blockSize);
}

TEST_F (RecorderTest, AFullDiskIsReportedAsAnIncompleteRecording)
{
    for (int format : { 0, 1, 2 })
    {
        const auto file = folder().getChildFile ("full" + Recorder::getFileExtension (format));
        ASSERT_TRUE (recorder.start (file, 48000.0, format, nullptr));
        {
            // The limit applies only within this scope, so `stop` runs under it and the next start
            // does not.
            ScopedFileSizeLimit limit (16384);
            // A second of noise, so the encoded output cannot stay small under the limit.
            const auto noise = makeNoise (48000, 0.5f);
            feed (noise, noise);
            // Polls up to 100 × 10 ms for the writer thread to report its failure.
            for (int i = 0; i < 100 && ! recorder.hasWriteFailed(); ++i)
                juce::Thread::sleep (10);

            juce::String error;
            EXPECT_FALSE (recorder.stop (&error)) << format;
            // A stop after a failed write returns false with the incomplete-recording message.
            EXPECT_EQ (error, Recorder::incompleteMessage);
        }
        // The failure flag outlives `stop`. Only the next start clears it, as checked below.
        EXPECT_TRUE (recorder.hasWriteFailed());

        // The next recording starts clean.
        ASSERT_TRUE (recorder.start (folder().getChildFile ("after.wav"), 48000.0, 0, nullptr));
        EXPECT_FALSE (recorder.hasWriteFailed());
        EXPECT_TRUE (recorder.stop());
    }
}

TEST_F (RecorderTest, ATakeKilledMidRecordingPlaysBackUpToItsLastSecond)
{
    // A process recording in real time is killed 3 s into the take, with no chance to finish
    // the file: what it leaves must read back, through our reader and through sox. One process
    // a format, all recording at once: the three seconds are the same three seconds.
    struct Case { int format; float tolerance; int compareFrom; };
    // Vorbis is compared only from frame 4800, with a looser tolerance, for the same reason as in
    // the format test.
    const Case cases[] = { { 0, 1.0e-6f, 0 }, { 1, 1.0e-6f, 0 }, { 2, 0.05f, 4800 } };
    constexpr int numCases = (int) std::size (cases);
    ASSERT_TRUE (folder().createDirectory());

    // All children start before any is waited on, so the three takes cover the same stretch of
    // time.
    juce::ChildProcess children[numCases];
    double started[numCases] = {};
    auto fileFor = [this] (const Case& c) { return folder().getChildFile ("killed" + Recorder::getFileExtension (c.format)); };

    for (int i = 0; i < numCases; ++i)
        ASSERT_TRUE (children[i].start (juce::StringArray { TEMOLAN_RECORDING_CHILD, fileFor (cases[i]).getFullPathName(),
                                                            juce::String (cases[i].format) },
                                        juce::ChildProcess::wantStdOut));

    for (int i = 0; i < numCases; ++i)
    {
        std::string line;
        char character = 0;
        // Reads stdout one character at a time up to the newline, so no more than the handshake
        // line is taken.
        while (children[i].readProcessOutput (&character, 1) == 1 && character != '\n')
            line += character;
        ASSERT_EQ (line, "recording") << cases[i].format;
        // The clock starts when the handshake is read, which is after the child's take has begun.
        started[i] = juce::Time::getMillisecondCounterHiRes();
    }

    juce::Thread::sleep (3000);

    for (int i = 0; i < numCases; ++i)
    {
        const auto& c = cases[i];
        ASSERT_TRUE (children[i].kill());
        // The time from handshake to kill, for example 3.05 s.
        const double recordedSeconds = (juce::Time::getMillisecondCounterHiRes() - started[i]) / 1000.0;
        ASSERT_TRUE (children[i].waitForProcessToFinish (5000));

        const auto file = fileFor (c);
        const auto back = readAudioFile (file);
        ASSERT_TRUE (back.readable) << c.format;
        EXPECT_EQ (back.sampleRate, recordingChildRate);
        EXPECT_EQ (back.numChannels, 2);

        // All but at most the last second, and nothing that was not written.
        const int frames = back.samples.getNumSamples();
        // With rate R and 3.05 s, the file must hold at least 2.05 R frames, at least 2 R in any
        // case, and at most 3.55 R frames.
        EXPECT_GE (frames, (int) ((recordedSeconds - 1.0) * recordingChildRate)) << c.format;
        EXPECT_GE (frames, (int) (2 * recordingChildRate)) << c.format;
        EXPECT_LE (frames, (int) ((recordedSeconds + 0.5) * recordingChildRate)) << c.format;
        expectChildSignal (back.samples, c.compareFrom, c.tolerance, "format " + juce::String (c.format));

        const auto soxFrames = framesThroughSox (file, 2);
        // sox, a separate decoder, must also find at least two seconds in the file.
        EXPECT_GE (soxFrames, (juce::int64) (2 * recordingChildRate)) << c.format;
        std::printf ("format %d: killed after %.2f s, %.2f s read back (sox %.2f s)\n", c.format, recordedSeconds,
                     frames / recordingChildRate, (double) soxFrames / recordingChildRate);
    }
}

TEST_F (RecorderTest, ATakeRemovedWhileRecordingIsWrittenBack)
{
    const auto home = temp.getFolder();
    enum class Change { none, removed, renamed, replacedByAFile, fileRemoved };
    struct Case { int format; Change change; bool inHome; };
    // Each case changes the take's folder or file on disk halfway through a two-second take.
    const Case cases[] = {
        { 0, Change::none, false },
        { 0, Change::removed, false },
        { 1, Change::removed, false },
        { 2, Change::removed, false },
        { 0, Change::renamed, false },
        { 2, Change::fileRemoved, false },
        // A folder that cannot be made again: the take goes to the home folder.
        { 1, Change::replacedByAFile, true },
    };

    for (const auto& c : cases)
    {
        const auto requested = folder().getChildFile ("take" + Recorder::getFileExtension (c.format));
        // Uses the child's rate so the content can be checked against `recordingChildSample`.
        ASSERT_TRUE (recorder.start (requested, recordingChildRate, c.format, nullptr));

        // One second of frames. The two halves are fed before and after the change.
        const int half = (int) recordingChildRate;
        std::vector<float> left ((size_t) (2 * half)), right ((size_t) (2 * half));
        for (int i = 0; i < 2 * half; ++i)
        {
            left[(size_t) i] = recordingChildSample (0, i);
            right[(size_t) i] = recordingChildSample (1, i);
        }
        feed ({ left.begin(), left.begin() + half }, { right.begin(), right.begin() + half });
        juce::Thread::sleep (600); // past a checkpoint, with the file open

        // Starts as true so the unchanged case passes the check below.
        bool changed = true;
        if (c.change == Change::removed)
            changed = folder().deleteRecursively();
        else if (c.change == Change::renamed)
            changed = folder().moveFileTo (home.getChildFile ("elsewhere"));
        else if (c.change == Change::replacedByAFile)
            changed = folder().deleteRecursively() && folder().replaceWithText ("in the way");
        else if (c.change == Change::fileRemoved)
            changed = requested.deleteFile();
        ASSERT_TRUE (changed) << (int) c.change;

        feed ({ left.begin() + half, left.end() }, { right.begin() + half, right.end() });

        juce::String error;
        EXPECT_TRUE (recorder.stop (&error)) << error;
        // Only a disturbed take is reported as written back.
        EXPECT_EQ (recorder.wasTakeWrittenBack(), c.change != Change::none) << (int) c.change;
        EXPECT_FALSE (recorder.wasTakeLost());
        // When the folder cannot be made again, the take is expected in the home folder under its
        // own file name.
        const auto expected = c.inHome ? home.getChildFile (requested.getFileName()) : requested;
        EXPECT_EQ (recorder.getFile(), expected);

        const auto back = readAudioFile (expected);
        ASSERT_TRUE (back.readable) << (int) c.change;
        // Both seconds must survive the change, not only the part fed after it.
        EXPECT_EQ (back.samples.getNumSamples(), 2 * half) << (int) c.change;
        expectChildSignal (back.samples, c.format == 2 ? 4800 : 0, c.format == 2 ? 0.05f : 1.0e-6f,
                           "change " + juce::String ((int) c.change));

        // Removes every trace of this case, including the blocking file and the moved folder, so
        // the next case starts from nothing.
        expected.deleteFile();
        folder().deleteRecursively();
        folder().deleteFile();
        home.getChildFile ("elsewhere").deleteRecursively();
    }
}

TEST_F (RecorderTest, ATakeThatCannotBeWrittenBackIsReportedLost)
{
    // Neither the take's folder nor the home folder can be made: both stand below a file.
    const auto blocker = temp.getFolder().getChildFile ("blocker");
    // This file stands where the fake home folder's parent would be.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    ASSERT_TRUE (recorder.start (folder().getChildFile ("take.wav"), 48000.0, 0, nullptr));
    feedSilence (4800);
    // The take's own folder is turned into a file, so the take cannot return there.
    ASSERT_TRUE (folder().deleteRecursively() && folder().replaceWithText ("in the way"));

    const juce::String savedHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // HOME points beneath the blocking file, so a home folder cannot be made either. It is
    // restored right after the stop.
    setenv ("HOME", blocker.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
    juce::String error;
    const bool complete = recorder.stop (&error);
    setenv ("HOME", savedHome.toRawUTF8(), 1);

    EXPECT_FALSE (complete);
    EXPECT_TRUE (recorder.wasTakeLost());
    EXPECT_FALSE (recorder.wasTakeWrittenBack());
    EXPECT_EQ (error, Recorder::lostMessage);
    // Failing to save the take must not create the fake home folder.
    EXPECT_FALSE (blocker.getChildFile ("home").exists());
}

TEST_F (RecorderTest, TheProcessorRecordsWhatTheUserHears)
{
    // At a rate the engine refuses the sound passes unchanged, and that is what gets recorded;
    // a mono output is recorded on both channels of the file.
    struct Case { double rate; int channels; };
    const Case cases[] = { { 32000.0, 2 }, { 48000.0, 2 }, { 48000.0, 1 }, { 22050.0, 1 } };

    for (const auto& c : cases)
    {
        // A fresh processor for each rate and channel count.
        TemolanAudioProcessor processor (false);
        // The recorder is only asserted to exist after this call.
        processor.createStandaloneSources();
        ASSERT_NE (processor.getRecorder(), nullptr);
        const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (processor.setBusesLayout (layout));
        // The rate and block size are set before `prepareToPlay`, as a host would set them.
        processor.setRateAndBufferSizeDetails (c.rate, blockSize);
        processor.prepareToPlay (c.rate, blockSize);

        const auto file = folder().getChildFile ("heard" + juce::String ((int) c.rate) + "-" + juce::String (c.channels) + ".wav");
        // Format 0 gives WAV, compared within 1e-6.
        ASSERT_TRUE (processor.getRecorder()->start (file, c.rate, 0, nullptr));

        const int length = 8 * blockSize;
        const auto input = makeSine (700.0, c.rate, length, 0.5f);
        juce::AudioBuffer<float> heard (c.channels, length);
        juce::AudioBuffer<float> block (c.channels, blockSize);
        juce::MidiBuffer midi;
        for (int offset = 0; offset < length; offset += blockSize)
        {
            for (int ch = 0; ch < c.channels; ++ch)
                block.copyFrom (ch, 0, input.data() + offset, blockSize);
            processor.processBlock (block, midi);
            for (int ch = 0; ch < c.channels; ++ch)
                heard.copyFrom (ch, offset, block, ch, 0, blockSize);
        }

        EXPECT_TRUE (processor.getRecorder()->stop());
        const auto back = readAudioFile (file);
        ASSERT_EQ (back.samples.getNumSamples(), length) << c.rate;
        // Rules out a silent take matching a silent output.
        EXPECT_GT (back.samples.getMagnitude (0, 0, length), 0.1f);
        for (int i = 0; i < length; i += 31)
        {
            EXPECT_NEAR (back.samples.getSample (0, i), heard.getSample (0, i), 1.0e-6f);
            // For mono, the file's second channel is compared with the only output channel, index
            // `c.channels` − 1 = 0.
            EXPECT_NEAR (back.samples.getSample (1, i), heard.getSample (c.channels - 1, i), 1.0e-6f);
        }
    }
}
} // namespace temolan::test
