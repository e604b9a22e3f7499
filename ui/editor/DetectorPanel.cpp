#include "ui/editor/DetectorPanel.h"

#include "engine/ParameterTable.h"
#include "processor/TemolanAudioProcessor.h"
#include "ui/editor/HistoryFrames.h"
#include "ui/editor/PanelDrawing.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

#include <cmath>

namespace temolan
{
namespace
{
constexpr float plotLeft = 30.0f;
constexpr float plotTop = 8.0f;
constexpr float bottomMargin = 6.0f;
constexpr float scaleLevels[] = { 0.0f, -20.0f, -40.0f, -60.0f };
const juce::Colour gridColour { 0x0fa0beffu };
}

DetectorPanel::DetectorPanel (TemolanAudioProcessor& processor, const LevelHistory& levelHistory)
    : history (levelHistory),
      threshold (processor.getParameterTree().getRawParameterValue (parameterTable[pThreshold].id))
{
    setTitle ("Detector");
    setTooltip (tr ("The sibilance level against the threshold over the last 8 seconds. Peaks above the line are turned down."));
}

float DetectorPanel::levelToY (float dB, float height) noexcept
{
    const float bottom = height - bottomMargin;
    // A level that is not a number sits on the floor rather than nowhere.
    const float depth = std::isnan (dB) ? 1.0f : juce::jlimit (0.0f, 1.0f, -dB / 60.0f);
    return (bottom - plotTop) * depth + plotTop;
}

float DetectorPanel::curveLevelDb (const MeterFrame& frame) noexcept
{
    return frame.inputDb > -72.0f ? frame.detectorDb : -60.0f;
}

float DetectorPanel::currentThreshold() const noexcept
{
    return threshold != nullptr ? threshold->load() : -12.0f;
}

void DetectorPanel::tick()
{
    const float t = currentThreshold();

    if (history.totalFrames == lastTotalFrames && t == lastThreshold)
        return;

    const bool q = isHistoryQuiet (history);
    const bool thresholdMoved = t != lastThreshold;
    const bool framesMoved = history.totalFrames != lastTotalFrames;
    const bool wasQuiet = quiet;

    lastTotalFrames = history.totalFrames;
    lastThreshold = t;
    quiet = q;

    if (framesMoved)
        buildCurve();

    if (q && wasQuiet && ! thresholdMoved)
        return;

    repaint();
}

void DetectorPanel::paintBackground (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (gridColour);
    for (auto level : scaleLevels)
        g.fillRect (juce::Rectangle<float> (plotLeft, (float) juce::roundToInt (levelToY (level, h)), w - plotLeft, 1.0f));
}

void DetectorPanel::resized()
{
    buildCurve();
}

void DetectorPanel::buildCurve()
{
    curve.clear();
    area.clear();
    stroke.clear();

    const float bottom = (float) getHeight() - bottomMargin;
    const float plotW = (float) getWidth() - plotLeft;

    const int n = shownFrameCount (history);
    // A panel too small to hold a plot draws no curve (and no gradient without height).
    if (n <= 1 || quiet || plotW <= 0.0f || bottom - plotTop < 1.0f)
        return;

    const int points = n / HistoryWindow::groupSize + 4;
    curve.preallocateSpace (3 * points);
    area.preallocateSpace (3 * points + 12);

    const double px = plotW / (double) HistoryWindow::shownFrames;
    const auto total = history.totalFrames;
    const double shift = (double) total * px - plotW;
    const float h = (float) getHeight();

    float firstX = 0.0f, lastY = 0.0f;
    bool started = false;

    // The newest n frames; the oldest group may be partial.
    forEachFrameGroup (total - n, total, [&] (juce::int64 group, juce::int64 first, juce::int64 end)
    {
        float value = -60.0f;
        for (auto f = first; f < end; ++f)
            value = juce::jmax (value, curveLevelDb (frameAt (history, f)));

        const auto x = (float) ((double) (group * HistoryWindow::groupSize) * px - shift);
        lastY = juce::jmin (levelToY (value, h), bottom - 1.0f);

        if (started)
        {
            curve.lineTo (x, lastY);
        }
        else
        {
            curve.startNewSubPath (x, lastY);
            firstX = x;
            started = true;
        }
    });

    if (! started)
        return;

    curve.lineTo (plotW, lastY);
    area.addPath (curve);
    area.lineTo (plotW, bottom);
    area.lineTo (firstX, bottom);
    area.closeSubPath();
    juce::PathStrokeType (1.1f).createStrokedPath (stroke, curve);
}

void DetectorPanel::paint (juce::Graphics& g)
{
    if (! staticLayerInBackground)
        paintBackground (g);

    const auto w = (float) getWidth(), h = (float) getHeight();
    const float bottom = h - bottomMargin;
    const float plotW = w - plotLeft;
    const float t = currentThreshold();
    const float thrY = (float) juce::roundToInt (levelToY (t, h)) + 0.5f;

    // Scale labels, hidden where they would collide with the threshold value.
    g.setFont (getFont (9.0f, 400, 0.0f));
    g.setColour (Palette::grid);
    for (auto level : scaleLevels)
    {
        const float y = (float) juce::roundToInt (levelToY (level, h)) + 0.5f;
        if (std::abs (y - thrY) > 10.0f)
            drawText (g, formatNumber (level, 0), juce::Rectangle<float> (0.0f, juce::jmin (y - 6.5f, h - 13.0f), 23.0f, 13.0f),
                        juce::Justification::centredRight, false);
    }

    g.setColour (Palette::amber);
    drawText (g, formatNumber (t, 0), juce::Rectangle<float> (0.0f, juce::jmax (0.0f, juce::jmin (thrY - 6.5f, h - 13.0f)), 23.0f, 13.0f),
                juce::Justification::centredRight, false);

    if (! curve.isEmpty())
    {
        juce::Graphics::ScopedSaveState moved (g);
        g.addTransform (juce::AffineTransform::translation (plotLeft, 0.0f));

        g.setGradientFill (juce::ColourGradient::vertical (Palette::accent.withAlpha ((juce::uint8) 0x66), plotTop,
                                                           Palette::accent.withAlpha ((juce::uint8) 0x08), bottom));
        g.fillPath (area);

        {
            juce::Graphics::ScopedSaveState aboveThreshold (g);
            g.reduceClipRegion (0, 0, juce::roundToInt (plotW), juce::roundToInt (thrY));
            g.setGradientFill (juce::ColourGradient::vertical (Palette::amberLight, plotTop,
                                                               Palette::amber.withAlpha ((juce::uint8) 0xcc), thrY));
            g.fillPath (area);
        }

        g.setColour (Palette::accentLight.withAlpha ((juce::uint8) 0xcc));
        g.fillPath (stroke);
    }

    g.setColour (Palette::amber);
    const float dashes[] = { 5.0f, 4.0f };
    g.drawDashedLine (juce::Line<float> (plotLeft, thrY, w, thrY), dashes, 2, 1.2f);

    const auto text = tr ("THRESHOLD");
    const auto font = legibleFont (g, getFont (9.0f, 600, 0.0f));
    const float tw = measureTextWidth (font, text);
    const float tagY = thrY - 16.0f > 0.0f ? thrY - 15.0f : thrY + 3.0f;
    const float tagX = w - 10.0f - tw;

    // Opaque: above the threshold the curve is filled in amber, the tag's own colour.
    g.setColour (Palette::plotBackground);
    g.fillRoundedRectangle (juce::Rectangle<float> (tagX - 4.0f, tagY - 0.5f, juce::jmax (tw + 8.0f, 0.0f), 13.0f), 4.0f);
    g.setColour (Palette::amber);
    g.setFont (font);
    drawText (g, text, juce::Rectangle<float> (tagX - 2.0f, tagY, juce::jmax (tw + 4.0f, 0.0f), 12.0f),
                juce::Justification::centred, false);
}
} // namespace temolan
