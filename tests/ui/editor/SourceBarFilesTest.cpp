/*
 * Checks how the source bar names, starts, stops and saves recordings, and how it picks, checks,
 * starts, cancels and reports exports. The plain tests call the naming functions directly. The
 * fixture tests drive a bar on a 48 kHz processor through toggleRecording, exportFile and tick.
 * They then read the recorder, the renderer, the bar's message and its button state through
 * parts(). File dialogs and message boxes never open: they land in the fixture's requests and
 * boxes lists, and a test replies by calling the callback kept with each one.
 */
#include "SourceBarFixture.h"

#include "ui/editor/StandaloneBridge.h"
#include "ui/toolkit/Palette.h"

namespace temolan::test
{
namespace
{
using SourceBarRecordingTest = SourceBarFixture;
using SourceBarExportTest = SourceBarFixture;

// Writes only whole 512-sample blocks and drops any remainder, so 4800 samples become 9 blocks
// (4608 samples) and 48000 become 93 blocks (47616 samples); the sample counts expected below
// follow from this.
void feedNoise (Recorder& recorder, int numSamples)
{
    const auto noise = makeNoise (numSamples, 0.5f);
    for (int offset = 0; offset + 512 <= numSamples; offset += 512)
    {
        // Both channels point at the same samples, so the recorder sees stereo input with
        // identical left and right.
        const float* channels[2] = { noise.data() + offset, noise.data() + offset };
        recorder.write (channels, 512);
    }
}

// Lists plain files directly inside dir, without subfolders, whose names match the wildcard; the
// default matches every file.
juce::Array<juce::File> filesIn (const juce::File& dir, const juce::String& pattern = "*")
{
    return dir.findChildFiles (juce::File::findFiles, false, pattern);
}
} // namespace

TEST (SourceBarRules, RecordingNamesAndFormats)
{
    TempFolder home;
    const juce::Time clock (2026, 2, 7, 14, 5, 9); // months count from 0
    const auto folder = juce::File (home.getFolder()).getChildFile ("Music").getChildFile ("TEMOLAN");
    // The recordings folder must sit at Music/TEMOLAN under the temporary home this test sets up.
    EXPECT_EQ (recordingsFolder(), folder);

    struct Case { int setting; const char* name; };
    // Settings 0, 1 and 2 give WAV, FLAC and Ogg; the out-of-range values are expected to clamp, 5
    // to Ogg and -3 to WAV.
    const Case cases[] = { { 0, "TEMOLAN 2026-03-07 14-05-09.wav" }, { 1, "TEMOLAN 2026-03-07 14-05-09.flac" },
                           { 2, "TEMOLAN 2026-03-07 14-05-09.ogg" }, { 5, "TEMOLAN 2026-03-07 14-05-09.ogg" },
                           { -3, "TEMOLAN 2026-03-07 14-05-09.wav" } };
    for (const auto& c : cases)
        EXPECT_EQ (recordingFileFor (clock, recordFormatFromSetting (c.setting)), folder.getChildFile (c.name)) << c.setting;

    // Month index 11 is December, and the next line checks the change of year, so months and days
    // are written as one-based and zero-padded.
    EXPECT_EQ (recordingFileFor (juce::Time (2026, 11, 31, 23, 59, 58), 0).getFileName(), "TEMOLAN 2026-12-31 23-59-58.wav");
    EXPECT_EQ (recordingFileFor (juce::Time (2027, 0, 1, 0, 0, 0), 0).getFileName(), "TEMOLAN 2027-01-01 00-00-00.wav");
}

TEST (SourceBarRules, ExportNames)
{
    const juce::File folder ("/tmp/takes");
    // The default target keeps the whole stem, adds " (TEMOLAN)" and always ends in .wav; for
    // "Song.final.flac" only the last extension is replaced.
    EXPECT_EQ (defaultExportTarget (folder.getChildFile ("take.mp3")), folder.getChildFile ("take (TEMOLAN).wav"));
    EXPECT_EQ (defaultExportTarget (folder.getChildFile ("Song.final.flac")), folder.getChildFile ("Song.final (TEMOLAN).wav"));

    struct Case { const char* chosen; const char* target; };
    // A chosen name keeps .wav in any letter case, gets .wav when it has no extension, and loses
    // only its last extension otherwise, so "take.tar.gz" becomes "take.tar.wav".
    const Case cases[] = { { "take.mp3", "take.wav" }, { "take.wav", "take.wav" }, { "take.WAV", "take.WAV" },
                           { "take.Wav", "take.Wav" }, { "take", "take.wav" }, { "take.tar.gz", "take.tar.wav" },
                           { "take (TEMOLAN).wav", "take (TEMOLAN).wav" } };
    for (const auto& c : cases)
        EXPECT_EQ (exportTargetFor (folder.getChildFile (c.chosen)), folder.getChildFile (c.target)) << c.chosen;
}

TEST_F (SourceBarRecordingTest, TheSettingPicksTheFormatAndTheNoticeNamesTheTake)
{
    struct Case { int setting; const char* extension; };
    const Case cases[] = { { 5, ".ogg" }, { -3, ".wav" }, { 1, ".flac" } };

    for (const auto& c : cases)
    {
        // The setting is read when each take starts, so changing it between takes changes the next
        // file's format.
        parts().settings->setRecordFormat (c.setting);
        bar->toggleRecording();
        ASSERT_TRUE (processor.getRecorder()->isRecording()) << c.setting;
        EXPECT_TRUE (parts().recordButton.active);
        // A successful start opens no box.
        EXPECT_TRUE (boxes.empty());

        const auto take = processor.getRecorder()->getFile();
        EXPECT_EQ (take.getFileExtension(), c.extension);
        EXPECT_EQ (take.getParentDirectory(), recordingsFolder());
        EXPECT_TRUE (take.getFileName().matchesWildcard ("TEMOLAN 20*-*-* *-*-*", false));

        // Feeds 4800 samples, of which 4608 are written (see feedNoise); the file read back must
        // hold exactly that many, whatever the format.
        feedNoise (*processor.getRecorder(), 4800);
        bar->toggleRecording();
        EXPECT_FALSE (processor.getRecorder()->isRecording());
        EXPECT_FALSE (parts().recordButton.active);
        EXPECT_EQ (parts().message, "Saved to Music/TEMOLAN: " + take.getFileName());
        // The message counter starts at 150 ticks when a take is saved.
        EXPECT_EQ (parts().messageTicks, 150);
        EXPECT_EQ (readAudioFile (take).samples.getNumSamples(), 4608) << c.setting;
    }

    // The notice stays 150 ticks.
    tickTimes (149);
    // After 149 of the last take's 150 ticks the notice is still there; the 150th tick clears it.
    EXPECT_FALSE (parts().message.isEmpty());
    bar->tick();
    EXPECT_TRUE (parts().message.isEmpty());
}

TEST_F (SourceBarRecordingTest, TheNoticeNamesTheFileTheRecorderReallyWrote)
{
    // Takes already stand under the names of the next seconds: the new one goes beside them.
    const auto now = juce::Time::getCurrentTime();
    // Empty files are made under the names of this second and the next three, so whichever of
    // those seconds the recording starts in, its plain name is already taken.
    for (int second = 0; second < 4; ++second)
        recordingFileFor (now + juce::RelativeTime::seconds (second), 0).create();

    parts().settings->setRecordFormat (0);
    bar->toggleRecording();
    ASSERT_TRUE (processor.getRecorder()->isRecording());
    bar->toggleRecording();

    const auto take = processor.getRecorder()->getFile();
    // The recorder must avoid the existing name by adding " (2)", and the notice must report that
    // name, not the one recordingFileFor gives.
    EXPECT_TRUE (take.getFileNameWithoutExtension().endsWith (" (2)")) << take.getFileName();
    EXPECT_EQ (parts().message, "Saved to Music/TEMOLAN: " + take.getFileName());
    for (int second = 0; second < 4; ++second)
        EXPECT_EQ (recordingFileFor (now + juce::RelativeTime::seconds (second), 0).getSize(), 0);
}

TEST_F (SourceBarRecordingTest, TheRecordButtonBlinks20On10Off)
{
    bar->toggleRecording();
    ASSERT_TRUE (processor.getRecorder()->isRecording());

    struct Phase { int tickNumber; bool active; };
    // The button is lit for ticks 1 to 19 and dark for ticks 20 to 29, a 30-tick cycle, so it is
    // lit again at 30 and dark again at 50.
    const Phase phases[] = { { 1, true }, { 19, true }, { 20, false }, { 29, false }, { 30, true }, { 49, true }, { 50, false } };
    int ticked = 0;
    for (const auto& phase : phases)
    {
        // Ticks only the difference from the previous phase, so tick counts add up along the
        // table: 1, then 18 more to reach 19, and so on.
        tickTimes (phase.tickNumber - ticked);
        ticked = phase.tickNumber;
        EXPECT_EQ (parts().recordButton.active, phase.active) << phase.tickNumber;

        // The lit phase draws the record glyph in red.
        const auto image = snapshotOn (*bar, Palette::background);
        // Measures how close the button area comes to the palette red; a distance below 16 counts
        // as lit, and it must agree with the active flag.
        const int redness = nearestColourDistance (image, parts().recordButton.getBounds(), Palette::red);
        EXPECT_EQ (redness < 16, phase.active) << phase.tickNumber << ": " << redness;
    }

    // A recording that ended elsewhere leaves the button dark.
    processor.getRecorder()->stop();
    // One tick after the recorder is stopped directly must notice it and switch the button off.
    bar->tick();
    EXPECT_FALSE (parts().recordButton.active);
}

TEST_F (SourceBarRecordingTest, RecordPressedWhileTheDeviceOpensStartsTheTakeOnceItRuns)
{
    // The window is live while the shell opens its device on a thread of its own: a press then
    // is kept, not refused for a device that does not run yet, and a second press withdraws it.
    struct Case { int presses; bool recordsAfterOpen; };
    // Each press flips a pending start, so one or three presses leave a start waiting and two
    // presses leave none.
    const Case cases[] = { { 1, true }, { 2, false }, { 3, true } };

    for (const auto& c : cases)
    {
        standalone::setDeviceOpening (true);
        // This tick lets the bar see the device as opening before any press.
        bar->tick();
        for (int i = 0; i < c.presses; ++i)
            bar->toggleRecording();
        tickTimes (3);
        // While the device is still opening, no press may start the recorder or open a refusal
        // box.
        EXPECT_FALSE (processor.getRecorder()->isRecording()) << c.presses;
        EXPECT_TRUE (boxes.empty()) << c.presses << ": " << (boxes.empty() ? juce::String() : boxes.back().options.getMessage());

        standalone::setDeviceOpening (false);
        // The first tick after the device runs must act on the pending start.
        bar->tick();
        EXPECT_EQ (processor.getRecorder()->isRecording(), c.recordsAfterOpen) << c.presses;
        tickTimes (20);
        // Twenty more ticks must not start a second take, or stop the first one.
        EXPECT_EQ (processor.getRecorder()->isRecording(), c.recordsAfterOpen) << c.presses << ": started once only";

        // Stops the take and ticks so the bar goes back to idle before the next case.
        processor.getRecorder()->stop();
        bar->tick();
    }
}

TEST_F (SourceBarRecordingTest, RecordingOnThePausedFileStartsIt)
{
    ASSERT_TRUE (bar->openFile (makeAudioFile ("voice.wav", 1.0)));
    processor.getFilePlayer()->pause();
    bar->toggleRecording();
    // Starting to record on a loaded but paused file also starts its playback.
    EXPECT_TRUE (processor.getFilePlayer()->isPlaying());
    bar->toggleRecording();

    // On live input nothing else changes.
    bar->setInputSource (0);
    bar->toggleRecording();
    EXPECT_FALSE (processor.getFilePlayer()->isPlaying());
    EXPECT_EQ (processor.getInputSource(), 0);
    bar->toggleRecording();
}

TEST_F (SourceBarRecordingTest, AFullDiskShowsTheFailureAndKeepsWhatWasWritten)
{
    bar->toggleRecording();
    ASSERT_TRUE (processor.getRecorder()->isRecording());
    const auto take = processor.getRecorder()->getFile();
    {
        // The size limit is in force only inside this block, so the writes fail and the bar stops
        // while it lasts.
        ScopedFileSizeLimit limit (16384);
        feedNoise (*processor.getRecorder(), 48000);
        // Waits at most 200 × 10 ms = 2 s for the recorder to report the failed write, because
        // writing goes on apart from this thread.
        for (int i = 0; i < 200 && ! processor.getRecorder()->hasWriteFailed(); ++i)
            juce::Thread::sleep (10);
        bar->toggleRecording();
    }

    EXPECT_FALSE (processor.getRecorder()->isRecording());
    EXPECT_FALSE (parts().message.startsWith ("Saved to"));
    // A failed write gives an "incomplete" message naming the take instead of "Saved to".
    EXPECT_TRUE (parts().message.contains ("incomplete"));
    EXPECT_TRUE (parts().message.endsWith (take.getFileName()));
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].options.getTitle(), "Record");
    EXPECT_TRUE (boxes[0].options.getMessage().startsWith (Recorder::incompleteMessage));
    EXPECT_TRUE (take.existsAsFile());
    // The part written before the limit was reached must stay on disk.
    EXPECT_GT (take.getSize(), 1000);
}

