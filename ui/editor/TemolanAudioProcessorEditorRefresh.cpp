#include "ui/editor/TemolanAudioProcessorEditor.h"

#include "engine/ParameterChoices.h"
#include "ui/editor/KnobValueTexts.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

#include <iterator>
#include <utility>

namespace temolan
{
namespace
{
constexpr float backgroundScaleTolerance = 0.01f;
constexpr int statusStripHeight = 40;
// The level strip's own silence threshold (the source bar).
constexpr float silentPeak = 1.0e-5f;
} // namespace

void TemolanAudioProcessorEditor::timerCallback()
{
    beforeFirstTick = false;
    // A hidden or minimised window cannot take the focus: the offer waits, still pending,
    // until the window shows again.
    if (refresh())
        showPendingUpdateOffer();
    else if (getPeer() != nullptr)
    {
        // Off screen: no tick until the window may be back (comeBackOnScreen).
        offScreen = true;
        stopTimer();
        audioProcessor.setEditorOnScreen (false);
        tooltips.windowHidden();
        restCarets (true);
        return;
    }
    dialogKeeper.tick();
    if (displayFitPending)
        fitToDisplay();

    // What the tick changed is painted in the same wake-up: left to the window's next refresh,
    // each frame woke the message and timer threads once more.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();

    // A reply read during this tick (ours, or JUCE's own pointer queries) may have pulled
    // input events into Xlib's queue, where they would wait for the next X traffic: a hover
    // or click seconds late. They are handed on from the message loop, outside any component.
    if (bmc::platform::windowEventsAreQueued())
        juce::MessageManager::callAsync (bmc::platform::dispatchQueuedWindowEvents);

    updateTickRate();
}

bool TemolanAudioProcessorEditor::nothingMoves()
{
    bool parametersStill = true;
    for (int i = 0; i < numParameters; ++i)
    {
        const double value = rawValue ((ParameterIndex) i);
        parametersStill = parametersStill && value == lastRawValues[(size_t) i];
        lastRawValues[(size_t) i] = value;
    }

    const auto& levels = audioProcessor.getLevels();
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        peak = juce::jmax (peak, levels.inputPeak[c].load(), levels.outputPeak[c].load());

    return parametersStill && peak <= silentPeak && ! audioProcessor.isSibilanceActive()
           && scaleRecheckCountdown == 0
           // Without a window there is no display to fit, until a window comes.
           && ! (displayFitPending && getPeer() != nullptr)
           && (updateOverlay == nullptr || ! updateOverlay->hasPendingOffer())
           && (sourceBar == nullptr || sourceBar->isAtRest());
}

void TemolanAudioProcessorEditor::updateTickRate()
{
    quietTicks = nothingMoves() ? juce::jmin (quietTicks + 1, restTicks) : 0;
    const int interval = quietTicks >= restTicks ? restingTimerIntervalMs : timerIntervalMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void TemolanAudioProcessorEditor::comeBackOnScreen()
{
    if (! offScreen)
        return;
    offScreen = false;
    audioProcessor.setEditorOnScreen (true);
    restCarets (false);
    // What waited in the FIFOs was played when the window went, or soon after: the first
    // frames shown again are the sound of now.
    discardWaitingAnalysis();
    quietTicks = 0;
    // The first tick from the message loop at once (not from inside whatever told us), and
    // the usual rate after it; still off screen, it stops again.
    startTimer (1);
}

void TemolanAudioProcessorEditor::restCarets (bool rest)
{
    // JUCE's caret blinks on a timer of its own for as long as it exists, focused or not.
    if (! rest)
    {
        for (auto& textEditor : restingCarets)
            if (textEditor != nullptr)
                textEditor->setCaretVisible (true);
        restingCarets.clear();
        return;
    }

    std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
    {
        if (auto* textEditor = dynamic_cast<juce::TextEditor*> (&component); textEditor != nullptr && textEditor->isCaretVisible())
        {
            textEditor->setCaretVisible (false);
            restingCarets.emplace_back (textEditor);
        }
        for (auto* child : component.getChildren())
            visit (*child);
    };
    visit (*this);
}

void TemolanAudioProcessorEditor::discardWaitingAnalysis()
{
    auto& input = audioProcessor.getInputFifo();
    auto& output = audioProcessor.getOutputFifo();
    float samples[512];
    // In pairs, as the analyser reads them: the two sides stay aligned.
    for (int n; (n = juce::jmin (input.getNumReady(), output.getNumReady(), (int) std::size (samples))) > 0;)
    {
        input.pop (samples, n);
        output.pop (samples, n);
    }

    auto& frames = audioProcessor.getBandMeter().frames;
    MeterFrame frame;
    while (frames.pop (&frame, 1) > 0)
    {
    }
}

void TemolanAudioProcessorEditor::wakeTicks()
{
    if (offScreen)
    {
        comeBackOnScreen();
        return;
    }
    quietTicks = 0;
    if (getTimerInterval() != timerIntervalMs)
        startTimer (timerIntervalMs);
}

void TemolanAudioProcessorEditor::followWindowScale()
{
    const float scale = backgroundRenderScale();
    if (std::abs (scale - canvas.background.scale) > backgroundScaleTolerance)
        canvas.renderBackground (scale);
    else if (scale != canvas.staticLayersScale())
        canvas.drawStaticLayers (scale);
}

bool TemolanAudioProcessorEditor::refresh()
{
    if (paletteVersion != lastPaletteVersion || languageChangeCount != lastLanguageChangeCount)
    {
        lastPaletteVersion = paletteVersion;
        lastLanguageChangeCount = languageChangeCount;
        rebuildInterface();
    }

    if (scaleRecheckCountdown > 0 && --scaleRecheckCountdown == 0)
        followWindowScale();

    // The pulls run even while nothing is shown, so the FIFOs never fill up.
    analyser.pull (audioProcessor.getInputFifo(), audioProcessor.getOutputFifo(), audioProcessor.getSampleRate());
    levelHistory.pull (audioProcessor.getBandMeter().frames);

    if (! windowState.panelsMayTick())
        return false;

    for (auto* display : displays)
        display->tick();
    for (auto* bar : bars)
        bar->tick();
    canvas.redrawStaleStaticLayers();

    const bool bypassOn = rawValue (pBypass) > 0.5;
    if (bypassOn != bypassShown)
    {
        bypassShown = bypassOn;
        repaint();
    }

    updateStatusLine (bypassOn);

    updateCardSummaries();
    return true;
}

void TemolanAudioProcessorEditor::updateCardSummaries()
{
    // Formatting a number through a stream cost more than the rest of a tick's own work, and
    // the texts change only with their values.
    const std::pair<ParameterIndex, juce::String (*) (double)> summaries[] = { { pRange, formatRange }, { pRatio, formatRatio } };
    for (size_t i = 0; i < std::size (summaries); ++i)
    {
        const double value = rawValue (summaries[i].first);
        if (value == cardSummaryValues[i])
            continue;
        cardSummaryValues[i] = value;
        cards[i]->setSummary (summaries[i].second (value));
    }
}

TemolanAudioProcessorEditor::StatusLine TemolanAudioProcessorEditor::statusFor (bool engineEnabled, bool bypassOn,
                                                                               double listenValue)
{
    const int listen = juce::jlimit ((int) listenOff, (int) listenRemoved, (int) std::lround (listenValue));
    if (! engineEnabled)
        return { tr ("RATE NOT SUPPORTED - THE SOUND PASSES UNCHANGED"), Palette::red };
    if (bypassOn)
        return { tr ("BYPASS IS ON - NOTHING IS PROCESSED"), Palette::red };
    if (listen == listenBand)
        return { tr ("LISTENING TO THE BAND"), Palette::amberLight };
    if (listen == listenRemoved)
        return { tr ("LISTENING TO WHAT GOES"), Palette::amberLight };
    return { {}, Palette::amberLight };
}

void TemolanAudioProcessorEditor::updateStatusLine (bool bypassOn)
{
    const auto [text, colour] = statusFor (audioProcessor.isEngineEnabled(), bypassOn, rawValue (pListen));

    if ((int) canvas.sections.size() <= sibilanceSection)
        return;
    auto& section = canvas.sections[sibilanceSection];
    if (section.status == text && section.statusColour == colour)
        return;
    section.status = text;
    section.statusColour = colour;
    canvas.repaint (section.x, section.y, section.width, statusStripHeight);
}

void TemolanAudioProcessorEditor::showPendingUpdateOffer()
{
    // An offer found while the guide or the about panel was up, or before the window showed.
    if (updateOverlay != nullptr)
        updateOverlay->presentIfPending();
}
} // namespace temolan
