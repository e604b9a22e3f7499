#pragma once

#include "engine/ParameterTable.h"
#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"
#include "platform/DesktopCalls.h"
#include "ui/editor/AboutOverlay.h"
#include "ui/editor/Animated.h"
#include "ui/editor/Canvas.h"
#include "ui/editor/DetectorPanel.h"
#include "ui/editor/DialogKeeper.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/HelpOverlay.h"
#include "ui/editor/LevelHistory.h"
#include "ui/editor/LevelMeter.h"
#include "ui/editor/ModuleCard.h"
#include "ui/editor/ModuleRack.h"
#include "ui/editor/PresetBrowser.h"
#include "ui/editor/ReductionPanel.h"
#include "ui/editor/RibbonPanel.h"
#include "ui/editor/ScopeHistory.h"
#include "ui/editor/SourceBar.h"
#include "ui/editor/SpectrumAnalyser.h"
#include "ui/editor/SpectrumPanel.h"
#include "ui/editor/TooltipKeeper.h"
#include "ui/editor/UpdateOverlay.h"
#include "ui/editor/WindowStateWatch.h"
#include "ui/toolkit/CanvasBackground.h"
#include "ui/toolkit/CustomLookAndFeel.h"
#include "ui/toolkit/LoopTimer.h"
#include "ui/toolkit/PictureKeeper.h"
#include "ui/toolkit/RotaryControl.h"
#include "ui/toolkit/SectionHost.h"
#include "ui/toolkit/UiSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace temolan
{
/** The window of the effect: a 1440 x 900 design canvas scaled to the window, the analysis
    objects that drain the processor's FIFOs, every panel, bar, card, control and overlay,
    and the one 33 ms timer that drives them. Message thread only. */
class TemolanAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::FileDragAndDropTarget,
                                    private LoopTimer
{
public:
    explicit TemolanAudioProcessorEditor (TemolanAudioProcessor& processorToEdit);
    ~TemolanAudioProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void togglePresetPanel();
    void setInterfaceScale (float scale);
    float backgroundRenderScale() const;

    /** Whether a window of the editor at this scale, with what its window adds around it
        (frame), fits a display's user area. */
    static bool scaleFits (float scale, juce::Rectangle<int> userArea, juce::Point<int> frame);

    /** The scale itself when it fits; otherwise the largest that fits, but never below the
        smallest window size. */
    static float fittedScale (float scale, juce::Rectangle<int> userArea, juce::Point<int> frame);

    /** The scale of the largest window that fits a display's user area, within the window's
        size limits. */
    static float largestFittingScale (juce::Rectangle<int> userArea, juce::Point<int> frame);

    /** The pixel density of the background for an editor width and the main display's
        scale factor (none when the display list has no main display), within 0.7 .. 3. */
    static float backgroundRenderScaleFor (int editorWidth, std::optional<double> mainDisplayScale);

    juce::Component* findControl (const juce::String& parameterID) const;

    // What a person does with the window, as calls: tests drive the editor through these, as
    // its own buttons and menus do.

    /** The settings menu, as the settings button shows it. */
    juce::PopupMenu buildSettingsMenu() const;
    /** Shows the settings menu at anchor (the settings button), or at the pointer. */
    void showSettingsMenu (juce::Component* anchor);
    /** Does what choosing the settings menu's item itemId does (0: the menu was dismissed). */
    void chooseSettingsItem (int itemId);
    /** Whether the preset column shows. */
    bool isPresetPanelVisible() const noexcept { return presetPanelVisible; }

    struct StatusLine
    {
        juce::String text;
        juce::Colour colour;
    };

    /** The captioned sections of the canvas, in the order of canvas.sections; the status line
        belongs to the Sibilance section. */
    enum CanvasSection { sibilanceSection, reductionSection, detectorSection, outputSection, numCanvasSections };

    /** The status of the Sibilance section's caption: the first that applies of an
        unsupported rate, bypass, listening to the band, listening to what goes. */
    static StatusLine statusFor (bool engineEnabled, bool bypassOn, double listenValue);

    /** Item ids of the settings menu. */
    enum SettingsMenuItem
    {
        showTooltipsItem = 1,
        openPresetFolderItem = 2,
        aboutItem = 3,
        resetLayoutItem = 4,
        openRecordingsFolderItem = 5,
        checkForUpdatesItem = 9,
        autoCheckItem = 10,
        firstScaleItem = 100,
        /** The largest size that fits the screen, offered beside the fixed ones. */
        fitScreenItem = 110,
        firstRecordFormatItem = 300,
        firstLanguageItem = 400
    };

    /** The scales of the "Interface Size" items, in item order. */
    static constexpr std::array<float, 5> interfaceScales { 0.75f, 0.9f, 1.0f, 1.25f, 1.5f };

    static constexpr int timerIntervalMs = 33;
    /** The tick while nothing has moved for restTicks ticks: no sound in or out, no parameter,
        notice, file, recording or export moving, nothing waiting. It still notices sound
        or a parameter moved by the host at its next tick, and is short enough that the
        analysis FIFOs do not overflow up to 96 kHz. The pointer, a key or a file dragged in
        bring the 33 ms tick back at once. */
    static constexpr int restingTimerIntervalMs = 150;
    /** Quiet ticks before the tick rests, counted once the source bar's level strip has
        scrolled to silence (eight seconds after the sound): by then the meters, the
        reduction readout and the spectrum have fallen to rest too. */
    static constexpr int restTicks = 60;

    /** Back to the 33 ms tick at once (the person is using the window). */
    void wakeTicks();
    static constexpr int tooltipDelayMs = 650;
    static constexpr int minWidth = 1008, minHeight = 630, maxWidth = 2880, maxHeight = 1800;
    static constexpr float defaultScale = 0.9f;

private:
    friend struct EditorTestAccess;

    /** Hands the top-level window's keys to the editor. */
    class WindowKeys : public juce::KeyListener
    {
    public:
        explicit WindowKeys (TemolanAudioProcessorEditor& e) : editor (e) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return editor.keyPressed (key); }
        bool keyStateChanged (bool isKeyDown, juce::Component*) override { return editor.keyStateChanged (isKeyDown); }

    private:
        TemolanAudioProcessorEditor& editor;
    };

    /** A press anywhere ends the keyboard focus frames that Tab turned on. */
    class MouseEndsFocusFrames : public juce::MouseListener
    {
    public:
        explicit MouseEndsFocusFrames (TemolanAudioProcessorEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent&) override;

    private:
        TemolanAudioProcessorEditor& editor;
    };

    /** Any pointer activity over the editor brings the 33 ms tick back. */
    class MouseWakesTicks : public juce::MouseListener
    {
    public:
        explicit MouseWakesTicks (TemolanAudioProcessorEditor& e) : editor (e) {}
        void mouseEnter (const juce::MouseEvent&) override { editor.wakeTicks(); }
        void mouseMove (const juce::MouseEvent&) override { editor.wakeTicks(); }
        void mouseDown (const juce::MouseEvent&) override { editor.wakeTicks(); }
        void mouseDrag (const juce::MouseEvent&) override { editor.wakeTicks(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { editor.wakeTicks(); }

    private:
        TemolanAudioProcessorEditor& editor;
    };

    /** The product's look as JUCE's default look while any editor lives: JUCE's typeface
        cache asks the default look for the interface fonts. */
    struct DefaultLook
    {
        DefaultLook();
        ~DefaultLook();
        CustomLookAndFeel look;
    };

    void timerCallback() override;
    void comeBackOnScreen();
    void discardWaitingAnalysis();
    void restCarets (bool rest);
    /** One tick's refresh; false when the visibility gate stopped it. */
    bool refresh();
    /** Renders the background again when the window's pixel scale moved away from it (or
        only redraws the panels' layers for a scale within the tolerance). */
    void followWindowScale();
    void showPendingUpdateOffer();
    /** Whether nothing moved since the last tick (sound, parameters, the source bar, what
        waits for a tick). */
    bool nothingMoves();
    /** The resting tick after restTicks quiet ticks, the 33 ms tick as soon as anything moves. */
    void updateTickRate();

    void buildInterface();
    void rebuildInterface();
    void configureUpdateOverlay();
    void layoutInterface();
    void fitRibbonCaption();
    void updateStatusLine (bool bypassOn);
    void updateCardSummaries();

    struct ScreenRoom
    {
        juce::Rectangle<int> userArea;
        juce::Point<int> frame;
    };
    /** The user area of the display the window is on and what the window adds around the
        editor; nothing while the editor has no window. */
    std::optional<ScreenRoom> screenRoom() const;
    /** Shrinks a window that outgrew its display (restored, resized, moved). */
    void fitToDisplay();

    /** Makes the controls of the parameters shown on one card (or on the canvas: -1). */
    void addParameterControls (int card);
    void addControl (const juce::String& parameterID, std::unique_ptr<juce::Component> control);
    void placeControl (ParameterIndex parameter, juce::Rectangle<int> bounds);

    void layoutDeEssCard (juce::Rectangle<int> bounds);
    void layoutAdvancedCard (juce::Rectangle<int> bounds);
    void paintModuleCard (juce::Graphics& g, ModuleCard& card, bool dragging);

    void openFolder (const juce::File& folder);
    void sayWhereFolderIs (const juce::File& folder);
    bool acceptsDroppedFile (const juce::String& path) const;

    bool isStandalone() const noexcept { return audioProcessor.getFilePlayer() != nullptr; }
    double rawValue (ParameterIndex parameter) const;

    TemolanAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& parameters;
    // One store shared with every other holder: a private one would be a second writer of
    // the same settings file.
    juce::SharedResourcePointer<UiSettings> settings;
    CustomLookAndFeel lookAndFeel;
    juce::SharedResourcePointer<DefaultLook> defaultLook;
    TooltipKeeper tooltips { *this, tooltipDelayMs };
    OfflineRenderer offlineRenderer;
    Canvas canvas;
    juce::Component* controlParent = &canvas;
    ScopeHistory scopeHistory;
    SpectrumAnalyser analyser;
    LevelHistory levelHistory;
    std::unique_ptr<HeaderBar> headerBar;
    std::unique_ptr<PresetBrowser> presetBrowser;
    std::unique_ptr<SpectrumPanel> spectrumPanel;
    std::unique_ptr<RibbonPanel> ribbonPanel;
    std::unique_ptr<ReductionPanel> reductionPanel;
    std::unique_ptr<DetectorPanel> detectorPanel;
    std::unique_ptr<SourceBar> sourceBar;
    std::unique_ptr<LevelMeter> inputMeter;
    std::unique_ptr<LevelMeter> outputMeter;
    bool recordKeyHeld = false;
    // The press that set recordKeyHeld typed a letter other than the Latin R, so the layout's
    // R key cannot be asked for.
    bool recordKeyTypedOtherLetter = false;
    // Swapped by tests; the desktop's answer otherwise.
    std::function<std::optional<bool> (juce::juce_wchar)> keyForCharacterDown = bmc::platform::isKeyForCharacterDown;
    WindowKeys windowKeys { *this };
    juce::Component::SafePointer<juce::Component> keyTarget;
    MouseEndsFocusFrames mouseEndsFocusFrames { *this };
    std::unique_ptr<HelpOverlay> helpOverlay;
    std::unique_ptr<AboutOverlay> aboutOverlay;
    std::unique_ptr<UpdateOverlay> updateOverlay;
    std::unique_ptr<ModuleRack> moduleRack;
    std::unique_ptr<ModuleCard> cards[2];
    // The values the cards' summaries show; NaN until a summary is written to a new card.
    double cardSummaryValues[2] {};

    // Each card's glass and frame in pixels of the screen: the glass resamples the blurred
    // background under it, which a repaint then copies instead of doing again.
    struct CardKey
    {
        juce::Rectangle<int> bounds;
        juce::Point<float> origin;     // the card's place on the canvas, which the glass shows
        float scale = 0.0f;
        bool dragging = false;
        juce::Image blurred;           // the backdrop the glass shows, by identity
        int palette = -1;
        auto tie() const { return std::tie (bounds, origin, scale, dragging, blurred, palette); }
    };
    PictureKeeper<CardKey> cardPictures[2];
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::map<juce::String, juce::Component*> controlsById;
    std::vector<Animated*> displays;
    std::vector<Animated*> bars;
    bool presetPanelVisible = true;
    bool fileDragOver = false;
    bool bypassShown = false;
    int lastPaletteVersion = 0;
    int lastLanguageChangeCount = 0;
    int scaleRecheckCountdown = 0;
    // No tick has run yet: a size given now is the one the window opens at.
    bool beforeFirstTick = true;
    bool openingSizeRenderPosted = false;
    bool displayFitPending = true;
    WindowStateWatch windowState { *this };
    // While nothing of the window is on screen (minimised, hidden, or inside a host's window
    // that is hidden) the tick stops: nothing shown is worth a wake-up. Anything that may bring
    // the window back (WindowStateWatch, the pointer, a key) starts it again at once.
    bool offScreen = false;
    std::vector<juce::Component::SafePointer<juce::TextEditor>> restingCarets;
    DialogKeeper dialogKeeper { *this };
    MouseWakesTicks mouseWakesTicks { *this };
    int quietTicks = 0;
    std::array<double, numParameters> lastRawValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemolanAudioProcessorEditor)
};
} // namespace temolan