TEST_F (SourceBarRecordingTest, ARecordingWhoseFolderWasRemovedSaysWhereTheTakeIs)
{
    enum class Change { removed, replacedByAFile, nowhereToGo };
    const Change changes[] = { Change::removed, Change::replacedByAFile, Change::nowhereToGo };
    const auto home = folder();
    // A plain file named blocker, so a home path under it can never be created.
    const auto blocker = home.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    for (const auto change : changes)
    {
        boxes.clear();
        parts().settings->setRecordFormat (0);
        bar->toggleRecording();
        ASSERT_TRUE (processor.getRecorder()->isRecording());
        const auto take = processor.getRecorder()->getFile();
        // Writes 4608 samples before the folder goes away and another 4608 after, so a take saved
        // in full holds 9216 samples.
        feedNoise (*processor.getRecorder(), 4800);

        ASSERT_TRUE (recordingsFolder().deleteRecursively());
        if (change != Change::removed)
            ASSERT_TRUE (recordingsFolder().replaceWithText ("in the way"));
        feedNoise (*processor.getRecorder(), 4800);

        // Nowhere to go: the home folder cannot be made either.
        if (change == Change::nowhereToGo)
            setenv ("HOME", blocker.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        bar->toggleRecording();
        // HOME is restored straight after stopping, before any assertion, so a failed check does
        // not leave it pointed at the blocker for the next cases.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        EXPECT_FALSE (processor.getRecorder()->isRecording());
        EXPECT_FALSE (parts().message.startsWith ("Saved to")) << parts().message;

        if (change == Change::removed)
        {
            // The folder could be made again, so the take is saved there again with all 9216
            // samples, and no box opens.
            EXPECT_EQ (parts().message, "The take was removed while recording and has been saved again to Music/TEMOLAN: "
                                         + take.getFileName());
            EXPECT_TRUE (boxes.empty());
            EXPECT_EQ (readAudioFile (take).samples.getNumSamples(), 9216);
        }
        else if (change == Change::replacedByAFile)
        {
            // With the folder blocked by a file, the take is saved under the same name directly in
            // the home folder; the message gives the full path and a Record box repeats it.
            const auto saved = home.getChildFile (take.getFileName());
            EXPECT_EQ (parts().message, "The take was removed while recording and has been saved again to " + saved.getFullPathName());
            ASSERT_EQ (boxes.size(), 1u);
            EXPECT_EQ (boxes[0].options.getTitle(), "Record");
            EXPECT_EQ (boxes[0].options.getMessage(), parts().message);
            EXPECT_EQ (readAudioFile (saved).samples.getNumSamples(), 9216);
            // Removed so the next case does not find a stray take in the home folder.
            saved.deleteFile();
        }
        else
        {
            // With nowhere to write, the take is lost; the message and the box's lostMessage say
            // so.
            EXPECT_EQ (parts().message, "Recording lost: the take was removed while recording");
            ASSERT_EQ (boxes.size(), 1u);
            EXPECT_EQ (boxes[0].options.getTitle(), "Record");
            EXPECT_EQ (boxes[0].options.getMessage(), Recorder::lostMessage);
        }

        // Removes the file put in the folder's place, so the next case can create the recordings
        // folder again.
        recordingsFolder().deleteFile();
    }
}

TEST_F (SourceBarRecordingTest, StartFailuresComeAsARecordBox)
{
    // No device rate yet.
    processor.setRateAndBufferSizeDetails (0.0, 512);
    bar->toggleRecording();
    EXPECT_FALSE (processor.getRecorder()->isRecording());
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].options.getTitle(), "Record");
    EXPECT_EQ (boxes[0].options.getMessage(), "The audio device is not running.");

    // A recordings folder that cannot be created: its parent is a file.
    processor.setRateAndBufferSizeDetails (rate, 512);
    // With Music turned into a file, the recordings folder under it cannot be created, so the
    // start fails with a "Could not write to" box and the button stays dark.
    folder().getChildFile ("Music").replaceWithText ("not a folder");
    bar->toggleRecording();
    EXPECT_FALSE (processor.getRecorder()->isRecording());
    ASSERT_EQ (boxes.size(), 2u);
    EXPECT_TRUE (boxes[1].options.getMessage().startsWith ("Could not write to ")) << boxes[1].options.getMessage();
    EXPECT_FALSE (parts().recordButton.active);
}

