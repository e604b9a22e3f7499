#pragma once

#include "support/TestOutput.h"

#include "processor/TemolanAudioProcessor.h"
#include "support/TempFolder.h"
#include "ui/editor/TemolanAudioProcessorEditor.h"
#include "ui/toolkit/UiSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace temolan
{
/** The editor's private parts that tests read or drive where a person has no way in (its tick,
    its panels' state, injected desktop answers). What a person does (the settings menu and its
    items, dragging a file over, showing the preset column) goes through the editor's public
    calls, so a test does it as the window's own buttons do. */
struct EditorTestAccess
{
    using Editor = TemolanAudioProcessorEditor;

    static void tick (Editor& e) { e.timerCallback(); }
    static UiSettings& settings (Editor& e) { return *e.settings; }
    static Canvas& canvas (Editor& e) { return e.canvas; }
    static ModuleCard& card (Editor& e, int index) { return *e.cards[index]; }
    static ModuleRack& rack (Editor& e) { return *e.moduleRack; }
    static HeaderBar& headerBar (Editor& e) { return *e.headerBar; }
    static PresetBrowser& presetBrowser (Editor& e) { return *e.presetBrowser; }
    static SpectrumPanel& spectrumPanel (Editor& e) { return *e.spectrumPanel; }
    static RibbonPanel& ribbonPanel (Editor& e) { return *e.ribbonPanel; }
    static ReductionPanel& reductionPanel (Editor& e) { return *e.reductionPanel; }
    static DetectorPanel& detectorPanel (Editor& e) { return *e.detectorPanel; }
    static SourceBar& sourceBar (Editor& e) { return *e.sourceBar; }
    static LevelMeter& meter (Editor& e, int side) { return side == 0 ? *e.inputMeter : *e.outputMeter; }
    static HelpOverlay& helpOverlay (Editor& e) { return *e.helpOverlay; }
    static AboutOverlay& aboutOverlay (Editor& e) { return *e.aboutOverlay; }
    static UpdateOverlay& updateOverlay (Editor& e) { return *e.updateOverlay; }
    static SpectrumAnalyser& analyser (Editor& e) { return e.analyser; }
    static LevelHistory& levelHistory (Editor& e) { return e.levelHistory; }
    static ScopeHistory& scopeHistory (Editor& e) { return e.scopeHistory; }
    static bool bypassShown (Editor& e) { return e.bypassShown; }
    static int scaleRecheckCountdown (Editor& e) { return e.scaleRecheckCountdown; }
    static TooltipKeeper& tooltips (Editor& e) { return e.tooltips; }
    static std::vector<Animated*>& displays (Editor& e) { return e.displays; }
    static std::vector<Animated*>& bars (Editor& e) { return e.bars; }
    static void endFocusFrames (Editor& e, const juce::MouseEvent& press) { e.mouseEndsFocusFrames.mouseDown (press); }
    static void setKeyQuery (Editor& e, std::function<std::optional<bool> (juce::juce_wchar)> query) { e.keyForCharacterDown = std::move (query); }
    static bool recordKeyHeld (Editor& e) { return e.recordKeyHeld; }
    static WindowStateWatch& windowState (Editor& e) { return e.windowState; }
    static DialogKeeper& dialogKeeper (Editor& e) { return e.dialogKeeper; }
    static bool fileDragOver (Editor& e) { return e.fileDragOver; }
    static int timerInterval (Editor& e) { return e.getTimerInterval(); }
    static bool offScreen (Editor& e) { return e.offScreen; }
    static juce::MouseListener& mouseWakesTicks (Editor& e) { return e.mouseWakesTicks; }
};

namespace test
{
/** A clock for the panels' ballistics that moves only when told to: 33 ms a tick of the
    rig, starting at 1000 ms. */
class ManualTickClock
{
public:
    ManualTickClock();
    ~ManualTickClock();

    void advance (double milliseconds) noexcept { nowMs += milliseconds; }
    double now() const noexcept { return nowMs; }

private:
    double nowMs = 1000.0;

    JUCE_DECLARE_NON_COPYABLE (ManualTickClock)
};

/** How an editor under test starts. */
struct EditorOptions
{
    bool standalone = false;      // the processor gets its file player and recorder
    bool presetPanel = true;      // the "presetPanel" setting
    juce::String language = "en"; // the "language" setting
    double sampleRate = 48000.0;
};

/** An editor on a prepared processor, with its settings in a temporary home and the
    automatic update check off. Ticks are driven by hand; nothing runs the timer. */
class EditorRig
{
public:
    explicit EditorRig (EditorOptions options = {});
    ~EditorRig();

    /** Runs seconds of a synthetic voice (vowels with a sibilant burst every 300 ms)
        through the processor in blocks of 512, as the audio thread would. */
    void feedVoice (double seconds);

    /** Runs seconds of the given mono samples, one call a sample, through the processor on
        both channels in blocks of 512. */
    void feed (double seconds, const std::function<float()>& nextSample);

    /** Calls the editor's timer callback count times, moving the clock 33 ms before each. */
    void tick (int count = 1);

    void setParameter (const juce::String& id, float realValue);

    /** The editor drawn offscreen at its current size. */
    juce::Image snapshot();

    /** The editor resized to the whole canvas (1440 x 900, one pixel a unit) and drawn. */
    juce::Image canvasSnapshot();

    TempFolder home;
    ManualTickClock clock;
    juce::SharedResourcePointer<UiSettings> settings;
    std::unique_ptr<TemolanAudioProcessor> processor;
    std::unique_ptr<TemolanAudioProcessorEditor> editor;

private:
    double phase = 0.0;
    juce::int64 samplesFed = 0;
    juce::Random noise { 99 };
};

/** An editor on the desktop (an X window, with Xlib's errors ignored) at the canvas size, so
    that it and its overlays can take the keyboard focus. */
struct ShownEditor
{
    ShownEditor();

    /** A key as the window's peer hands it on; whether something used it. */
    bool key (const juce::KeyPress& key);

    EditorRig rig;
};

/** The pixel under a canvas point of an image of the whole editor. */
juce::Colour probeCanvas (const juce::Image& image, float canvasX, float canvasY);

/** True when some pixel of the canvas rectangle differs from the reference colour by more
    than tolerance in any channel. */
bool hasInkIn (const juce::Image& image, juce::Rectangle<int> canvasArea, juce::Colour reference, int tolerance);


/** Saves the image as name.png in the test output folder and returns the file. */
juce::File saveTestPicture (const juce::Image& image, const juce::String& name);
} // namespace test
} // namespace temolan
