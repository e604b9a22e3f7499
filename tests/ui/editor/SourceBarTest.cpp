/*
 * Tests the source bar's rules and behaviour. Pure helpers are checked against tables: time text,
 * the overview seek fraction and the standalone bridge's device status, which FakeDevice feeds.
 * Fixture tests drive a bar through openFile, seekTo, mouseDown, setInputSource and tick. They
 * read its state through parts(), and the dialogs and message boxes it asks for through the
 * fixture's requests and boxes. Several tests depend on tick counts: a notice's messageTicks
 * countdown, the 15-tick device poll and the quiet ticks before the live strip rests.
 */
#include "SourceBarFixture.h"
#include "support/RepaintSpy.h"

#include "ui/editor/StandaloneBridge.h"
#include "ui/toolkit/Palette.h"

#include <cstring>

namespace temolan::test
{
namespace
{
/** A device that only reports what the status line reads. */
class FakeDevice : public juce::AudioIODevice
{
public:
    // Stores the rate, block size and active input bits that the getters below report, under the
    // type name "fake".
    FakeDevice (const juce::String& deviceName, double rateToReport, int blockSize, juce::BigInteger inputs)
        : juce::AudioIODevice (deviceName, "fake"), currentRate (rateToReport), bufferSize (blockSize), activeInputs (inputs)
    {
    }

    // The other overrides give fixed answers. Opening reports no error, and the device always
    // claims to be open and playing, so only name, rate, block size and inputs vary.
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "In" }; }
    juce::Array<double> getAvailableSampleRates() override { return { currentRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 24; }
    // 3 sets bits 0 and 1, the two outputs named above.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    // Fixed at construction and returned unchanged by the matching getters.
    double currentRate;
    int bufferSize;
    juce::BigInteger activeInputs;
};

// Builds a single-click event at a point in the component's own coordinates, with the component as
// both event and original component and the current time as both times. The tests pass it straight
// to mouseDown, so no real mouse is needed.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, now, position, now, 1, false);
}

using SourceBarTest = SourceBarFixture;

// A copy of a plain 16-bit WAV file whose header claims another sample rate.
juce::File withHeaderRate (const juce::File& wav, const juce::String& name, juce::uint32 headerRate)
{
    // The copy is built from the whole file in memory and edited in place before it is written
    // out.
    juce::MemoryBlock bytes;
    wav.loadFileAsData (bytes);
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    // RIFF chunks start after the 12-byte RIFF and WAVE header. Each chunk takes 8 header bytes
    // plus its stated size, so the loop hops from chunk to chunk until it finds "fmt ".
    int fmt = 12;
    while (fmt + 20 < (int) bytes.getSize() && std::memcmp (data + fmt, "fmt ", 4) != 0)
        fmt += 8 + (int) juce::ByteOrder::littleEndianInt (data + fmt + 4);
    // Mono 16 bit: the rate, then the byte rate of twice as much.
    const juce::uint32 byteRate = headerRate * 2;
    // Both fields are little-endian 32-bit values: the sample rate at offset 12 of the fmt chunk
    // and the byte rate at 16. For 1000000 the byte rate written is 2000000.
    for (int i = 0; i < 4; ++i)
    {
        data[fmt + 12 + i] = (juce::uint8) (headerRate >> (8 * i));
        data[fmt + 16 + i] = (juce::uint8) (byteRate >> (8 * i));
    }
    // The copy sits beside the original under the given name, and the original is left as it was.
    const auto copy = wav.getSiblingFile (name);
    copy.replaceWithData (bytes.getData(), bytes.getSize());
    return copy;
}
} // namespace

// Seconds are truncated, so 75.9 reads 1:15 and 59.999 reads 0:59. Minutes never roll into hours
// (10800.5 reads 180:00), and negative or NaN input reads 0:00.
TEST (SourceBarRules, TimesAreMinutesAndTruncatedSeconds)
{
    struct Case { double seconds; const char* text; };
    const Case cases[] = { { 75.9, "1:15" }, { 0.0, "0:00" }, { 59.999, "0:59" }, { 600.0, "10:00" },
                           { -3.0, "0:00" }, { 10800.5, "180:00" }, { std::nan (""), "0:00" } };
    for (const auto& c : cases)
        EXPECT_EQ (formatMinutesSeconds (c.seconds), c.text) << c.seconds;
}

