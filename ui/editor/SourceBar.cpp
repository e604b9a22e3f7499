/*
 * Draws and drives the source bar. Two segments choose live input or an audio file, icon buttons
 * open, play, stop, loop, record and export, and the remaining strip shows either the file's
 * waveform with a playhead and time, or a scrolling level strip of the live input. resized lays
 * out every piece and stores overviewBounds and statusBounds, which paint, seeking, tooltips and
 * the partial repaints all read, so it must run before them. Each tick feeds the level ring from
 * the scope history, blinks the record button, ages the notice, polls the device and repaints only
 * what moved, compared with the snapshot kept in shown. Without a file player the bar takes no
 * clicks, lays nothing out and paints nothing, though tick still fills the level ring.
 */
#include "ui/editor/SourceBar.h"

#include "engine/LevelDb.h"
#include "processor/AudioFileFormats.h"
#include "ui/editor/PanelDrawing.h"
#include "ui/editor/StandaloneBridge.h"
#include "ui/toolkit/CustomLookAndFeel.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

#include <cmath>

namespace temolan
{
namespace
{
// Given to the AudioThumbnail as source samples per thumbnail point, so a second at 48000 Hz gives
// about 94 points per channel.
constexpr int thumbnailSamplesPerPoint = 512;
// The last 47 slots of the live strip, the newest peaks, are drawn amber and the older ones in the
// grid colour.
constexpr int newestLevelBars = 47;
// A tick whose window peak is at or below this counts as quiet, which lets a silent live strip
// come to rest.
constexpr float quietPeak = 1.0e-5f;
// Caps quietTicks so a long silence cannot overflow the counter.
constexpr int maxQuietTicks = 100000;
// The record button blinks with a 30-tick period and is lit for the first 20 ticks of each period.
constexpr int blinkPeriodTicks = 30;
constexpr int blinkOnTicks = 20;
} // namespace

// The chooser and message-box hooks are set before the early return, so askForFile and showMessage
// work even without a file player.
SourceBar::SourceBar (TemolanAudioProcessor& p, const ScopeHistory& history, OfflineRenderer& renderer)
    : processor (p),
      scopeHistory (history),
      offlineRenderer (renderer),
      filePlayer (p.getFilePlayer()),
      recorder (p.getRecorder()),
      liveButton ("Live input"),
      fileButton ("Audio file"),
      openButton (IconButton::folder, "Open an audio file (or drag one onto the window)", false),
      playButton (IconButton::play, "Play / pause (Space)", false),
      stopButton (IconButton::stop, "Stop and return to the start", false),
      loopButton (IconButton::loop, "Loop the file", false),
      micButton (IconButton::microphone, "Microphone on or off. Use headphones: speakers feed back into the microphone", false),
      recordButton (IconButton::record, "Record (R): what you hear goes straight into a new file in Music/TEMOLAN", false),
      exportButton (IconButton::exportFile, "Export: render the file through the current settings into a new WAV file", false),
      audioSettingsButton ("Audio Settings")
{
    // The FileChooser lives in a member because launchAsync returns at once and the dialog must
    // outlive this call. Save requests also warn before overwriting.
    chooseFile = [this] (const FileRequest& request, FileAnswer answer)
    {
        fileChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.filter, true);
        const int chooserFlags = request.save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                             | juce::FileBrowserComponent::warnAboutOverwriting
                                       : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        fileChooser->launchAsync (chooserFlags, [answer] (const juce::FileChooser& chooser) { answer (chooser.getResult()); });
    };

    // The answer may be null, which is what showMessage passes, so it is checked before the button
    // index is handed on.
    showBox = [] (const juce::MessageBoxOptions& options, BoxAnswer answer)
    {
        juce::AlertWindow::showAsync (options, [answer] (int button)
        {
            if (answer != nullptr)
                answer (button);
        });
    };

    // With no file player the bar adds no children and ignores the mouse, and resized and paint
    // return early as well.
    if (filePlayer == nullptr)
    {
        setInterceptsMouseClicks (false, false);
        return;
    }

    // The cache holds a single thumbnail, which is enough for the one file shown.
    thumbnailCache = std::make_unique<juce::AudioThumbnailCache> (1);
    thumbnail = std::make_unique<juce::AudioThumbnail> (thumbnailSamplesPerPoint, filePlayer->getFormatManager(), *thumbnailCache);

    if (filePlayer->hasFile())
        showOverviewOf (filePlayer->getFile());

    // Radio group 2 makes the two segments exclusive, and clicking toggles their state so onClick
    // can read the new state.
    for (auto* segment : { &liveButton, &fileButton })
    {
        segment->setRadioGroupId (2);
        segment->setClickingTogglesState (true);
        segment->getProperties().set ("segment", true);
        segment->getProperties().set ("bright", true);
        setAccent (*segment, Palette::green);
        addAndMakeVisible (*segment);
    }

