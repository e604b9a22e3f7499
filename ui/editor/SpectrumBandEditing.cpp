// How the mouse edits the sibilance band and the threshold on the spectrum panel.

#include "ui/editor/SpectrumPanel.h"

#include "processor/TemolanAudioProcessor.h"
#include "ui/toolkit/Translation.h"

#include <algorithm>
#include <cmath>

namespace temolan
{
namespace
{
// The narrowest band the engine is given: the band top stays this far above the frequency.
constexpr float minimumBandRatio = 1.15f;

juce::MouseCursor cursorFor (int zone, const juce::MouseCursor& hand)
{
    switch (zone)
    {
        case frequencyZone:
        case bandTopZone:   return juce::MouseCursor::LeftRightResizeCursor;
        case thresholdZone: return juce::MouseCursor::UpDownResizeCursor;
        case bandZone:      return hand;
        default:            return juce::MouseCursor::NormalCursor;
    }
}
} // namespace

// Lists the parameters that a zone edits. The band zone edits both edges; any other zone gives an
// empty list, so gestures and double-clicks there touch nothing.
std::vector<juce::RangedAudioParameter*> SpectrumPanel::parametersOf (int zone) const
{
    switch (zone)
    {
        case frequencyZone: return { frequencyParam };
        case bandTopZone:   return { bandTopParam };
        case bandZone:      return { frequencyParam, bandTopParam };
        case thresholdZone: return { thresholdParam };
        default:            return {};
    }
}

// Snaps the value to the range's legal values and converts it to 0..1. The host is told only when
// the value moves by more than 1e-6, so a drag that leaves a value where it is sends nothing.
void SpectrumPanel::setParameter (juce::RangedAudioParameter* parameter, float value)
{
    const auto& range = parameter->getNormalisableRange();
    const float normalised = parameter->convertTo0to1 (range.snapToLegalValue (value));
    if (std::abs (normalised - parameter->getValue()) > 1.0e-6f)
        parameter->setValueNotifyingHost (normalised);
}

// Each gesture opened here is kept in openGestures, so endGestures closes exactly these, whatever
// zone the mouse is over by then.
void SpectrumPanel::beginGestures (int zone)
{
    for (auto* parameter : parametersOf (zone))
    {
        parameter->beginChangeGesture();
        openGestures.push_back (parameter);
    }
}

void SpectrumPanel::endGestures()
{
    // Each begun gesture gets its matching end; the list is then empty, so a second call ends
    // nothing twice.
    for (auto* parameter : openGestures)
        parameter->endChangeGesture();
    openGestures.clear();
}

void SpectrumPanel::mouseMove (const juce::MouseEvent& e)
{
    const int zone = zoneAt (e.position);
    // An unchanged zone needs no new cursor and no repaint, so moving within a zone costs nothing.
    if (zone == hoverZone)
        return;

    hoverZone = zone;
    setMouseCursor (cursorFor (zone, dragCursor->get()));
    repaint();
}

void SpectrumPanel::mouseExit (const juce::MouseEvent&)
{
    // While a drag runs, its cursor and highlight stay even when the mouse leaves the panel.
    if (dragZone != noZone)
        return;
    // The cursor goes with the zone: an arrow kept here would show over empty spectrum when
    // the mouse comes back in zone 0, where a move changes no zone and sets no cursor.
    setMouseCursor (cursorFor (noZone, dragCursor->get()));
    if (hoverZone != noZone)
    {
        hoverZone = noZone;
        repaint();
    }
}

void SpectrumPanel::mouseDown (const juce::MouseEvent& e)
{
    // A second button pressed during a drag starts nothing; the first drag keeps its zone and
    // gestures.
    if (dragZone != noZone)
        return;
    if (e.mods.isPopupMenu())
    {
        dragZone = noZone;
        return;
    }

    dragZone = zoneAt (e.position);
    if (dragZone == noZone)
        return;

    hoverZone = dragZone;
    // A drag is measured from these values plus the distance from the mouse-down point, so steps
    // never pile up rounding.
    dragStartFrequency = frequency();
    dragStartBandTop = bandTop();
    dragStartThreshold = threshold();

    // The band edges and the band share the Frequency parameter's name for the undo step.
    const auto* named = dragZone == thresholdZone ? thresholdParam : frequencyParam;
    processor.getUndoManager().beginNewTransaction (named->getName (64));
    beginGestures (dragZone);
    repaint();
}

void SpectrumPanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto geo = geometry();
    const float dx = e.position.x - e.mouseDownPosition.x;
    const float dy = e.position.y - e.mouseDownPosition.y;
    const auto& frequencyRange = frequencyParam->getNormalisableRange();
    const auto& bandTopRange = bandTopParam->getNormalisableRange();