TEST (SourceBarRules, OverviewSeekTable)
{
    // A 393 px overview at x = 100: 301 px to seek in, the right 92 px seek to the end.
    const juce::Rectangle<int> overview (100, 7, 393, 32);
    struct Case { int x; double fraction; };
    // Positions are relative to x = 100 over 301 px, so 250 gives 150/301. Anything left of the
    // start clamps to 0, and anything from 401 on, including the 92 px end zone, gives 1.
    const Case cases[] = { { 110, 10.0 / 301.0 }, { 100, 0.0 }, { 50, 0.0 }, { 401, 1.0 }, { 250, 150.0 / 301.0 },
                           { 402, 1.0 }, { 492, 1.0 }, { 900, 1.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (overviewSeekFraction (overview, c.x), c.fraction, 1e-12) << c.x;

    // A 93 px overview leaves one pixel to seek in, so the answer is a real fraction. At 92 px or
    // less nothing is left, and a negative result means "do not seek".
    EXPECT_GT (overviewSeekFraction (overview.withWidth (93), 100), -0.5);
    for (int width : { 92, 40, 0 })
        EXPECT_LT (overviewSeekFraction (overview.withWidth (width), 100), 0.0) << width;
}

// The status joins the device name, the rate in kHz with one decimal and the block size with "  -
// ". A null device gives a hint to open the settings instead.
TEST (StandaloneBridge, DeviceStatusAndInputs)
{
    juce::BigInteger none, first;
    first.setBit (0);
    FakeDevice speakers ("Speakers", 48000.0, 480, first);
    FakeDevice studio ("Studio", 44100.0, 256, none);

    EXPECT_EQ (standalone::describeDevice (&speakers), "Speakers  -  48.0 kHz  -  480 samples");
    EXPECT_EQ (standalone::describeDevice (&studio), "Studio  -  44.1 kHz  -  256 samples");
    EXPECT_EQ (standalone::describeDevice (nullptr), "No audio device: open Audio Settings");

    // Only the active input bits count: Speakers has bit 0 set, Studio none.
    EXPECT_TRUE (standalone::deviceHasActiveInputs (&speakers));
    EXPECT_FALSE (standalone::deviceHasActiveInputs (&studio));
    EXPECT_FALSE (standalone::deviceHasActiveInputs (nullptr));

    // Outside the standalone shell every answer is harmless.
    EXPECT_FALSE (standalone::isActive());
    EXPECT_FALSE (standalone::hasActiveInputs());
    EXPECT_TRUE (standalone::isMicrophoneOn());
    EXPECT_TRUE (standalone::isDeviceRunning());
    EXPECT_TRUE (standalone::deviceStatusText().isEmpty());
    // Outside the shell the setters do nothing; the microphone still reads as on afterwards.
    standalone::setMicrophoneOn (false);
    standalone::showAudioSettings();
    EXPECT_TRUE (standalone::isMicrophoneOn());
}

// Checks that seekTo and a mouse click both follow the same table as overviewSeekFraction.
TEST_F (SourceBarTest, ClicksInTheOverviewSeekByTheTable)
{
    ASSERT_TRUE (bar->openFile (makeAudioFile ("ten.wav", 10.0)));
    processor.getFilePlayer()->pause();
    // A looping file's end is its start again.
    processor.getFilePlayer()->setLooping (false);
    const auto overview = bar->getOverviewBounds();
    // The same width as in OverviewSeekTable, so 301 px span the file's 10 seconds.
    ASSERT_EQ (overview.getWidth(), 393);

    struct Case { int dx; double seconds; };
    // dx 10 gives 10/301 of 10 s, which is 100/301 s. dx 301 and beyond reach the end, and a point
    // left of the overview goes to the start.
    const Case cases[] = { { 10, 100.0 / 301.0 }, { 0, 0.0 }, { 301, 10.0 }, { 350, 10.0 }, { -5, 0.0 } };
    for (const auto& c : cases)
    {
        bar->seekTo (overview.getX() + c.dx);
        EXPECT_NEAR (processor.getFilePlayer()->getPositionInSeconds(), c.seconds, 1e-3) << c.dx;
    }

    // A click goes to the same place; a drag that began outside the overview does nothing.
    bar->mouseDown (mouseAt (*bar, overview.getPosition().toFloat() + juce::Point<float> (30.0f, 10.0f)));
    // 30 px into the overview: 30/301 of 10 s, which is 300/301 s.
    EXPECT_NEAR (processor.getFilePlayer()->getPositionInSeconds(), 300.0 / 301.0, 1e-3);

    // Too narrow to seek: nothing moves.
    bar->setBounds (0, 0, SourceBarFixture::barWidth - 301, SourceBarFixture::barHeight);
    ASSERT_EQ (bar->getOverviewBounds().getWidth(), 92);
    bar->seekTo (bar->getOverviewBounds().getX() + 10);
    // The position is still where the click left it.
    EXPECT_NEAR (processor.getFilePlayer()->getPositionInSeconds(), 300.0 / 301.0, 1e-3);
}

TEST_F (SourceBarTest, InputSourceSegmentsAndPlayback)
{
    const auto file = makeAudioFile ("voice.wav", 2.0);

    // Without a file, Space opens the dialog (once, however often it is pressed).
    bar->togglePlayback();
    bar->togglePlayback();
    // The fixture records each file request; a second toggle while one is pending adds none.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_FALSE (requests[0].request.save);
    EXPECT_EQ (requests[0].request.title, "Open an audio file");
    // With no file opened yet, the first dialog starts in the user's music folder.
    EXPECT_EQ (requests[0].request.initialFile, juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    EXPECT_TRUE (requests[0].request.filter.contains ("*.wav"));

    // Opening switches to the file input and plays from the start.
    requests[0].answer (file);
    EXPECT_EQ (processor.getInputSource(), 1);
    EXPECT_TRUE (parts().fileButton.getToggleState());
    EXPECT_FALSE (parts().liveButton.getToggleState());
    EXPECT_TRUE (processor.getFilePlayer()->isPlaying());

    // Live input pauses the file; the file input does not restart it; Space on live plays it.
    bar->setInputSource (0);
    EXPECT_FALSE (processor.getFilePlayer()->isPlaying());
    EXPECT_TRUE (parts().liveButton.getToggleState());
    bar->setInputSource (1);
    EXPECT_FALSE (processor.getFilePlayer()->isPlaying());
    bar->setInputSource (0);
    // Space on live input switches to the file input before playing.
    bar->togglePlayback();
    EXPECT_EQ (processor.getInputSource(), 1);
    EXPECT_TRUE (processor.getFilePlayer()->isPlaying());
    bar->togglePlayback();
    EXPECT_FALSE (processor.getFilePlayer()->isPlaying());

    // The next dialog starts in the file's folder.
    requests.clear();
    // Stopped first, so the cancel below can be seen to start nothing.
    processor.getFilePlayer()->stop();
    parts().openButton.triggerClick();
    // The button's click reaches the bar through the message loop, so messages are pumped until a
    // request arrives, with a limit of 2000.
    pumpMessagesUntil ([this] { return ! requests.empty(); }, 2000);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].request.initialFile, file.getParentDirectory());
    // An empty file is a cancelled dialog: nothing opens and nothing plays.
    requests[0].answer ({});
    EXPECT_FALSE (processor.getFilePlayer()->isPlaying());
}

// A click opens the dialog only on the file input (1) and only inside the overview; (2, 2) lies
// outside it.
TEST_F (SourceBarTest, OverviewClicksOpenTheDialogOnTheFileInputOnly)
{
    const auto inside = bar->getOverviewBounds().getCentre().toFloat();

    bar->setInputSource (0);
    bar->mouseDown (mouseAt (*bar, inside));
    EXPECT_TRUE (requests.empty());

    bar->setInputSource (1);
    bar->mouseDown (mouseAt (*bar, juce::Point<float> (2.0f, 2.0f)));
    EXPECT_TRUE (requests.empty());
    bar->mouseDown (mouseAt (*bar, inside));
    EXPECT_EQ (requests.size(), 1u);
}

// Every failing open must show exactly one message box and leave the file already loaded and still
// playing.
TEST_F (SourceBarTest, FilesThatCannotBeOpenedChangeNothing)
{
    const auto good = makeAudioFile ("good.wav", 1.0);
    ASSERT_TRUE (bar->openFile (good));

    const auto notAudio = folder().getChildFile ("notes.wav");
    notAudio.replaceWithText ("this is not a sound");
    const auto empty = folder().getChildFile ("empty.wav");
    // A zero-length file.
    empty.create();
    const auto truncated = folder().getChildFile ("truncated.wav");
    {
        juce::MemoryBlock bytes;
        good.loadFileAsData (bytes);
        // Only the first 20 bytes survive, so the header is cut short.
        truncated.replaceWithData (bytes.getData(), 20);
    }
    const auto directory = folder().getChildFile ("folder.wav");
    directory.createDirectory();
    const auto zeroRate = withHeaderRate (good, "zero-rate.wav", 0);

    // A header claiming 1 MHz is refused like 0 Hz: no reader plays rates beyond 768 kHz.
    const auto megahertz = withHeaderRate (good, "megahertz.wav", 1000000);

    // Also a file that does not exist and a default-constructed File.
    for (const auto& bad : { notAudio, empty, truncated, directory, zeroRate, megahertz, folder().getChildFile ("missing.wav"), juce::File() })
    {
        // Cleared for each case, so a size of one proves one box per failure.
        boxes.clear();
        EXPECT_FALSE (bar->openFile (bad)) << bad.getFullPathName();
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0].options.getTitle(), "Cannot open file");
        EXPECT_FALSE (boxes[0].options.getMessage().isEmpty());
        EXPECT_EQ (boxes[0].options.getButtonText (0), "OK");
        EXPECT_EQ (processor.getFilePlayer()->getFile(), good);
        EXPECT_TRUE (processor.getFilePlayer()->isPlaying());
    }

    // Eight channels are a file like any other.
    const auto eight = folder().getChildFile ("eight.wav");
    // Eight channels carrying the same sine.
    writeAudioFile (eight, rate, Channels (8, makeSine (300.0, rate, 4800, 0.3f)), 16);
    EXPECT_TRUE (bar->openFile (eight));
}