    // Each handler acts only when its segment ends up on, so the segment being switched off by the
    // radio group does nothing.
    liveButton.onClick = [this] { if (liveButton.getToggleState()) setInputSource (liveInput); };
    fileButton.onClick = [this] { if (fileButton.getToggleState()) setInputSource (audioFile); };
    liveButton.setButtonText (tr ("Live input"));
    liveButton.setTooltip (tr ("Process the microphone or line input"));
    fileButton.setButtonText (tr ("Audio file"));
    fileButton.setTooltip (tr ("Process an audio file: a voice track or a song"));

    // Every icon button is round except Export.
    for (auto* button : { &openButton, &playButton, &stopButton, &loopButton, &micButton, &recordButton, &exportButton })
    {
        button->round = button != &exportButton;
        addAndMakeVisible (*button);
    }

    recordButton.activeColour = Palette::red;

    audioSettingsButton.getProperties().set ("pill", true);
    audioSettingsButton.getProperties().set ("plain", true);

    // The microphone button exists only in the standalone shell. Its click flips the shell's
    // state, and tick mirrors the change into the button and the settings.
    micButton.setVisible (standalone::isActive());
    micButton.onClick = [] { standalone::setMicrophoneOn (! standalone::isMicrophoneOn()); };

    // The saved microphone state is pushed to the shell at start. The feedback hint appears only
    // when consumeMicrophoneHint returns true, and only with the microphone on in the standalone
    // shell.
    micOn = settings->isMicrophoneOn();
    standalone::setMicrophoneOn (micOn);
    micButton.setActive (micOn);

    if (micOn && standalone::isActive() && settings->consumeMicrophoneHint())
    {
        message = tr ("The microphone is on. Use headphones: speakers feed back into it");
        messageTicks = microphoneHintTicks;
    }

    openButton.onClick = [this] { openFileChooser(); };
    playButton.onClick = [this] { togglePlayback(); };
    stopButton.onClick = [this] { filePlayer->stop(); };
    // The button's light is read back from the player after the change, so it follows the player's
    // actual looping state.
    loopButton.onClick = [this]
    {
        filePlayer->setLooping (! filePlayer->isLooping());
        loopButton.setActive (filePlayer->isLooping());
    };
    loopButton.setActive (filePlayer->isLooping());
    recordButton.onClick = [this] { toggleRecording(); };
    exportButton.onClick = [this] { exportFile(); };

    audioSettingsButton.setButtonText (tr ("Audio Settings"));
    audioSettingsButton.setTooltip (tr ("Choose the audio output and input device, sample rate and buffer size"));
    audioSettingsButton.onClick = [] { standalone::showAudioSettings(); };
    addAndMakeVisible (audioSettingsButton);

    // The processor's current source is applied last so the segments match it. On live input this
    // also pauses the player.
    setInputSource (processor.getInputSource());
}

SourceBar::~SourceBar() = default;

// dontSendNotification keeps the segments' onClick handlers from firing and calling setInputSource
// again.
void SourceBar::setSegments (int source)
{
    liveButton.setToggleState (source == liveInput, juce::dontSendNotification);
    fileButton.setToggleState (source == audioFile, juce::dontSendNotification);
}

// Switching to live input pauses the file, while switching to the file does not start it; playback
// starts from togglePlayback or openFile.
void SourceBar::setInputSource (int source)
{
    processor.setInputSource (source);
    setSegments (source);

    if (source == liveInput && filePlayer != nullptr)
        filePlayer->pause();

    repaint();
}

// The chooser starts in the current file's folder, or in the user's music folder when no file is
// loaded. Its filter lists every format the player's format manager reads.
void SourceBar::openFileChooser()
{
    if (filePlayer == nullptr)
        return;

    FileRequest request;
    request.title = tr ("Open an audio file");
    request.initialFile = filePlayer->hasFile() ? filePlayer->getFile().getParentDirectory()
                                                : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    request.filter = filePlayer->getFormatManager().getWildcardForAllFormats();

    // The answer arrives after the dialog closes, when the bar may be gone. A cancelled dialog
    // yields an empty File, which is ignored.
    juce::Component::SafePointer<SourceBar> safe (this);
    askForFile (request, [safe] (const juce::File& chosen)
    {
        if (safe != nullptr && chosen != juce::File())
            safe->openFile (chosen);
    });
}

// choosing blocks a second dialog while one is open. It is cleared only if the bar still exists,
// but answer is called either way, so each answer must check its own SafePointer.
void SourceBar::askForFile (const FileRequest& request, FileAnswer answer)
{
    if (choosing)
        return;

    choosing = true;
    juce::Component::SafePointer<SourceBar> safe (this);
    chooseFile (request, [safe, answer] (const juce::File& chosen)
    {
        if (safe != nullptr)
            safe->choosing = false;

        answer (chosen);
    });
}