TEST_F (SourceBarExportTest, WithoutAFileTheExportIsRefused)
{
    bar->exportFile();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].options.getTitle(), "Export");
    EXPECT_EQ (boxes[0].options.getMessage(), "Open an audio file first. The export renders that file through the current settings.");
    // The refusal comes before any file dialog, and the renderer is never started.
    EXPECT_TRUE (requests.empty());
    EXPECT_FALSE (renderer.isThreadRunning());
}

TEST_F (SourceBarExportTest, TheDefaultNameExportsTheSourceLength)
{
    const auto source = makeAudioFile ("take.wav", 1.5);
    ASSERT_TRUE (bar->openFile (source));
    bar->exportFile();

    ASSERT_EQ (requests.size(), 1u);
    EXPECT_TRUE (boxes.empty());
    EXPECT_TRUE (requests[0].request.save);
    EXPECT_EQ (requests[0].request.title, "Export processed audio");
    EXPECT_EQ (requests[0].request.filter, "*.wav");
    // The proposed file is the default target beside the source in the same folder.
    EXPECT_EQ (requests[0].request.initialFile, folder().getChildFile ("take (TEMOLAN).wav"));

    requests[0].answer (requests[0].request.initialFile);
    // The render may already be running or even done when this line runs, so either the message or
    // the running thread shows that the export began.
    EXPECT_TRUE (parts().message == "Exporting..." || renderer.isThreadRunning());
    ASSERT_TRUE (waitForExport());
    EXPECT_EQ (parts().message, "Exported take (TEMOLAN).wav");
    EXPECT_TRUE (boxes.empty());
    const auto exported = readAudioFile (folder().getChildFile ("take (TEMOLAN).wav"));
    // 1.5 s at 48 kHz is 72000 samples; the mono source comes out as two channels.
    EXPECT_EQ (exported.samples.getNumSamples(), 72000);
    EXPECT_EQ (exported.numChannels, 2);
}