// None of these files exists: only the name is judged.
TEST_F (SourceBarTest, CanOpenLooksAtTheLastExtension)
{
    struct Case { const char* name; bool accepted; };
    // The check ignores case. "archive.tar.gz" fails on its last extension "gz", and
    // "dir.wav/inside" fails because its last component has no extension.
    const Case cases[] = { { "take.wav", true }, { "TAKE.WAV", true }, { "song.mp3", true }, { "a.flac", true },
                           { "noextension", false }, { "archive.tar.gz", false }, { "dir.wav/inside", false },
                           { "notes.txt", false } };
    for (const auto& c : cases)
        EXPECT_EQ (bar->canOpen (folder().getChildFile (c.name)), c.accepted) << c.name;
}

TEST_F (SourceBarTest, LiveSilenceStopsTheOverviewRepaintsAfter241QuietTicks)
{
    bar->setInputSource (0);
    parts().message.clear();

    // A new bar's strip holds only silence: it rests from the first tick.
    bar->tick();
    EXPECT_TRUE (bar->overviewIsAtRest());

    // One loud tick starts the repaints, until the strip has scrolled to silence.
    const auto loud = makeSine (1000.0, rate, 1470, 0.5f);
    scope.push (loud.data(), (int) loud.size());
    bar->tick();
    EXPECT_FALSE (bar->overviewIsAtRest());
    // The newest level sits one slot behind levelWritePos. Adding levelSlots - 1 before the modulo
    // keeps the index positive when levelWritePos is 0. A sine of amplitude 0.5 reads 0.5.
    EXPECT_NEAR (parts().levels[(parts().levelWritePos + SourceBar::levelSlots - 1) % SourceBar::levelSlots], 0.5f, 1e-3f);

    const std::vector<float> silence (4096, 0.0f);
    scope.push (silence.data(), (int) silence.size());
    // After the loud tick, the strip keeps moving for 241 quiet ticks while the loud level scrolls
    // out. The 242nd tick rests.
    for (int tickNumber = 1; tickNumber <= 241; ++tickNumber)
    {
        bar->tick();
        ASSERT_FALSE (bar->overviewIsAtRest()) << tickNumber;
    }
    bar->tick();
    EXPECT_TRUE (bar->overviewIsAtRest());

    // A new notice or the file input start them again.
    parts().message = "notice";
    // The notice ends the rest at once, without waiting for a tick.
    EXPECT_FALSE (bar->overviewIsAtRest());
    parts().message.clear();
    bar->setInputSource (1);
    EXPECT_FALSE (bar->overviewIsAtRest());
}