void SourceBar::showOverviewOf (const juce::File& file)
{
    // The overview reads the file on the thumbnail's own thread: it gets the same checked reader
    // the player uses, so a hostile or replaced file never reaches a format's reader unchecked.
    auto reader = createAudioFileReader (filePlayer->getFormatManager(), file);
    // The counter moves on every call, even a failing one, so currentWaveState changes and any
    // kept wave picture is drawn again.
    ++thumbnailSource;

    if (reader == nullptr)
    {
        thumbnail->clear();
        return;
    }

    // Mixing the modification time into the path hash gives a file replaced at the same path a new
    // cache entry. setReader receives the released reader.
    const auto hash = file.getFullPathName().hashCode64() ^ file.getLastModificationTime().toMilliseconds();
    thumbnail->setReader (reader.release(), hash);
}

// If loading fails, the player's error text is shown in a box and the source is left as it was. On
// success, any notice is cleared, the source becomes the file and playback starts.
bool SourceBar::openFile (const juce::File& file)
{
    if (filePlayer == nullptr)
        return false;

    juce::String error;

    if (! filePlayer->loadFile (file, &error))
    {
        showMessage (tr ("Cannot open file"), error);
        return false;
    }

    showOverviewOf (file);
    message.clear();
    processor.setInputSource (audioFile);
    setSegments (audioFile);
    repaint();
    filePlayer->play();
    return true;
}

bool SourceBar::canOpen (const juce::File& file) const
{
    if (filePlayer == nullptr)
        return false;

    // A name ending in a dot has no extension ("*." would match every pattern), and a
    // folder is never a sound file whatever its name.
    const auto extension = file.getFileExtension();
    // A single-character extension is just the dot, so the length must be at least 2.
    if (extension.length() < 2 || file.isDirectory())
        return false;

    // ".WAV" becomes "*.wav" and is looked up in the lower-cased wildcard list of all formats,
    // such as "*.wav;*.flac;...".
    const auto pattern = "*" + extension.toLowerCase();
    return filePlayer->getFormatManager().getWildcardForAllFormats().toLowerCase().contains (pattern);
}

void SourceBar::togglePlayback()
{
    if (filePlayer == nullptr)
        return;

    // Play with nothing loaded opens the chooser instead, and the file starts once it is chosen.
    if (! filePlayer->hasFile())
    {
        openFileChooser();
        return;
    }

    // Play while on live input first moves to the file source, so the file is what gets heard.
    if (processor.getInputSource() != audioFile)
    {
        processor.setInputSource (audioFile);
        setSegments (audioFile);
        repaint();
    }

    if (filePlayer->isPlaying())
        filePlayer->pause();
    else
        filePlayer->play();
}

// Maps an x position to a fraction of the file. Only the overview's width minus the name column on
// its right can be used for seeking. With that width at 300 and the overview at x 100, x 250 gives
// 0.5. Clicks on the name column clamp to 1, and -1 means nothing can be sought.
double overviewSeekFraction (juce::Rectangle<int> overview, int x)
{
    const int seekableWidth = overview.getWidth() - SourceBar::nameColumnWidth;

    if (seekableWidth < 1)
        return -1.0;

    return juce::jlimit (0.0, 1.0, (double) (x - overview.getX()) / (double) seekableWidth);
}

void SourceBar::seekTo (int x)
{
    if (filePlayer == nullptr || ! filePlayer->hasFile())
        return;

    const double fraction = overviewSeekFraction (overviewBounds, x);

    // A negative fraction means no seekable width, so the position is left alone.
    if (fraction >= 0.0)
        filePlayer->setPosition (fraction * filePlayer->getLengthInSeconds());
}

// No answer callback is given: the box only informs.
void SourceBar::showMessage (const juce::String& title, const juce::String& text)
{
    showBox (juce::MessageBoxOptions()
                 .withIconType (juce::MessageBoxIconType::InfoIcon)
                 .withTitle (title)
                 .withMessage (text)
                 .withButton ("OK")
                 .withAssociatedComponent (this),
             nullptr);
}

// Copying the text into postedNotice lets showNotice tell it apart from other messages and wrap
// it. It lasts postedNoticeTicks ticks, and only the overview is repainted.
void SourceBar::postNotice (const juce::String& text)
{
    message = text;
    postedNotice = text;
    messageTicks = postedNoticeTicks;
    repaint (overviewBounds);
}