TEST_F (SourceBarExportTest, AWavNameInPlaceOfTheChosenOneAsksBeforeReplacing)
{
    const auto source = makeAudioFile ("voice.wav", 1.0);
    ASSERT_TRUE (bar->openFile (source));
    const auto existing = folder().getChildFile ("take.wav");
    // A non-audio file stands where the chosen take.mp3 will be mapped to take.wav.
    existing.replaceWithText ("keep me");

    for (int answer : { 0, 1 })
    {
        requests.clear();
        boxes.clear();
        bar->exportFile();
        ASSERT_EQ (requests.size(), 1u);
        requests[0].answer (folder().getChildFile ("take.mp3"));

        // Before anything is rendered, a two-button box must ask about replacing take.wav, and the
        // existing file must still be untouched.
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0].options.getTitle(), "Export");
        EXPECT_TRUE (boxes[0].options.getMessage().contains ("take.wav"));
        EXPECT_EQ (boxes[0].options.getNumButtons(), 2);
        EXPECT_FALSE (renderer.isThreadRunning());
        EXPECT_EQ (existing.loadFileAsString(), "keep me");

        // Answer 0 keeps the file and answer 1 replaces it with the 1 s render, 48000 samples; in
        // neither case is an .mp3 file created.
        boxes[0].answer (answer);
        ASSERT_TRUE (waitForExport());
        if (answer == 0)
            EXPECT_EQ (existing.loadFileAsString(), "keep me");
        else
            EXPECT_EQ (readAudioFile (existing).samples.getNumSamples(), 48000);
        EXPECT_FALSE (folder().getChildFile ("take.mp3").exists());
    }
}