TEST_F (SourceBarTest, ANoticeOverTheStripAtRestIsPaintedOnceAndWhenItChanges)
{
    // The first-start microphone hint stands for ten seconds over a silent strip: repainting
    // it each tick changed no pixel.
    bar->setInputSource (0);
    bar->setVisible (true);
    // The bar is made visible first so that its repaint requests reach the spy.
    auto& spy = test::spyOnRepaints (*bar);
    // True when a tick asks for the whole overview to be repainted.
    const auto overviewRepainted = [&]
    {
        spy.areas.clear();
        bar->tick();
        return spy.areas.containsRectangle (bar->getOverviewBounds());
    };

    parts().message = "first";
    // 100 ticks keep the notice up through the 21 ticks below, so only its first appearance
    // repaints.
    parts().messageTicks = 100;
    EXPECT_TRUE (overviewRepainted()) << "the notice appears";
    for (int tickNumber = 1; tickNumber <= 20; ++tickNumber)
        ASSERT_FALSE (overviewRepainted()) << tickNumber;

    parts().message = "second";
    EXPECT_TRUE (overviewRepainted()) << "a new notice replaces it";
    EXPECT_FALSE (overviewRepainted());

    // The next tick counts the notice down to nothing, clears the message and paints it away.
    parts().messageTicks = 1;
    EXPECT_TRUE (overviewRepainted()) << "the notice leaves";
    EXPECT_TRUE (parts().message.isEmpty());
    EXPECT_FALSE (overviewRepainted());
    bar->setCachedComponentImage (nullptr);
}

