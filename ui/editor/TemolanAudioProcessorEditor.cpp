/*
 * Builds the editor as a fixed-size canvas holding the header, preset browser, display panels,
 * meters, two module cards of parameter controls and three overlays, with the window held to the
 * canvas's aspect ratio. buildInterface creates every part and makes controls from the
 * controlLooks table, and layoutInterface places them. rebuildInterface tears everything down,
 * refreshes the look's colours and repeats both steps. The controls vector owns the controls, and
 * controlsById maps parameter ids to plain pointers into it, so the two are always cleared and
 * filled together.
 */
#include "ui/editor/TemolanAudioProcessorEditor.h"

#include "engine/ParameterTable.h"
#include "processor/ParameterLayout.h"
#include "ui/editor/KnobValueTexts.h"
#include "ui/toolkit/ChoiceControl.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/SegmentedControl.h"
#include "ui/toolkit/Translation.h"
#include "update/InstallKind.h"
#include "update/InstallerSigner.h"
#include "update/UpdateSettings.h"

#include <algorithm>
#include <limits>

namespace temolan
{
namespace
{

juce::String today()
{
    // The date as an ISO string, the form in which the last update check is stored and compared.
    return bmc::update::isoDate (juce::Time::getCurrentTime());
}

// How the editor shows the parameters it has controls for, in the order it makes them. The id,
// the caption, the kind and the choices come from parameterTable; a real parameter is a knob,
// a choice a row of segments or, where the row would not fit, a menu.
constexpr int onCanvas = -1;

struct ControlLook
{
    ParameterIndex parameter;
    int card;                        // 0 De-ess, 1 Advanced, or onCanvas
    int diameter;                    // of a knob
    const juce::Colour* accent;      // of a choice: the palette changes with the skin
    bool menu;                       // a choice shown as a menu
    const char* tooltip;             // untranslated: the key of the translation tables
    // Turns a knob's value into its shown text; null for choices, which show their own segments or
    // menu.
    juce::String (*valueText) (double);
    bool typedAsShown;               // the knob's text box reads and writes the value text
};

juce::String formatFrequencyValue (double hz)
{
    return formatFrequency ((float) hz);
}

// Controls are made in this order within each card, so the order here is their order as children
// of each card's content.
const ControlLook controlLooks[] = {
    { pThreshold, 0, 76, nullptr, false,
      "How loud a sibilant must be, against the whole voice, before it is turned down. Lower catches more.",
      formatDecibels, false },
    { pFrequency, 0, 76, nullptr, false,
      "Where the sibilance band starts. Around 4 to 5 kHz for most voices, higher for bright female voices.",
      formatFrequencyValue, true },
    { pRange, 0, 76, nullptr, false, "The most a sibilant is turned down, in dB.", formatRange, false },
    { pMode, 0, 0, &Palette::amber, false,
      "Split turns down only the hiss of the sibilant; Wide turns down the whole voice for a moment.", nullptr, false },
    { pListen, 0, 0, &Palette::accent, false,
      "Band plays only the sibilance band, to find the s. Removed plays only what is taken away: if you hear the voice in it, it is too much.",
      nullptr, false },
    { pRatio, 1, 54, nullptr, false, "How firmly a sibilant above the threshold is turned down.", formatRatio, false },
    { pAttack, 1, 54, nullptr, false,
      "How fast the turn-down starts. TEMOLAN looks 1.5 ms ahead, so even a fast attack keeps the start of the s.",
      formatMilliseconds, false },
    { pRelease, 1, 54, nullptr, false, "How fast the sound comes back after a sibilant.", formatMilliseconds, false },
    { pHold, 1, 54, nullptr, false, "How long the turn-down stays before it is released.", formatMilliseconds, false },
    { pStereo, 1, 0, &Palette::accent, true,
      "Linked turns both sides down together. Mid works on the centre (a lead voice), Side on the sides (doubles, reverb).",
      nullptr, false },
    { pPhase, 1, 0, &Palette::amber, false,
      "Auto picks Linear here. Fast is a light filter; Linear keeps the phase of the voice untouched.", nullptr, false },
    { pOutput, onCanvas, 50, nullptr, false, "Output level, after TEMOLAN.",
      formatSignedDecibels, false },
};
} // namespace

TemolanAudioProcessorEditor::DefaultLook::DefaultLook()
{
    // Makes the editor's look the process-wide default, so components created without a parent
    // look, such as popup menus, use it too.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
}

TemolanAudioProcessorEditor::DefaultLook::~DefaultLook()
{
    // Clears the default only if it is still this look; another default set since then is left
    // alone.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void TemolanAudioProcessorEditor::MouseEndsFocusFrames::mouseDown (const juce::MouseEvent&)
{
    // Every click counts as use for the dialog keeper, even when there are no focus frames to
    // hide.
    editor.dialogKeeper.noteUse();
    if (! focusFramesVisible)
        return;
    focusFramesVisible = false;
    // Only the first click after keyboard focus frames were shown repaints; later clicks return
    // early.
    editor.repaint();
}

TemolanAudioProcessorEditor::TemolanAudioProcessorEditor (TemolanAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit),
      parameters (processorToEdit.getParameterTree())
{
    // Set before buildInterface, so every child created there inherits this look.
    setLookAndFeel (&lookAndFeel);

    lastPaletteVersion = paletteVersion;
    lastLanguageChangeCount = languageChangeCount;
    presetPanelVisible = settings->isPresetPanelVisible();

    // Every block of input samples the analyser receives is also pushed into the scope history
    // that the source bar reads.
    analyser.onInputSamples = [this] (const float* samples, int count) { scopeHistory.push (samples, count); };

    canvas.setBounds (0, 0, canvasWidth, canvasHeight);
    canvas.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    canvas.setOpaque (true);
    addAndMakeVisible (canvas);
    // Every pixel is painted (the canvas, and the fill around it), so the window and the
    // host's frame need not paint under the editor on each repaint.
    setOpaque (true);

    // Layout only places what buildInterface created, so it must come second.
    buildInterface();
    layoutInterface();

    addMouseListener (&mouseEndsFocusFrames, true);
    addMouseListener (&mouseWakesTicks, true);

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    if (auto* sizeRules = getConstrainer())
        sizeRules->setFixedAspectRatio ((double) canvasWidth / (double) canvasHeight);

    setInterfaceScale (defaultScale);
    // The background is rendered after the scale is set, because its render scale is derived from
    // the interface scale.
    canvas.renderBackground (backgroundRenderScale());

    windowState.onWindowMayHaveChanged = [this] { comeBackOnScreen(); };
    startTimer (timerIntervalMs);
}

TemolanAudioProcessorEditor::~TemolanAudioProcessorEditor()
{
    // An open menu paints with the look that dies with the editor.
    juce::PopupMenu::dismissAllActiveMenus();
    // The window key listener is removed only if one was attached; it is a member and would dangle
    // after destruction.
    if (keyTarget != nullptr)
        keyTarget->removeKeyListener (&windowKeys);
    removeMouseListener (&mouseEndsFocusFrames);
    removeMouseListener (&mouseWakesTicks);
    // The timer stops before the look is detached, so no tick can paint with a look that is going
    // away.
    stopTimer();
    setLookAndFeel (nullptr);
}

void TemolanAudioProcessorEditor::buildInterface()
{
    // These lists are cleared first so that a rebuild does not keep entries from the interface it
    // replaces.
    canvas.sections.clear();
    canvas.labels.clear();
    canvas.legends.clear();

    headerBar = std::make_unique<HeaderBar> (audioProcessor);
    headerBar->onShowSettings = [this] (juce::Component* anchor) { showSettingsMenu (anchor); };
    headerBar->onTogglePresetPanel = [this] { togglePresetPanel(); };
    headerBar->onShowGuide = [this] { helpOverlay->show(); };
    canvas.addAndMakeVisible (*headerBar);

    presetBrowser = std::make_unique<PresetBrowser> (audioProcessor.getPresetManager());
    presetBrowser->onSavePreset = [this] { headerBar->savePreset(); };
    presetBrowser->onTogglePresetPanel = [this] { togglePresetPanel(); };
    // The preset browser is added hidden; togglePresetPanel decides when it shows.
    canvas.addChildComponent (*presetBrowser);

    spectrumPanel = std::make_unique<SpectrumPanel> (audioProcessor, analyser);
    ribbonPanel = std::make_unique<RibbonPanel> (levelHistory);
    reductionPanel = std::make_unique<ReductionPanel> (audioProcessor, levelHistory);
    detectorPanel = std::make_unique<DetectorPanel> (audioProcessor, levelHistory);
    canvas.addPanel (*spectrumPanel);
    canvas.addPanel (*ribbonPanel);
    canvas.addPanel (*reductionPanel);
    canvas.addPanel (*detectorPanel);

    moduleRack = std::make_unique<ModuleRack>();
    moduleRack->onLayoutChanged = [this] { settings->setModuleLayout (moduleRack->getLayoutString()); };
    canvas.addAndMakeVisible (*moduleRack);

    cards[0] = std::make_unique<ModuleCard> ("deess", "De-ess", Palette::amber, 640, true);
    cards[1] = std::make_unique<ModuleCard> ("advanced", "Advanced", Palette::accent, 494, false);
    // Every summary starts as NaN, which compares unequal to any value, so the first real value
    // always counts as a change.
    std::fill (std::begin (cardSummaryValues), std::end (cardSummaryValues), std::numeric_limits<double>::quiet_NaN());
    for (auto& card : cards)
    {
        card->onPaintCard = [this] (juce::Graphics& g, ModuleCard& c, bool dragging) { paintModuleCard (g, c, dragging); };
        moduleRack->add (card.get());
    }
    cards[0]->onLayoutContent = [this] (juce::Rectangle<int> bounds) { layoutDeEssCard (bounds); };
    cards[1]->onLayoutContent = [this] (juce::Rectangle<int> bounds) { layoutAdvancedCard (bounds); };

    addParameterControls (0);
    addParameterControls (1);

    controlParent = &canvas;

    inputMeter = std::make_unique<LevelMeter> (&audioProcessor.getLevels(), 0);
    outputMeter = std::make_unique<LevelMeter> (&audioProcessor.getLevels(), 1);
    canvas.addPanel (*inputMeter);
    canvas.addPanel (*outputMeter);

    // Canvas controls are added after the meters, so they sit above them in the canvas's child
    // order.
    addParameterControls (onCanvas);

    sourceBar = std::make_unique<SourceBar> (audioProcessor, scopeHistory, offlineRenderer);
    canvas.addChildComponent (*sourceBar);
    // The source bar exists in every build but is shown only in the standalone program.
    sourceBar->setVisible (isStandalone());

    helpOverlay = std::make_unique<HelpOverlay>();
    aboutOverlay = std::make_unique<AboutOverlay>();
    for (juce::Component* overlay : { (juce::Component*) helpOverlay.get(), (juce::Component*) aboutOverlay.get() })
    {
        canvas.addChildComponent (*overlay);
        // Each overlay covers the whole canvas and starts hidden.
        overlay->setBounds (0, 0, canvasWidth, canvasHeight);
    }

    updateOverlay = std::make_unique<UpdateOverlay>();
    configureUpdateOverlay();
    canvas.addChildComponent (*updateOverlay);
    updateOverlay->setBounds (0, 0, canvasWidth, canvasHeight);

    // The automatic check uses the install kind, so configureUpdateOverlay must have run first; it
    // runs only when the stored setting and last check date make it due today.
    if (bmc::update::autoCheckDue (settings->getUpdateAutoCheck(), settings->getUpdateLastCheck(), today(),
                                   updateOverlay->installKind))
        updateOverlay->check (false);

    // These lists hold plain pointers to the parts above; rebuildInterface clears them before
    // resetting the parts.
    displays = { spectrumPanel.get(), ribbonPanel.get(), detectorPanel.get(), reductionPanel.get(),
                 inputMeter.get(), outputMeter.get() };
    bars = { headerBar.get(), presetBrowser.get(), sourceBar.get() };
}

void TemolanAudioProcessorEditor::configureUpdateOverlay()
{
    auto& overlay = *updateOverlay;
    overlay.publicKey = bmc::update::settings::publicKey();
    overlay.listUrl = bmc::update::settings::listAddress();
    overlay.downloadsUrl = bmc::update::settings::downloadsAddress();
    overlay.productPageUrl = bmc::update::settings::siteAddress ("/plugins/temolan/");

    if (audioProcessor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        overlay.installKind = bmc::update::detectInstallKind (bmc::update::settings::setupAppId());

    overlay.getSkippedVersion = [this] { return settings->getUpdateSkipVersion(); };
    overlay.setSkippedVersion = [this] (const juce::String& version) { settings->setUpdateSkipVersion (version); };
    overlay.markChecked = [this] { settings->setUpdateLastCheck (today()); };
    // The update overlay defers to the help and about overlays and shows only while neither is
    // visible.
    overlay.canShow = [this] { return ! helpOverlay->isVisible() && ! aboutOverlay->isVisible(); };
    overlay.verifySignature = [] (const juce::File& file) { return bmc::update::verifyInstallerSignature (file); };
    // The page is captured by value now, so later changes to productPageUrl do not reach it; an
    // empty page opens nothing.
    overlay.openProductPage = [page = overlay.productPageUrl]
    {
        if (page.isNotEmpty())
            juce::URL (page).launchInDefaultBrowser();
    };
    overlay.startInstaller = [] (const juce::File& installer)
    {
        return bmc::update::startInstaller (installer, getCurrentLanguage());
    };
}

void TemolanAudioProcessorEditor::rebuildInterface()
{
    // Saves the rack's layout to the settings before the rack is destroyed below.
    settings->setModuleLayout (moduleRack->getLayoutString());

    // Walks from the last index down, so removing a child never shifts the indices still to come.
    for (int i = canvas.getNumChildComponents(); --i >= 0;)
        canvas.removeChildComponent (i);

    displays.clear();
    bars.clear();
    // The id map is cleared before the controls it points into are destroyed.
    controlsById.clear();
    controls.clear();

    headerBar.reset();
    presetBrowser.reset();
    spectrumPanel.reset();
    ribbonPanel.reset();
    reductionPanel.reset();
    detectorPanel.reset();
    sourceBar.reset();
    inputMeter.reset();
    outputMeter.reset();
    moduleRack.reset();
    cards[0].reset();
    cards[1].reset();
    helpOverlay.reset();
    aboutOverlay.reset();
    updateOverlay.reset();

    controlParent = &canvas;

    // Colour ids are reapplied and listeners told of the change before rebuilding, so the new
    // components take the current palette.
    lookAndFeel.applyColourIds();
    sendLookAndFeelChange();

    buildInterface();
    layoutInterface();
    canvas.renderBackground (backgroundRenderScale());
}

void TemolanAudioProcessorEditor::addParameterControls (int card)
{
    // Controls for card 0 or 1 go into that card's content, and onCanvas controls go onto the
    // canvas; addControl adds to whatever parent is set here.
    controlParent = card == onCanvas ? static_cast<juce::Component*> (&canvas) : &cards[(size_t) card]->content;
    for (const auto& look : controlLooks)
    {
        if (look.card != card)
            continue;
        const auto& spec = parameterTable[look.parameter];
        const juce::String id (spec.id);
        if (spec.kind == ParameterKind::real)
        {
            auto knob = std::make_unique<RotaryControl> (parameters, id, spec.name, Palette::accent, tr (look.tooltip));
            knob->diameter = look.diameter;
            // Called again after the diameter changes, so the knob's layout follows the new size.
            knob->resized();
            knob->valueToText = look.valueText;
            if (look.typedAsShown)
                knob->knob.textFromValueFunction = look.valueText;
            addControl (id, std::move (knob));
        }
        else if (look.menu)
        {
            // Of the current looks, only the stereo choice is a menu; the other choices become
            // segment rows.
            addControl (id, std::make_unique<ChoiceControl> (parameters, id, spec.name, *look.accent, tr (look.tooltip)));
        }
        else
        {
            addControl (id, std::make_unique<SegmentedControl> (parameters, id, *look.accent, tr (look.tooltip)));
        }
    }
    // Restored, so controls added afterwards go onto the canvas.
    controlParent = &canvas;
}

void TemolanAudioProcessorEditor::addControl (const juce::String& parameterID, std::unique_ptr<juce::Component> control)
{
    controlParent->addAndMakeVisible (*control);
    // The pointer is taken before the move into controls; a duplicate id would leave the map
    // pointing at the later control while both stay owned.
    controlsById[parameterID] = control.get();
    controls.push_back (std::move (control));
}

juce::Component* TemolanAudioProcessorEditor::findControl (const juce::String& parameterID) const
{
    const auto found = controlsById.find (parameterID);
    // Null for an id that has no control.
    return found != controlsById.end() ? found->second : nullptr;
}

void TemolanAudioProcessorEditor::placeControl (ParameterIndex parameter, juce::Rectangle<int> bounds)
{
    // A parameter without a control is silently skipped.
    if (auto* control = findControl (parameterTable[parameter].id))
        control->setBounds (bounds);
}

double TemolanAudioProcessorEditor::rawValue (ParameterIndex parameter) const
{
    // The current value is read from the parameter tree's atomic; an id the tree lacks gives 0.0.
    if (auto* value = parameters.getRawParameterValue (parameterTable[parameter].id))
        return (double) value->load();
    return 0.0;
}
} // namespace temolan