TEST_F (SourceBarExportTest, TheSourceIsNeverTheTarget)
{
    const auto source = makeAudioFile ("take.wav", 0.5);
    ASSERT_TRUE (bar->openFile (source));
    const auto before = source.loadFileAsString();

    // All three choices map to take.wav, the open source, so each must be refused with a
    // one-button box and the source left unchanged.
    for (const char* chosen : { "take.mp3", "take.wav", "take" })
    {
        requests.clear();
        boxes.clear();
        bar->exportFile();
        ASSERT_EQ (requests.size(), 1u);
        requests[0].answer (folder().getChildFile (chosen));
        ASSERT_EQ (boxes.size(), 1u) << chosen;
        EXPECT_EQ (boxes[0].options.getTitle(), "Export");
        EXPECT_EQ (boxes[0].options.getNumButtons(), 1);
        EXPECT_FALSE (renderer.isThreadRunning());
        EXPECT_EQ (source.loadFileAsString(), before);
    }

    // Through a link to the source as well.
    const auto link = folder().getChildFile ("link.wav");
    // link.wav points at the source, and link.mp3 maps to link.wav, so the check must see through
    // the link.
    ASSERT_TRUE (source.createSymbolicLink (link, true));
    requests.clear();
    boxes.clear();
    bar->exportFile();
    requests[0].answer (folder().getChildFile ("link.mp3"));
    EXPECT_EQ (boxes.size(), 1u);
    EXPECT_FALSE (renderer.isThreadRunning());
    EXPECT_EQ (source.loadFileAsString(), before);
}