TEST_F (SourceBarTest, TheTickThatEndsANoticePaintsItAway)
{
    // On quiet live input the overview rests; the notice (the first-start microphone hint,
    // "Saved to ...") must still disappear on screen when its countdown ends.
    bar->setInputSource (0);
    parts().message.clear();
    // Enough quiet ticks for the live strip to come to rest.
    tickTimes (300);
    ASSERT_TRUE (bar->overviewIsAtRest());
    bar->setVisible (true);
    auto& spy = test::spyOnRepaints (*bar);

    parts().message = "Saved to Music/TEMOLAN: take.wav";
    parts().messageTicks = 3;
    // A countdown of 3 less two ticks leaves one, so the next tick ends the notice.
    tickTimes (2);
    // Reset so only the ending tick's requests are counted.
    spy.repaints = 0;
    spy.areas.clear();

    bar->tick();
    EXPECT_TRUE (parts().message.isEmpty());
    EXPECT_TRUE (bar->overviewIsAtRest());
    EXPECT_GT (spy.repaints, 0) << "the notice stays on screen";
    EXPECT_TRUE (spy.areas.containsRectangle (bar->getOverviewBounds()));

    spy.repaints = 0;
    tickTimes (3);
    EXPECT_EQ (spy.repaints, 0) << "and the rest after it paints nothing";
    bar->setCachedComponentImage (nullptr);
}

TEST_F (SourceBarTest, TheDeviceIsPolledOnTheFirstTickAndEvery15)
{
    // Outside the shell the poll finds no inputs; the state changes only at the polls.
    EXPECT_TRUE (parts().hasInputs);
    bar->tick();
    EXPECT_FALSE (parts().hasInputs);
    // Each poll restarts the countdown at 15.
    EXPECT_EQ (parts().statusCountdown, 15);
    parts().hasInputs = true;
    // Fourteen ticks leave the forced value alone; the fifteenth polls and overwrites it.
    tickTimes (14);
    EXPECT_TRUE (parts().hasInputs);
    bar->tick();
    EXPECT_FALSE (parts().hasInputs);
}

TEST_F (SourceBarTest, WhileTheDeviceOpensTheBarSaysSoAndShowsTheResultAtOnce)
{
    // The shell opens its device after the window shows: the first poll finds it opening,
    // with the input counted as active (no hint that there is none), and the tick after the
    // open polls again without waiting for the next 15-tick poll.
    standalone::setDeviceOpening (true);
    EXPECT_FALSE (standalone::openingStatusTaken());
    bar->tick();
    EXPECT_EQ (parts().deviceStatus, "Opening audio device...");
    EXPECT_TRUE (parts().hasInputs);
    // Records that the bar has read the opening state.
    EXPECT_TRUE (standalone::openingStatusTaken());
    tickTimes (3);
    EXPECT_EQ (parts().deviceStatus, "Opening audio device...");

    standalone::setDeviceOpening (false);
    // The first tick after the open polls at once and restarts the 15-tick countdown.
    bar->tick();
    EXPECT_TRUE (parts().deviceStatus.isEmpty()) << "outside the shell the status is empty";
    EXPECT_FALSE (parts().hasInputs);
    EXPECT_EQ (parts().statusCountdown, 15);
}

