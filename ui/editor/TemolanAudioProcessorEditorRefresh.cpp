#include "ui/editor/TemolanAudioProcessorEditor.h"

#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
namespace
{
constexpr float backgroundScaleTolerance = 0.01f;
constexpr int statusStripHeight = 40;
} // namespace

void TemolanAudioProcessorEditor::timerCallback()
{
    // A hidden or minimised window cannot take the focus: the offer waits, still pending,
    // until the window shows again.
    if (refresh())
        showPendingUpdateOffer();
}

bool TemolanAudioProcessorEditor::panelsMayTick (const juce::ComponentPeer* peer, bool editorShowing)
{
    if (peer == nullptr)
        return true;
    return ! peer->isMinimised() && editorShowing;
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
    {
        const float scale = backgroundRenderScale();
        if (std::abs (scale - canvas.background.scale) > backgroundScaleTolerance)
            canvas.renderBackground (scale);
    }

    // The pulls run even while nothing is shown, so the FIFOs never fill up.
    analyser.pull (audioProcessor.inputFifo, audioProcessor.outputFifo, audioProcessor.getSampleRate());
    levelHistory.pull (audioProcessor.bandMeter.frames);

    if (! panelsMayTick (getPeer(), isShowing()))
        return false;

    for (auto* display : displays)
        display->tick();
    for (auto* bar : bars)
        bar->tick();

    const bool bypassOn = rawValue ("bypass") > 0.5;
    if (bypassOn != bypassShown)
    {
        bypassShown = bypassOn;
        repaint();
    }

    updateStatusLine (bypassOn);

    cards[0]->setSummary (juce::String (rawValue ("range"), 1) + " dB");
    cards[1]->setSummary (juce::String (rawValue ("ratio"), 1) + " : 1");
    return true;
}

void TemolanAudioProcessorEditor::updateStatusLine (bool bypassOn)
{
    const int listen = juce::jlimit (0, 2, (int) std::lround (rawValue ("listen")));

    juce::String text;
    juce::Colour colour = Palette::amberLight;
    if (! audioProcessor.engineEnabled.load())
    {
        text = tr ("RATE NOT SUPPORTED - THE SOUND PASSES UNCHANGED");
        colour = Palette::red;
    }
    else if (bypassOn)
    {
        text = tr ("BYPASS IS ON - NOTHING IS PROCESSED");
        colour = Palette::red;
    }
    else if (listen == 1)
        text = tr ("LISTENING TO THE BAND");
    else if (listen == 2)
        text = tr ("LISTENING TO WHAT GOES");

    for (auto& section : canvas.sections)
    {
        if (section.title != "Sibilance" || (section.status == text && section.statusColour == colour))
            continue;
        section.status = text;
        section.statusColour = colour;
        canvas.repaint (section.x, section.y, section.width, statusStripHeight);
    }
}

void TemolanAudioProcessorEditor::showPendingUpdateOffer()
{
    if (updateOverlay == nullptr || ! updateOverlay->showPending
        || updateOverlay->state != UpdateOverlay::available
        || (updateOverlay->canShow && ! updateOverlay->canShow()))
        return;

    updateOverlay->showPending = false;
    updateOverlay->setVisible (true);
    updateOverlay->toFront (true);
    updateOverlay->resized();
    updateOverlay->grabKeyboardFocus();
}
} // namespace temolan