TEST_F (SourceBarExportTest, ALongSourceNameExportsAndANameTooLongIsRefusedWithItsCause)
{
    // A 235-byte source name gives a 245-byte default target: legal, and exported.
    const auto stem = juce::String::repeatedString ("s", 231);
    // 231 letters plus ".wav" make a 235-byte name, and adding " (TEMOLAN)" makes the 245-byte
    // target.
    const auto source = makeAudioFile (stem + ".wav", 0.5);
    ASSERT_TRUE (bar->openFile (source));
    bar->exportFile();
    ASSERT_EQ (requests.size(), 1u);
    requests[0].answer (requests[0].request.initialFile);
    ASSERT_TRUE (waitForExport());
    EXPECT_EQ (parts().message, "Exported " + stem + " (TEMOLAN).wav");
    EXPECT_TRUE (boxes.empty());
    // 0.5 s at 48 kHz is 24000 samples.
    EXPECT_EQ (readAudioFile (folder().getChildFile (stem + " (TEMOLAN).wav")).samples.getNumSamples(), 24000);

    // A name the file system cannot hold: the box says so, and nothing starts.
    const auto tooLong = juce::String::repeatedString ("t", 252) + ".wav";
    requests.clear();
    bar->exportFile();
    ASSERT_EQ (requests.size(), 1u);
    requests[0].answer (folder().getChildFile (tooLong));
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].options.getTitle(), "Export");
    // The refusal names the file and asks for a shorter name, and no render starts.
    EXPECT_EQ (boxes[0].options.getMessage(), "The file name is too long: " + tooLong + ". Choose a shorter name.");
    EXPECT_FALSE (renderer.isThreadRunning());
}

TEST_F (SourceBarExportTest, ASecondClickCancelsAndLeavesNoFile)
{
    // A 120 s source keeps the render running long enough for the second click to reach it.
    ASSERT_TRUE (bar->openFile (makeAudioFile ("long.wav", 120.0)));
    bar->exportFile();
    ASSERT_EQ (requests.size(), 1u);
    const auto target = folder().getChildFile ("out.wav");
    requests[0].answer (target);
    ASSERT_TRUE (renderer.isThreadRunning());

    bar->exportFile();
    // The second click cancels the running export without asking for another file.
    EXPECT_EQ (requests.size(), 1u);
    ASSERT_TRUE (waitForExport());
    EXPECT_EQ (parts().message, "Export cancelled");
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].options.getTitle(), "Export");
    EXPECT_EQ (boxes[0].options.getMessage(), "Export cancelled");
    EXPECT_FALSE (target.exists());
    // Neither the target nor any temporary ".part" file may remain after cancelling.
    EXPECT_TRUE (filesIn (folder(), "*.part*").isEmpty());
}

