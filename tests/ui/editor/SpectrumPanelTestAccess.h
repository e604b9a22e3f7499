/*
 * Gives tests read-only views of a SpectrumPanel's internal state through references bound at
 * construction, so each field shows the panel's current value rather than a copy.
 */
#pragma once

#include "ui/editor/SpectrumPanel.h"

namespace temolan
{
/** The spectrum panel's state that tests read: the curves, the shown values and the zones. */
struct SpectrumPanelTestAccess
{
    // Each member binds to the panel's own field, so this accessor must not outlive the panel.
    explicit SpectrumPanelTestAccess (const SpectrumPanel& p)
        : frequencyParam (p.frequencyParam), hoverZone (p.hoverZone), dragZone (p.dragZone),
          columnBins (p.columnBins), inputCurve (p.inputCurve), outputCurve (p.outputCurve),
          outputWork (p.outputWork), lastFrameCount (p.lastFrameCount), shownReduction (p.shownReduction),
          shownEngineEnabled (p.shownEngineEnabled)
    {
    }

    // Refers to the pointer itself, so the test also sees it if the panel later points it at
    // another parameter.
    juce::RangedAudioParameter* const& frequencyParam;
    const int& hoverZone;
    const int& dragZone;
    const std::vector<BinRange>& columnBins;
    const std::vector<float>& inputCurve;
    const std::vector<float>& outputCurve;
    const std::vector<float>& outputWork;
    const int& lastFrameCount;
    const float& shownReduction;
    const bool& shownEngineEnabled;
};
} // namespace temolan