void SourceBar::mouseDown (const juce::MouseEvent& e)
{
    // Clicks count only on the overview, and never while the live strip is shown.
    if (filePlayer == nullptr || ! overviewBounds.contains (e.getPosition())
        || processor.getInputSource() == liveInput)
        return;

    // On an empty overview a click opens the chooser, as its prompt says.
    if (filePlayer->hasFile())
        seekTo (e.x);
    else
        openFileChooser();
}

// The mouse-down position decides, so a drag begun on the overview keeps seeking after the pointer
// leaves it. overviewSeekFraction clamps the result.
void SourceBar::mouseDrag (const juce::MouseEvent& e)
{
    if (filePlayer != nullptr && processor.getInputSource() != liveInput
        && overviewBounds.contains (e.getMouseDownPosition()))
        seekTo (e.x);
}

void SourceBar::resized()
{
    if (filePlayer == nullptr)
        return;

    // Lays out left to right: the segments, the microphone button if shown, five 32 px buttons,
    // then from the right Audio Settings, the status text and Export. What is left becomes the
    // overview, and a narrow window may leave it empty.
    auto area = getLocalBounds().reduced (12, 7);

    auto segments = area.removeFromLeft (juce::jmin (172, area.getWidth())).reduced (3);
    // The 172 px segment area is 166 wide after reduced (3): Live gets (166 - 2) / 2 = 82, the 2
    // px gap follows, and File takes the remaining 82.
    liveButton.setBounds (segments.removeFromLeft (juce::jmax (0, (segments.getWidth() - 2) / 2)));
    segments.removeFromLeft (2);
    fileButton.setBounds (segments);

    area.removeFromLeft (10);

    if (micButton.isVisible())
    {
        micButton.setBounds (area.removeFromLeft (32));
        area.removeFromLeft (4);
    }

    for (auto* button : { &openButton, &playButton, &stopButton, &loopButton, &recordButton })
    {
        button->setBounds (area.removeFromLeft (32));
        area.removeFromLeft (4);
    }

    area.removeFromLeft (8);

    audioSettingsButton.setBounds (area.removeFromRight (132));
    area.removeFromRight (8);
    statusBounds = area.removeFromRight (240);
    area.removeFromRight (8);
    exportButton.setBounds (area.removeFromRight (32));
    area.removeFromRight (10);

    overviewBounds = area;
}

void SourceBar::paint (juce::Graphics& g)
{
    if (filePlayer == nullptr)
        return;

    // A tick repaints little of the bar: what lies outside the repainted area is not laid out.
    const auto clip = g.getClipBounds();
    // The pill behind the segments reaches 3 px past them, and it is pulled in by half a pixel so
    // its 1 px outline falls on whole pixels.
    const auto track = liveButton.getBounds().getUnion (fileButton.getBounds()).expanded (3).toFloat().reduced (0.5f);

    // Each part is drawn only if the clip touches it, since a tick's repaints cover little of the
    // bar.
    if (clip.intersects (track.getSmallestIntegerContainer().expanded (1)))
    {
        g.setColour (Palette::well);
        g.fillRoundedRectangle (track, track.getHeight() / 2.0f);
        g.setColour (Palette::hairline);
        g.drawRoundedRectangle (track, track.getHeight() / 2.0f, 1.0f);
    }

    // The status is drawn in a 10 pt font and truncated to fit; tooltipAt shows the full text when
    // it does not fit.
    if (clip.intersects (statusBounds.expanded (2)))
    {
        g.setColour (Palette::textDim);
        g.setFont (getFont (10.0f, 400, 0.0f));
        drawText (g, deviceStatus, statusBounds, juce::Justification::centredRight, true);
    }

    // The notice and the REC badge are drawn over whichever overview is shown.
    if (! clip.intersects (overviewBounds))
        return;

    if (processor.getInputSource() != liveInput)
        showFileOverview (g);
    else
        showLiveStrip (g, overviewBounds);

    showNotice (g);
    showRecordingBadge (g);
}