TEST_F (SourceBarExportTest, ARefusedStartShowsTheFailure)
{
    ASSERT_TRUE (bar->openFile (makeAudioFile ("voice.wav", 0.5)));
    bar->exportFile();
    ASSERT_EQ (requests.size(), 1u);

    // Another export takes the renderer while the dialog is open.
    ExportJob other;
    other.source = makeAudioFile ("long.wav", 120.0);
    other.target = folder().getChildFile ("other.wav");
    // Starting another job takes the one renderer, so the bar's own start is refused.
    ASSERT_TRUE (renderer.start (other, nullptr));

    requests[0].answer (folder().getChildFile ("mine.wav"));
    // The bar must not show "Exporting..." for a start that failed; the box repeats the refusal
    // message.
    EXPECT_NE (parts().message, "Exporting...");
    EXPECT_TRUE (parts().message.startsWith ("Export not started")) << parts().message;
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].options.getTitle(), "Export");
    EXPECT_EQ (boxes[0].options.getMessage(), parts().message);

    // Stops the other job and checks that the refused one wrote nothing.
    renderer.stopThread (10000);
    EXPECT_FALSE (folder().getChildFile ("mine.wav").exists());
}

TEST_F (SourceBarExportTest, ASourceOutsideTheEngineRatesIsAnnouncedAndStillExported)
{
    // A 22050 Hz source is below the 44.1 kHz lowest engine rate the notice gives.
    ASSERT_TRUE (bar->openFile (makeAudioFile ("old.wav", 0.5, 22050.0)));
    bar->exportFile();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].options.getTitle(), "Export");
    EXPECT_EQ (boxes[0].options.getMessage(),
               "TEMOLAN works from 44.1 to 192 kHz. This file is 22050 Hz, so it would be exported unchanged.");
    ASSERT_EQ (requests.size(), 1u);

    requests[0].answer (requests[0].request.initialFile);
    ASSERT_TRUE (waitForExport());
    EXPECT_EQ (parts().message, "Exported old (TEMOLAN).wav");
    const auto source = readAudioFile (folder().getChildFile ("old.wav"));
    const auto exported = readAudioFile (folder().getChildFile ("old (TEMOLAN).wav"));
    // The export keeps the length and the 22050 Hz rate, and samples 97 apart must match the
    // source within 1e-4.
    ASSERT_EQ (exported.samples.getNumSamples(), source.samples.getNumSamples());
    EXPECT_EQ (exported.sampleRate, 22050.0);
    for (int i = 0; i < source.samples.getNumSamples(); i += 97)
        EXPECT_NEAR (exported.samples.getSample (0, i), source.samples.getSample (0, i), 1e-4f) << i;
}

TEST_F (SourceBarExportTest, TheRateNoticeOpensAfterTheSaveDialogSoItIsOnTop)
{
    // Only the newest modal window takes clicks: a notice opened before the save dialog
    // would sit under it, and its OK could not be clicked.
    ASSERT_TRUE (bar->openFile (makeAudioFile ("old.wav", 0.5, 22050.0)));
    std::vector<juce::String> opened;
    // Replaces the recording callbacks with ones that log only the order of opening; nothing is
    // answered.
    bar->chooseFile = [&] (const SourceBar::FileRequest& r, SourceBar::FileAnswer) { opened.push_back ("dialog: " + r.title); };
    bar->showBox = [&] (const juce::MessageBoxOptions& o, SourceBar::BoxAnswer) { opened.push_back ("box: " + o.getTitle()); };
    bar->exportFile();
    // The save dialog must come first and the rate notice after it.
    EXPECT_EQ (opened, (std::vector<juce::String> { "dialog: Export processed audio", "box: Export" }));
}

TEST_F (SourceBarExportTest, TheCompletionFindsNoBarOnceItIsGone)
{
    ASSERT_TRUE (bar->openFile (makeAudioFile ("voice.wav", 2.0)));
    bar->exportFile();
    requests[0].answer (folder().getChildFile ("gone.wav"));
    // Destroys the bar while its export is still rendering.
    bar.reset();
    // Waits up to 30 s for the render to end, then pumps 50 ms more so the completion can arrive
    // while no bar exists; reaching SUCCEED means it was handled without the bar.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! renderer.isThreadRunning(); }, 30000));
    pumpMessagesUntil ([] { return false; }, 50);
    SUCCEED();
}
} // namespace temolan::test
