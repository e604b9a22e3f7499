#pragma once

#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"
#include "ui/editor/Animated.h"
#include "ui/editor/ScopeHistory.h"
#include "ui/toolkit/IconButton.h"
#include "ui/toolkit/PictureKeeper.h"
#include "ui/toolkit/UiSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>
#include <tuple>

namespace temolan
{
/** The standalone program's strip for the input: live input or an audio file, the file
    transport, the microphone, recording and export, the device status and, in the middle,
    the file's waveform or a strip of live input levels with notices over it.

    The editor builds it in every deliverable; without a file player (the plug-ins) it adds
    no children, ignores the mouse, paints nothing and stays hidden. Message thread only. */
class SourceBar : public juce::Component,
                  public juce::TooltipClient,
                  public Animated
{
public:
    using InputSource = TemolanAudioProcessor::InputSource;
    static constexpr InputSource liveInput = TemolanAudioProcessor::liveInput;
    static constexpr InputSource audioFile = TemolanAudioProcessor::audioFile;

    static constexpr int levelSlots = 240;
    static constexpr int levelWindowSamples = 1470;
    static constexpr int nameColumnWidth = 92;
    static constexpr int quietTicksBeforeRest = 241;
    static constexpr int statusPollTicks = 15;
    static constexpr int savedNoticeTicks = 150;
    static constexpr int microphoneHintTicks = 300;
    static constexpr int postedNoticeTicks = 300;

    SourceBar (TemolanAudioProcessor& processor, const ScopeHistory& scopeHistory, OfflineRenderer& offlineRenderer);
    ~SourceBar() override;

    void setInputSource (int source);
    bool openFile (const juce::File& file);
    bool canOpen (const juce::File& file) const;
    void togglePlayback();
    void toggleRecording();
    void exportFile();
    void seekTo (int x);
    void showMessage (const juce::String& title, const juce::String& text);
    /** A line over the overview for a while (about ten seconds), as the bar's own notices. */
    void postNotice (const juce::String& text);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void tick() override;

    /** The whole device status over its column when the column cuts it, else nothing. */
    juce::String getTooltip() override;
    juce::String tooltipAt (juce::Point<int> position) const;

    /** Whether this tick may leave the overview alone: the live strip has scrolled to
        silence and nothing else moves over it. */
    bool overviewIsAtRest() const;
    /** Nothing on the bar moves: the overview rests, no file plays, no notice counts down, no
        device is opening. */
    bool isAtRest() const;

    /** What a file dialog asks for; the answer is the chosen file (none when cancelled). */
    struct FileRequest
    {
        juce::String title;
        juce::File initialFile;
        juce::String filter;
        bool save = false;
    };
    using FileAnswer = std::function<void (const juce::File&)>;
    using BoxAnswer = std::function<void (int button)>;

    /** How dialogs are shown: JUCE's file chooser (kept in fileChooser) and alert window by
        default. A test replaces them to answer for a user. */
    std::function<void (const FileRequest&, FileAnswer)> chooseFile;
    std::function<void (const juce::MessageBoxOptions&, BoxAnswer)> showBox;

    juce::Rectangle<int> getOverviewBounds() const noexcept { return overviewBounds; }

private:
    friend struct SourceBarTestAccess;

    TemolanAudioProcessor& processor;
    const ScopeHistory& scopeHistory;
    OfflineRenderer& offlineRenderer;
    FilePlayer* const filePlayer;
    Recorder* const recorder;
    juce::SharedResourcePointer<UiSettings> settings;

    juce::TextButton liveButton, fileButton;
    IconButton openButton, playButton, stopButton, loopButton, micButton, recordButton, exportButton;
    juce::TextButton audioSettingsButton;

    void showOverviewOf (const juce::File& file);

    std::unique_ptr<juce::AudioThumbnailCache> thumbnailCache;
    std::unique_ptr<juce::AudioThumbnail> thumbnail;
    std::unique_ptr<juce::FileChooser> fileChooser;

    juce::Rectangle<int> overviewBounds, statusBounds;
    juce::String message;
    juce::String postedNotice;
    juce::String deviceStatus;
    float levels[levelSlots] {};
    int levelWritePos = 0;
    int messageTicks = 0;
    int blinkCount = 0;
    int statusCountdown = 0;
    // The strip starts as silence, so it starts at rest: nothing scrolls until a sound comes.
    int quietTicks = quietTicksBeforeRest + 1;
    bool lastPlaying = false;
    bool micOn = true;
    bool hasInputs = true;
    bool statusShowsOpening = false;   // the last poll found the device still opening
    bool recordWhenDeviceRuns = false; // record was pressed while the device was opening

    void openFileChooser();
    void showFileOverview (juce::Graphics& g);
    void drawWave (juce::Graphics& g, juce::Rectangle<int> wave, int split);
    float playheadX (double position, double length) const noexcept;
    /** The overview's right-hand column: the file's name over the time. */
    juce::Rectangle<int> nameColumnBounds() const noexcept;
    juce::Rectangle<int> timeBounds() const noexcept;
    /** The "REC" badge's box, one pixel around. */
    juce::Rectangle<int> recordingBadgeBounds() const noexcept;
    void repaintWhatMoved();
    void showLiveStrip (juce::Graphics& g, juce::Rectangle<int> area);
    void showNotice (juce::Graphics& g);
    void showRecordingBadge (juce::Graphics& g);
    void pollDevice();
    void setSegments (int source);

    // Export steps after the dialog: the final name, the questions, the start.
    void exportChosenFile (const juce::File& chosen, const juce::File& source);
    void startExport (const juce::File& target, const juce::File& source);
    void exportFinished (bool ok, const juce::String& result);

    /** One file dialog at a time: a held key or a second click while one is open asks
        nothing more. */
    void askForFile (const FileRequest& request, FileAnswer answer);
    bool choosing = false;

    float scratch[levelWindowSamples] {};

    /** How far the thumbnail has got: while a file loads its waveform fills in. */
    struct WaveState
    {
        int source = 0;              // thumbnailSource when the waveform was drawn
        juce::int64 samplesFinished = -1;
        double length = -1.0;
        int channels = -1;

        bool operator== (const WaveState& other) const noexcept
        {
            return source == other.source && samplesFinished == other.samplesFinished
                   && length == other.length && channels == other.channels;
        }
        bool operator!= (const WaveState& other) const noexcept { return ! operator== (other); }
    };
    WaveState currentWaveState() const;
    int thumbnailSource = 0;         // counts the sources the thumbnail was given

    // The waveform in each colour (left of the playhead in the accent, right of it dimmed),
    // drawn once for a pixel scale, the bar's offset inside a pixel, the wave's area and the
    // thumbnail's progress, and copied on whole pixels: only the playhead moves while a file
    // plays, and drawing the thumbnail walks all its points.
    struct WaveKey
    {
        PictureBasis basis;
        juce::Rectangle<int> wave;
        juce::Colour colour;
        WaveState state;
        auto tie() const { return std::tie (basis, wave, colour, state); }
    };
    PictureKeeper<WaveKey> keptPlayed, keptAhead;
    /** The wave's picture in a colour, and where it goes in device pixels from the bar's origin. */
    const juce::Image& findKeptWave (PictureKeeper<WaveKey>& kept, float scale, juce::Rectangle<int> wave, juce::Colour colour,
                                     juce::Point<float>& at);

    // What the last tick saw of the file overview, so the next one repaints only what moved.
    struct ShownOverview
    {
        bool narrow = false;         // false: the next tick repaints the whole overview
        juce::Rectangle<int> bounds;
        WaveState wave;
        bool hasFile = false;
        bool recording = false;
        double position = 0.0;
        float playheadX = 0.0f, playheadReach = 0.0f;
        bool timeMayRunAhead = false;
        juce::int64 positionSeconds = 0, lengthSeconds = 0;
        // A notice standing over a strip at rest changes nothing on screen from tick to tick.
        juce::String message;
    };
    ShownOverview shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceBar)
};

/** A time as m:ss: whole seconds truncated towards zero, never below 0 (75.9 s is 1:15). */
juce::String formatMinutesSeconds (double seconds);

/** The recording format of a "recordFormat" setting: 0 WAV, 1 FLAC, 2 Ogg Vorbis, any other
    value clamped to that range. */
int recordFormatFromSetting (int setting);

/** Where an export of the source is offered to go: "<stem> (TEMOLAN).wav" beside it. */
juce::File defaultExportTarget (const juce::File& source);

/** The WAV file that an export to the chosen file writes: the chosen file when its
    extension is ".wav" in any case, else the chosen file with its extension replaced by
    ".wav" (an extension that differs only in case names another file here). */
juce::File exportTargetFor (const juce::File& chosen);

/** The part of the overview's seekable width that column x stands for, 0..1; the right
    nameColumnWidth pixels hold the name and time, so they seek to the end. Negative when
    the overview is too narrow to seek in. */
double overviewSeekFraction (juce::Rectangle<int> overview, int x);
} // namespace temolan