juce::String formatMinutesSeconds (double seconds)
{
    // Negative, infinite or NaN seconds show as 0:00. For example, 125.7 s becomes 125, which
    // gives "2:05".
    const auto whole = std::isfinite (seconds) && seconds > 0.0 ? (juce::int64) seconds : (juce::int64) 0;
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

void SourceBar::showFileOverview (juce::Graphics& g)
{
    // Laid out from overviewBounds, as the tick's repaints are: they must agree to the pixel.
    const auto area = overviewBounds;
    g.setColour (Palette::well);
    g.fillRoundedRectangle (area.toFloat(), 8.0f);

    // With no file the whole overview becomes a prompt, and a click there opens the chooser.
    if (! filePlayer->hasFile())
    {
        g.setColour (Palette::text);
        g.setFont (makeFont (12.5f, false));
        drawText (g, tr ("Drop a voice track here, or click to open one (WAV, MP3, FLAC, OGG, AIFF, WMA)"),
                    area.reduced (12, 0), juce::Justification::centredLeft, true);
        return;
    }

    const double length = filePlayer->getLengthInSeconds();
    const double position = filePlayer->getPositionInSeconds();
    const float waveWidth = (float) juce::jmax (0, area.getWidth() - nameColumnWidth);
    const float playhead = playheadX (position, length);

    // The waveform waits until the thumbnail knows a length, but the playhead is drawn either way.
    if (thumbnail->getTotalLength() > 0.0)
    {
        // The wave is inset 2 px at the top and bottom and ends where the name column begins.
        const juce::Rectangle<int> wave (area.getX(), juce::roundToInt ((float) area.getY() + 2.0f),
                                         juce::roundToInt (waveWidth), juce::jmax (0, area.getHeight() - 4));
        drawWave (g, wave, juce::roundToInt (playhead));
    }

    g.setColour (Palette::text);
    g.fillRect (juce::Rectangle<float> (playhead, (float) area.getY(), 1.5f, (float) area.getHeight()));

    auto column = nameColumnBounds();
    // The name column is skipped when a tick repaints only the playhead's strip.
    if (! g.getClipBounds().intersects (column.expanded (2)))
        return;

    g.setFont (makeFont (11.0f, false));
    g.setColour (Palette::text);
    // The file name fills the top half of the column and the time the bottom half, which is the
    // area timeBounds gives for the once-a-second repaints.
    drawText (g, filePlayer->getFile().getFileNameWithoutExtension(), column.removeFromTop (column.getHeight() / 2),
                juce::Justification::centredRight, true);
    g.setColour (Palette::textDim);
    drawText (g, formatMinutesSeconds (position) + " / " + formatMinutesSeconds (length), column,
                juce::Justification::centredRight, false);
}

// Returns the playhead's x position. With position 30 s, length 120 s and a 400 px wave, the
// playhead sits 100 px in from the overview's left edge. A zero or unknown length puts it at the
// left edge.
float SourceBar::playheadX (double position, double length) const noexcept
{
    const float waveWidth = (float) juce::jmax (0, overviewBounds.getWidth() - nameColumnWidth);
    return (float) overviewBounds.getX()
           + (length > 0.0 ? (float) juce::jlimit (0.0, 1.0, position / length) * waveWidth : 0.0f);
}

juce::Rectangle<int> SourceBar::nameColumnBounds() const noexcept
{
    const auto area = overviewBounds;
    // The column starts 6 px past the wave's right end and stops 8 px inside the overview's right
    // edge.
    const int columnLeft = area.getX() + juce::jmax (0, area.getWidth() - nameColumnWidth) + 6;
    return { columnLeft, area.getY(), juce::jmax (0, area.getRight() - 8 - columnLeft), area.getHeight() };
}

juce::Rectangle<int> SourceBar::timeBounds() const noexcept
{
    auto column = nameColumnBounds();
    return column.withTrimmedTop (column.getHeight() / 2);
}

// Holds the source counter, samples read so far, length and channels. A thumbnail still filling in
// therefore changes this every tick, and both repaintWhatMoved and the kept pictures notice.
SourceBar::WaveState SourceBar::currentWaveState() const
{
    if (thumbnail == nullptr)
        return {};

    return { thumbnailSource, thumbnail->getNumSamplesFinished(), thumbnail->getTotalLength(), thumbnail->getNumChannels() };
}

void SourceBar::drawWave (juce::Graphics& g, juce::Rectangle<int> wave, int split)
{
    // The playhead splits the wave. The full wave is drawn twice, accent colour clipped to the
    // played part and dim colour clipped to the part ahead.
    const auto played = wave.withRight (juce::jmin (split, wave.getRight()));
    const auto ahead = wave.withLeft (juce::jmax (split, wave.getX()));
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Without a positive physical pixel scale there is no pixel grid to align to, so the wave is
    // drawn directly.
    if (! (scale > 0.0f))
    {
        for (const auto& [part, colour] : { std::pair (played, Palette::accent),
                                            std::pair (ahead, Palette::textDim.withAlpha ((juce::uint8) 0x99)) })
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (part);
            g.setColour (colour);
            thumbnail->drawChannels (g, wave, 0.0, thumbnail->getTotalLength(), 1.0f);
        }
        return;
    }

    // Each colour has its own kept picture, so moving the playhead changes only the clips, not the
    // pictures.
    for (const auto& [part, kept, colour] : { std::tuple (played, &keptPlayed, Palette::accent),
                                              std::tuple (ahead, &keptAhead, Palette::textDim.withAlpha ((juce::uint8) 0x99)) })
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Point<float> at;
        const auto& image = findKeptWave (*kept, scale, wave, colour, at);
        // Nothing is drawn when the clip and this part do not overlap.
        if (g.reduceClipRegion (part))
            drawOnWholePixels (g, image, at, scale);
    }
}