TEST_F (SourceBarTest, ADeviceStatusCutInItsColumnIsWholeInTheTooltip)
{
    const auto column = parts().statusBounds;
    // Wide enough for the short status to fit whole.
    ASSERT_GT (column.getWidth(), 100);
    const juce::String longLine ("Built-in Audio Analog Stereo (PulseAudio sound server)  -  48.0 kHz  -  512 samples");

    struct Case
    {
        juce::String status;
        bool cut;
    };
    // Three cases: a line too long for the column, a line that fits, and no status at all. Only
    // the cut line gets a tooltip.
    for (const auto& c : { Case { longLine, true }, Case { "Speakers  -  48.0 kHz  -  480 samples", false }, Case { {}, false } })
    {
        parts().deviceStatus = c.status;
        // Tested at the centre and two inside corners; the bottom-right corner is pulled in by one
        // pixel because a rectangle's right and bottom edges lie outside it.
        for (auto at : { column.getCentre(), column.getTopLeft(), column.getBottomRight() - juce::Point<int> (1, 1) })
            EXPECT_EQ (bar->tooltipAt (at), c.cut ? c.status : juce::String()) << c.status << " at " << at.toString();

        // Only over the column.
        for (auto at : { column.getTopLeft() - juce::Point<int> (1, 0), column.getTopRight(), juce::Point<int> (5, 5) })
            EXPECT_TRUE (bar->tooltipAt (at).isEmpty()) << at.toString();
    }
}

TEST_F (SourceBarTest, TheMicrophoneStateOfTheShellIsMirroredIntoTheSetting)
{
    // Off in the setting; the shell (here: none, which reports the microphone on) decides.
    bar.reset();
    // SharedResourcePointer gives the same UiSettings object the bar uses while any pointer to it
    // is alive.
    juce::SharedResourcePointer<UiSettings> settings;
    settings->setMicrophoneOn (false);
    makeBar();
    EXPECT_FALSE (parts().micOn);
    EXPECT_FALSE (parts().micButton.active);
    EXPECT_TRUE (parts().message.isEmpty()); // the hint needs the shell

    // The first tick reads the shell's microphone state, which is on here, and writes it back into
    // the setting.
    bar->tick();
    EXPECT_TRUE (parts().micOn);
    EXPECT_TRUE (parts().micButton.active);
    EXPECT_TRUE (settings->isMicrophoneOn());
}

TEST_F (SourceBarTest, InThePluginsTheBarIsInert)
{
    // A bar built on this processor has no children, takes no clicks and has no overview.
    TemolanAudioProcessor plugin (false);
    SourceBar inert (plugin, scope, renderer);
    inert.setBounds (0, 0, barWidth, barHeight);

    EXPECT_EQ (inert.getNumChildComponents(), 0);
    bool allowsClicks = true, allowsChildClicks = true;
    inert.getInterceptsMouseClicks (allowsClicks, allowsChildClicks);
    EXPECT_FALSE (allowsClicks);
    EXPECT_FALSE (allowsChildClicks);
    EXPECT_TRUE (inert.getOverviewBounds().isEmpty());

    const auto loud = makeSine (1000.0, rate, 2000, 0.25f);
    scope.push (loud.data(), (int) loud.size());
    inert.tick();
    // It still meters its input: a 0.25 sine gives 0.25 in the first slot.
    EXPECT_NEAR (SourceBarTestAccess (inert).levels[0], 0.25f, 1e-3f);

    const auto image = snapshotOn (inert, juce::Colours::black);
    // Against black, the bar paints nothing at all.
    EXPECT_TRUE (inkBounds (image, juce::Colours::black, 0).isEmpty());

    // Each action is a no-op: nothing plays or records, and neither open nor canOpen accepts a
    // file.
    inert.togglePlayback();
    inert.toggleRecording();
    EXPECT_FALSE (inert.openFile (makeAudioFile ("x.wav", 0.1)));
    EXPECT_FALSE (inert.canOpen (folder().getChildFile ("x.wav")));
}