    switch (dragZone)
    {
        case frequencyZone:
        {
            // The move is made in pixels and turned back into a frequency, so the edge follows the
            // mouse on the panel's axis.
            const float v = geo.xToFreq (geo.freqToX (dragStartFrequency) + dx);
            // The current band top bounds the frequency: with a band top of 8000 Hz, the frequency
            // stops near 8000 / 1.15 ≈ 6957 Hz.
            const float upper = juce::jmin (bandTop() / minimumBandRatio, frequencyRange.end);
            setParameter (frequencyParam, v < frequencyRange.start ? frequencyRange.start : juce::jmin (v, upper));
            break;
        }
        case bandTopZone:
        {
            const float v = geo.xToFreq (geo.freqToX (dragStartBandTop) + dx);
            // The mirror rule: with a frequency of 4000 Hz, the band top cannot go below 4600 Hz.
            const float lower = juce::jmax (frequency() * minimumBandRatio, bandTopRange.start);
            setParameter (bandTopParam, v < lower ? lower : juce::jmin (v, bandTopRange.end));
            break;
        }
        case bandZone:
        {
            // Both edges scale by one factor, so the band keeps its width on the log axis
            // and stops as a whole when either edge meets the end of its range.
            const float hi = juce::jmin (bandTopRange.end / dragStartBandTop, frequencyRange.end / dragStartFrequency);
            // lo and hi bound the common factor. Say the band starts at 4000 Hz with a top of 8000
            // Hz, and the top's range ends at 16000 Hz while the frequency's ends at 12000 Hz: hi
            // = min (2, 3) = 2, so the band moves up at most one octave.
            const float lo = juce::jmax (bandTopRange.start / dragStartBandTop, frequencyRange.start / dragStartFrequency);
            float k = 1.0f;
            // With no factor that fits both ranges, k stays 1 and the band stays put.
            if (hi > lo)
            {
                k = geo.xToFreq (geo.freqToX (dragStartFrequency) + dx) / dragStartFrequency;
                k = k < lo ? lo : juce::jmin (k, hi);
            }
            setParameter (frequencyParam, dragStartFrequency * k);
            setParameter (bandTopParam, dragStartBandTop * k);
            break;
        }
        case thresholdZone:
        {
            const auto& range = thresholdParam->getNormalisableRange();
            // Like the frequency edges, the threshold moves in pixel space, then is clamped to its
            // range.
            const float v = geo.yToThreshold (geo.thresholdToY (dragStartThreshold) + dy);
            setParameter (thresholdParam, juce::jlimit (range.start, range.end, v));
            break;
        }
        default:
            break;
    }
}

void SpectrumPanel::mouseUp (const juce::MouseEvent& e)
{
    endGestures();
    dragZone = noZone;
    hoverZone = zoneAt (e.position);
    setMouseCursor (cursorFor (hoverZone, dragCursor->get()));
    repaint();
}

void SpectrumPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    // During a drag, the drag's gestures and undo transaction are already open, so the reset joins
    // them. Otherwise each parameter is reset in a transaction and gesture of its own.
    const bool dragging = dragZone != noZone;
    const int zone = dragging ? dragZone : zoneAt (e.position);
    if (! dragging && zone != noZone)
        processor.getUndoManager().beginNewTransaction();

    for (auto* parameter : parametersOf (zone))
    {
        if (dragging)
        {
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        }
        else
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }

    // A drag that goes on after the reset then moves from the defaults instead of jumping back to
    // the values from the mouse-down.
    dragStartFrequency = frequency();
    dragStartBandTop = bandTop();
    dragStartThreshold = threshold();
}

juce::String SpectrumPanel::getTooltip()
{
    // While dragging, the tooltip follows the dragged zone even when the cursor has left it.
    const int zone = dragZone != noZone ? dragZone : zoneAt (getMouseXYRelative().toFloat());
    switch (zone)
    {
        case frequencyZone:
            return tr ("Frequency: where the sibilance band starts. Drag it left or right; double-click to reset.");
        case bandTopZone:
            return tr ("Band top: where the sibilance band ends. Drag it left or right; double-click to reset.");
        case bandZone:
            return tr ("The sibilance band. Drag it to move Frequency and the band top together; double-click to reset both.");
        case thresholdZone:
            return tr ("Threshold: sibilants louder than this are turned down. Drag the line up or down; double-click to reset.");
        default:
            return tr ("The spectrum of the voice: the thin line is the input, the bright line the output, the amber area "
                       "what is taken away. Drag the edges of the amber band to set where sibilants are listened for, "
                       "and the dashed line to set the threshold.");
    }
}
} // namespace temolan