// Returns the wave's kept picture. The picture covers the wave in physical pixels with one spare
// pixel on each side: the corner is floored and moved back by 1, and the size is rounded up plus
// 3. With x 10, scale 2 and offset 0.5, the corner is floor (20.5) - 1 = 19. at receives the
// logical place where the picture's corner goes.
const juce::Image& SourceBar::findKeptWave (PictureKeeper<WaveKey>& kept, float scale, juce::Rectangle<int> wave,
                                            juce::Colour colour, juce::Point<float>& at)
{
    const auto offset = pixelOffsetInWindow (*this, scale);
    const juce::Point<int> corner ((int) std::floor ((float) wave.getX() * scale + offset.x) - 1,
                                   (int) std::floor ((float) wave.getY() * scale + offset.y) - 1);
    const juce::Rectangle<int> pixels (corner.x, corner.y, (int) std::ceil ((float) wave.getWidth() * scale) + 3,
                                       (int) std::ceil ((float) wave.getHeight() * scale) + 3);
    at = corner.toFloat() - offset;

    // The key joins the pixel basis, the wave rectangle, the colour and the thumbnail's state. The
    // lambda draws the picture for that key.
    return kept.get ({ pictureBasisOfPixels (*this, pixels, scale, offset), wave, colour, currentWaveState() }, [&] (juce::Image& image)
    {
        makeBlankImage (image, pixels.getWidth(), pixels.getHeight());
        juce::Graphics imageG (image);
        imageG.addTransform (drawingInto (corner, scale, offset));
        imageG.setColour (colour);
        thumbnail->drawChannels (imageG, wave, 0.0, thumbnail->getTotalLength(), 1.0f);
    });
}

// Draws one bar per level slot, oldest at the left, starting from levelWritePos. Peaks are mapped
// from -60 dB to 0 dB onto 0 to 86 % of the height. A peak at -30 dB gives a bar 43 % as tall as
// the strip, and no bar is under 1 px.
void SourceBar::showLiveStrip (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto width = (float) area.getWidth();
    const auto height = (float) area.getHeight();
    // Each bar takes 60 % of its slot's width, leaving a gap between bars.
    const float barWidth = juce::jmax (1.0f, 0.6f * width / (float) levelSlots);
    const float middle = (float) area.getY() + height / 2.0f;

    for (int i = 0; i < levelSlots; ++i)
    {
        const float peak = levels[(levelWritePos + i) % levelSlots];
        const float db = peakToDb (peak);
        const float barHeight = juce::jmax (1.0f, height * 0.86f * juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f));
        const float left = (float) area.getX() + (float) i * width / (float) levelSlots;

        g.setColour (i < levelSlots - newestLevelBars ? Palette::grid : Palette::amber);
        g.fillRect (juce::Rectangle<float> (left, middle - barHeight / 2.0f, barWidth, barHeight));
    }

    // With no active input the text names that, whatever the microphone's state.
    if (! micOn || ! hasInputs)
    {
        g.setColour (Palette::notice);
        g.setFont (makeFont (12.5f, true));
        drawText (g, hasInputs ? tr ("The microphone is off: click the microphone button")
                              : tr ("No input is active: open Audio Settings and turn one on"),
                    area.reduced (12, 0), juce::Justification::centredLeft, true);
    }
}

void SourceBar::showNotice (juce::Graphics& g)
{
    // Export progress takes the place of any message while the render thread runs.
    const bool exporting = offlineRenderer.isThreadRunning();

    if (! exporting && message.isEmpty())
        return;

    const auto text = exporting
        ? tr ("Exporting... {p} %   (click Export again to cancel)",
              { { "p", juce::String (juce::roundToInt (offlineRenderer.getProgress() * 100.0f)) } })
        : message;

    // The notice box covers only the wave part, so the file name and time stay readable.
    const auto box = overviewBounds.withWidth (juce::jmax (0, overviewBounds.getWidth() - nameColumnWidth));
    g.setColour (Palette::panel.withAlpha ((juce::uint8) 0xd1));
    g.fillRoundedRectangle (box.toFloat(), 8.0f);
    g.setColour (Palette::notice);
    g.setFont (makeFont (12.0f, true));
    // A posted notice names something in full (a folder's path): it wraps onto a second line
    // rather than losing its end.
    if (! exporting && message == postedNotice)
        drawFittedText (g, text, box.reduced (10, 0), juce::Justification::centredLeft, 2);
    else
        drawText (g, text, box.reduced (10, 0), juce::Justification::centredLeft, true);
}