TEST_F (SourceBarTest, PicturesOfEachState)
{
    const auto base = Palette::background;

    // Live input: 240 bars, the newest 47 in amber, and the no-input hint outside the shell.
    bar->setInputSource (0);
    // One tick per slot, each block louder than the last, rising from 0.02 towards 0.92, so the
    // strip is full and its newest bars are the loudest.
    for (int i = 0; i < SourceBar::levelSlots; ++i)
    {
        const auto block = makeSine (500.0, rate, 1470, 0.02f + 0.9f * (float) i / 240.0f);
        scope.push (block.data(), (int) block.size());
        bar->tick();
    }
    auto image = snapshotOn (*bar, base);
    savePicture (image, "SourceBar-live");
    const auto overview = bar->getOverviewBounds();
    // Amber lies within the right 60 px but nowhere left of the last 90 px, so only the newest
    // bars are amber.
    EXPECT_LT (nearestColourDistance (image, overview.withTrimmedLeft (overview.getWidth() - 60), Palette::amber), 4);
    EXPECT_GT (nearestColourDistance (image, overview.withWidth (overview.getWidth() - 90), Palette::amber), 40);
    EXPECT_LT (nearestColourDistance (image, overview.withWidth (overview.getWidth() / 2), Palette::grid), 8);
    // The hint text sits in the notice colour near the left of the overview.
    EXPECT_LT (nearestColourDistance (image, overview.reduced (12, 0).withWidth (200), Palette::notice), 40);

    // The file input without a file: the drop hint on the well.
    bar->setInputSource (1);
    image = snapshotOn (*bar, base);
    savePicture (image, "SourceBar-empty-file");
    // A pixel near the top right shows the well colour laid over the background.
    EXPECT_TRUE (coloursClose (image.getPixelAt (overview.getRight() - 20, overview.getY() + 3), base.overlaidWith (Palette::well)));
    EXPECT_TRUE (inkHasColour (image, overview.reduced (12, 0).withWidth (120), Palette::well, Palette::text, 12));

    // A file at its middle: accent wave left of the playhead, dim wave right of it.
    const auto file = folder().getChildFile ("wave.wav");
    writeAudioFile (file, rate, { makeSine (3.0, rate, 96000, 0.9f) }, 16);
    ASSERT_TRUE (bar->openFile (file));
    processor.getFilePlayer()->pause();
    processor.getFilePlayer()->setPosition (1.0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return parts().thumbnail->isFullyLoaded(); }));
    image = snapshotOn (*bar, base);
    savePicture (image, "SourceBar-file");
    // The seek span is the width less the 92 px end zone, so the middle of the file falls at half
    // of it.
    const int playheadX = overview.getX() + (overview.getWidth() - 92) / 2;
    // Left of the playhead, keeping 2 px clear of it, the wave is drawn in the accent colour.
    EXPECT_LT (nearestColourDistance (image, { overview.getX(), overview.getY(), playheadX - overview.getX() - 2, overview.getHeight() },
                                      Palette::accent), 12);
    // The playhead itself is a 3 px column in the text colour.
    EXPECT_LT (nearestColourDistance (image, { playheadX - 1, overview.getY(), 3, overview.getHeight() }, Palette::text), 12);

    // The notice over the overview, and the REC badge on its right.
    parts().message = "Saved to Music/TEMOLAN: take.wav";
    ASSERT_TRUE (processor.getRecorder()->start (folder().getChildFile ("badge.wav"), rate, 0, nullptr));
    image = snapshotOn (*bar, base);
    savePicture (image, "SourceBar-notice-recording");
    // The badge's dot is at 13 px into a badge 86 px from the overview's right edge, on its centre
    // line, and must be exactly red.
    const int dotX = overview.getRight() - 86 + 13, dotY = overview.getCentreY();
    EXPECT_EQ (channelDistance (image.getPixelAt (dotX, dotY), Palette::red), 0);
    // The notice colour must appear over the colour found at the overview's top-left corner.
    EXPECT_TRUE (inkHasColour (image, overview.reduced (10, 0).withWidth (150), image.getPixelAt (overview.getX() + 4, overview.getY() + 3),
                               Palette::notice, 16));
    // Stops the take started for the badge picture.
    processor.getRecorder()->stop();
}
} // namespace temolan::test