void SourceBar::showRecordingBadge (juce::Graphics& g)
{
    if (recorder == nullptr || ! recorder->isRecording())
        return;

    const double rate = recorder->getSampleRate();
    // Elapsed time is samples written over the recorder's rate, or 0 when the rate is not yet
    // positive.
    const double elapsed = rate > 0.0 ? (double) recorder->getSamplesWritten() / rate : 0.0;

    const auto box = recordingBadgeBounds().toFloat().reduced (1.0f);
    g.setColour (Palette::panel.withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (box, 11.0f);
    g.setColour (Palette::red);
    g.fillEllipse (box.getX() + 13.0f - 4.0f, box.getY() + 11.0f - 4.0f, 8.0f, 8.0f);
    g.setColour (Palette::text);
    g.setFont (makeFont (12.0f, true));
    drawText (g, "REC " + formatMinutesSeconds (elapsed), box.withTrimmedLeft (22.0f),
                juce::Justification::centredLeft, false);
}

juce::Rectangle<int> SourceBar::recordingBadgeBounds() const noexcept
{
    // An 86 by 24 px box 1 px inside the overview's right edge, centred vertically, so it lies
    // over the name column.
    return { overviewBounds.getRight() - 87, overviewBounds.getCentreY() - 12, 86, 24 };
}

juce::String SourceBar::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

// Shows the full device status only when the pointer is over it and the text is wider than its box
// at the size it is actually drawn, meaning paint had to cut it short.
juce::String SourceBar::tooltipAt (juce::Point<int> position) const
{
    if (filePlayer == nullptr || ! statusBounds.contains (position))
        return {};

    // Measured as paint draws it: at the window's pixel density a small window draws the
    // status larger than the design font.
    float pixelScale = juce::Component::getApproximateScaleFactorForComponent (this);
    if (auto* peer = getPeer())
        pixelScale *= (float) peer->getPlatformScaleFactor();
    const auto font = legibleFont (getFont (10.0f, 400, 0.0f), pixelScale);
    return measureTextWidth (font, deviceStatus) > (float) statusBounds.getWidth() ? deviceStatus : juce::String();
}

void SourceBar::pollDevice()
{
    // The opening state is stored every poll, so tick can notice when it flips.
    statusShowsOpening = standalone::isDeviceOpening();
    const auto text = standalone::deviceStatusText();
    const bool inputs = standalone::hasActiveInputs();

    // The whole bar is repainted only when the status text or the input state has changed.
    if (text != deviceStatus || inputs != hasInputs)
    {
        deviceStatus = text;
        hasInputs = inputs;
        repaint();
    }
}

void SourceBar::tick()
{
    // The peak of the newest samples of the dry input becomes one slot of the level ring. This
    // runs even without a file player.
    scopeHistory.readLatest (scratch, levelWindowSamples);
    float peak = 0.0f;

    for (auto sample : scratch)
        peak = juce::jmax (peak, std::abs (sample));

    levels[levelWritePos] = peak;
    levelWritePos = (levelWritePos + 1) % levelSlots;
    // quietTicks counts quiet ticks in a row and goes back to 0 on any louder peak.
    quietTicks = peak > quietPeak ? 0 : juce::jmin (quietTicks + 1, maxQuietTicks);

    if (filePlayer == nullptr)
        return;

    const bool playing = filePlayer->isPlaying();

    // The glyph is swapped only when the playing state changes.
    if (playing != lastPlaying)
    {
        lastPlaying = playing;
        playButton.setGlyph (playing ? IconButton::pause : IconButton::play);
    }

    if (recorder != nullptr && recorder->isRecording())
    {
        ++blinkCount;
        // blinkCount % 30 below 20 keeps the button lit for 20 ticks and dark for 10.
        recordButton.setActive (blinkCount % blinkPeriodTicks < blinkOnTicks);
    }
    else
    {
        recordButton.setActive (false);
    }

    // The notice leaves with a repaint of its own: on quiet live input the overview may be
    // at rest now, and nothing else would paint it away.
    if (messageTicks > 0 && --messageTicks == 0)
    {
        message.clear();
        repaint (overviewBounds);
    }

    // The device the shell opened after the window showed is shown at once, not at the next poll.
    if (--statusCountdown < 1 || statusShowsOpening != standalone::isDeviceOpening())
    {
        // The status is polled every statusPollTicks ticks, or at once when the device's opening
        // state flips.
        statusCountdown = statusPollTicks;
        pollDevice();

        // Once the device is no longer opening, a pending recordWhenDeviceRuns request is handed
        // to toggleRecording.
        if (recordWhenDeviceRuns && ! statusShowsOpening)
            toggleRecording();
    }

    // The shell owns the microphone state. A change from the button or from elsewhere is mirrored
    // into the button, the settings and the bar.
    const bool microphone = standalone::isMicrophoneOn();

    if (microphone != micOn)
    {
        micOn = microphone;
        micButton.setActive (micOn);
        settings->setMicrophoneOn (micOn);
        repaint();
    }

    // A resting overview, such as a silent live strip, costs no repaints.
    if (! overviewIsAtRest())
        repaintWhatMoved();
}

void SourceBar::repaintWhatMoved()
{
    // While a file plays only the playhead, the wave it passed over and, once a second, the
    // time move, and the REC badge's time while recording. A notice or an export's progress
    // over the wave, the live strip, a waveform still filling in, a recording that starts or
    // ends (however it ends) or a new size repaint the whole overview.
    ShownOverview now;
    // Snapshot of what the overview shows now, compared with shown from the last tick.
    now.bounds = overviewBounds;
    now.wave = currentWaveState();
    now.hasFile = filePlayer->hasFile();
    // Only the file overview with no notice and no export over it can be repainted in pieces;
    // anything else repaints the whole overview.
    now.narrow = processor.getInputSource() != liveInput && ! offlineRenderer.isThreadRunning() && message.isEmpty();
    now.recording = recorder != nullptr && recorder->isRecording();
    now.message = message;

    double position = 0.0, length = 0.0;
    if (now.hasFile)
    {
        position = filePlayer->getPositionInSeconds();
        length = filePlayer->getLengthInSeconds();
    }
    const auto wholeSeconds = [] (double seconds) { return std::isfinite (seconds) && seconds > 0.0 ? (juce::int64) seconds : (juce::int64) 0; };
    now.position = position;
    now.playheadX = playheadX (position, length);
    // The paint that follows the tick reads the position a moment later, when the playhead
    // has gone on, by as much again at most as since the last tick.
    now.playheadReach = now.playheadX + (shown.narrow ? juce::jmax (0.0f, now.playheadX - shown.playheadX) : 0.0f);
    now.positionSeconds = wholeSeconds (position);
    now.lengthSeconds = wholeSeconds (length);
    // Checks whether the time may show the next second by paint time. From 9.6 s last tick to 9.8
    // s now, 9.8 + 0.2 = 10.0 gives second 10, not 9, so the time is repainted early.
    now.timeMayRunAhead = wholeSeconds (position + juce::jmax (0.0, position - shown.position)) != now.positionSeconds;

    // Any change apart from the playhead and the time repaints the whole overview.
    if (! (now.narrow && shown.narrow && now.bounds == shown.bounds && now.wave == shown.wave
           && now.hasFile == shown.hasFile && now.lengthSeconds == shown.lengthSeconds && now.recording == shown.recording))
    {
        repaint (overviewBounds);
    }
    else if (now.hasFile)
    {
        // The old reach is checked too, because the last paint may have drawn the playhead further
        // on than shown.playheadX.
        if (now.playheadX != shown.playheadX || shown.playheadReach != shown.playheadX)
        {
            // From wherever the last paint may have put the playhead to wherever the next may
            // put it: the wave between changed colour.
            const float left = juce::jmin (now.playheadX, shown.playheadX) - 2.0f;
            // Adds the playhead's 1.5 px width, plus 2 px of margin on each side for anti-aliased
            // edges.
            const float right = juce::jmax (now.playheadReach, shown.playheadReach) + 1.5f + 2.0f;
            repaint (juce::Rectangle<float> (left, (float) overviewBounds.getY(), right - left, (float) overviewBounds.getHeight())
                         .getSmallestIntegerContainer().getIntersection (overviewBounds));
        }

        // The time too, when it shows another second now or may by the time the window paints,
        // and once more after such a paint may have shown the next second early.
        if (now.positionSeconds != shown.positionSeconds || now.timeMayRunAhead || shown.timeMayRunAhead)
            repaint (timeBounds().expanded (1).getIntersection (overviewBounds));
    }

    // The badge's time is repainted every tick while recording. In all other cases the whole
    // overview is repainted anyway.
    if (now.narrow && now.recording)
        repaint (recordingBadgeBounds());

    // Kept for the next tick's comparison.
    shown = now;
}

bool SourceBar::overviewIsAtRest() const
{
    // Only the live strip can rest: input quiet for more than quietTicksBeforeRest ticks, no
    // export, no recording, and a message already shown as it is.
    return quietTicks > quietTicksBeforeRest && processor.getInputSource() == liveInput
           && ! offlineRenderer.isThreadRunning() && message == shown.message
           && (recorder == nullptr || ! recorder->isRecording());
}

bool SourceBar::isAtRest() const
{
    // The whole bar is at rest only if, on top of that, no notice is counting down, no device is
    // opening and no file is playing.
    return overviewIsAtRest() && messageTicks == 0 && ! standalone::isDeviceOpening()
           && (filePlayer == nullptr || ! filePlayer->isPlaying());
}
} // namespace temolan
