/*
 * Drives the IN and OUT peak meters. Each tick reads two channel peaks from the shared
 * LevelMeterSource, advances LevelMeterBallistics with the time since the last tick, updates the
 * clip state and repaints only when the shown values moved enough. The static layer draws the bar
 * wells, the caption and, on the OUT side, the dB scale; the live layer draws the bars, the held
 * peak ticks and the highest-peak number. A click resets the held peaks and the clip state, on the
 * OUT side in the source as well.
 */
#include "ui/editor/LevelMeter.h"

#include "engine/LevelDb.h"
#include "processor/LevelMeterSource.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

#include <cmath>

namespace temolan
{
namespace
{
constexpr float barFallSeconds = 0.22f;
constexpr float peakFallSeconds = 0.46f;
constexpr float peakHoldSeconds = 1.5f;
constexpr float plotTop = 22.0f;
constexpr float lowestShownDb = -59.5f;
constexpr int scaleLevels[] = { 0, 12, 24, 48 };

/** A published peak as the meter may use it: a broken sample must not stick in the held
    peak or the number, so nothing reads above +60 dBFS and a NaN reads as silence. */
float usablePeak (float x) noexcept
{
    return std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1000.0f, x);
}
} // namespace

void LevelMeterBallistics::advance (float dt, const float (&peaks)[2]) noexcept
{
    // The falls depend on dt, so uneven ticks decay at the same rate per second; at dt = 1/60 s
    // the bar keeps exp(-0.0167 / 0.22), about 0.927, of its level.
    const float fall = std::exp (-dt / barFallSeconds);
    const float peakFall = std::exp (-dt / peakFallSeconds);

    for (int c = 0; c < 2; ++c)
    {
        const float x = usablePeak (peaks[c]);
        // A louder peak lifts the bar at once; otherwise it only falls.
        level[c] = juce::jmax (level[c] * fall, x);
        maxPeak = juce::jmax (maxPeak, x);

        // An equal peak also restarts the hold, so a steady level keeps its tick in place.
        if (x >= peak[c])
        {
            peak[c] = x;
            hold[c] = peakHoldSeconds;
        }
        else
        {
            // The hold keeps running below zero, so the peak decays on every tick until a
            // new peak arrives.
            hold[c] -= dt;
            if (hold[c] < 0.0f)
                peak[c] *= peakFall;
        }
    }
}

void LevelMeterBallistics::resetPeaks() noexcept
{
    maxPeak = 0.0f;
    peak[0] = peak[1] = 0.0f;
}

LevelMeter::LevelMeter (LevelMeterSource* levelSource, int meterSide)
    : source (levelSource), side (meterSide)
{
    setTooltip (side == 0
        ? tr ("Input level (dBFS), before TEMOLAN. Keep it below -6 dB; red means the input is overloaded. Click to reset.")
        : tr ("Output level (dBFS). The number is the highest peak; it turns red when the signal exceeds 0 dBFS. Click to reset."));
}

float LevelMeter::toDb (float x) noexcept
{
    return peakToDb (x);
}

float LevelMeter::levelToY (float dB, float height) noexcept
{
    // Example: height 200 gives a 156 px plot, so -30 dB maps to 0.5 * 156 + 22 = 100; positive dB
    // clamps to 22.
    return juce::jlimit (0.0f, 1.0f, dB / -60.0f) * (height - 44.0f) + plotTop;
}

juce::String LevelMeter::peakText (float maxPeak)
{
    // Minus infinity reads as "no signal"; two hyphens ran together into one short dash.
    return maxPeak > 1.0e-5f ? formatNumber (toDb (maxPeak), 1) : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e"));
}

float LevelMeter::barsLeft() const noexcept
{
    // The OUT meter keeps up to 24 px on the left for its scale; both sides add 2 px.
    return (side == 1 ? juce::jmin ((float) getWidth(), 24.0f) : 0.0f) + 2.0f;
}

void LevelMeter::tick()
{
    const float dt = tickInterval.advance();

    float peaks[2] = { 0.0f, 0.0f };
    // Without a source the peaks stay zero and the meter falls to silence.
    if (source != nullptr)
        for (int c = 0; c < 2; ++c)
            peaks[c] = side == 0 ? source->inputPeak[c].load() : source->outputPeak[c].load();

    ballistics.advance (dt, peaks);

    // The IN side latches once any peak reaches full scale (1.0) and stays red until a click; the
    // OUT side follows the source's flag on every tick.
    if (side == 0)
        clipped = clipped || ballistics.maxPeak >= 1.0f;
    else
        clipped = source != nullptr && source->clipped.load();

    const auto& b = ballistics;
    // The highest peak weighs ten times, so a move of 0.01 dB in the number repaints.
    const float sum = toDb (b.level[0]) + toDb (b.level[1]) + toDb (b.peak[0]) + toDb (b.peak[1]) + 10.0f * toDb (b.maxPeak);

    // A bar or held peak must move 0.1 dB to repaint.
    if (std::abs (sum - lastSum) >= 0.1f || clipped != lastClipped)
    {
        lastSum = sum;
        lastClipped = clipped;
        repaint();
    }
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    // The shared flag is cleared too; otherwise the next tick would read it back and turn the
    // number red again.
    if (side == 1 && source != nullptr)
        source->clipped.exchange (false);

    clipped = false;
    ballistics.resetPeaks();
    repaint();
}

void LevelMeter::paintStaticLayer (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const float plotH = h - 44.0f;
    const auto font = getFont (8.5f, 400, 0.0f);

    g.setFont (font);
    if (side == 1)
    {
        const float scaleW = juce::jmin (w, 24.0f);
        g.setColour (Palette::grid);
        // The labels use the same mapping as levelToY, a label v at v / 60 of the plot under
        // plotTop; the 6 px offset centres each 12 px box on its level.
        for (auto v : scaleLevels)
            drawText (g, juce::String (v), juce::Rectangle<float> (0.0f, plotTop + (float) v * plotH / 60.0f - 6.0f, scaleW, 12.0f),
                        juce::Justification::centred, false);
    }

    const float left = barsLeft();
    g.setColour (Palette::textDim);
    drawText (g, side == 0 ? "IN" : "OUT", juce::Rectangle<float> (left, 3.0f, 42.0f, 14.0f), juce::Justification::centred, false);

    for (int i = 0; i < 2; ++i)
    {
        // Two wells 19 px wide at 23 px steps, one per channel.
        const float x = left + 23.0f * (float) i;
        g.setColour (juce::Colour (0xbf040814u));
        g.fillRoundedRectangle (juce::Rectangle<float> (x, plotTop, 19.0f, juce::jmax (plotH, 0.0f)), 5.0f);
        g.setColour (juce::Colour (0x1fa0beffu));
        g.drawRoundedRectangle (juce::Rectangle<float> (x + 0.5f, plotTop + 0.5f, 18.0f, juce::jmax (plotH - 1.0f, 0.0f)), 5.0f, 1.0f);
    }
}

void LevelMeter::paintLiveLayer (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const float plotH = h - 44.0f;
    const float left = barsLeft();
    const auto base = side == 0 ? Palette::accent : Palette::amber;
    const auto light = side == 0 ? Palette::focusRing : Palette::amberLight;

    for (int i = 0; i < 2; ++i)
    {
        const float x = left + 23.0f * (float) i;
        const float level = ballistics.level[i];
        const float peak = ballistics.peak[i];

        // Nothing is drawn for levels at or below -59.5 dB; the 1e-6 test skips silence before the
        // dB conversion.
        if (level > 1.0e-6f && toDb (level) > lowestShownDb)
        {
            const float top = levelToY (toDb (level), h);
            const float bottom = plotH + plotTop;
            // The bar stops 3 px above the bottom of its well.
            const float height = bottom - 3.0f - top;

            // Just above the lowest shown level the bar's top lies below its bottom.
            if (height > 0.0f)
            {
                // The fill runs from the light colour at the bar's top to the base colour, which
                // it reaches a quarter of the way down.
                juce::ColourGradient gradient (light, 0.0f, top, base, 0.0f, bottom, false);
                gradient.addColour (0.25, base);
                g.setGradientFill (gradient);
                g.setOpacity (0.92f);
                // The corner radius is at most half the height so short bars stay within their
                // size.
                g.fillRoundedRectangle (juce::Rectangle<float> (x + 3.0f, top, 13.0f, height), juce::jmin (height / 2.0f, 3.0f));
                g.setOpacity (1.0f);
            }
        }

        if (peak > 1.0e-6f && toDb (peak) > lowestShownDb)
        {
            g.setColour (peak >= 1.0f ? Palette::red : light);
            // The tick never rises above y = 24, 2 px inside the top of the well, so a peak at or
            // above 0 dB stays in view.
            g.fillRect (juce::Rectangle<float> (x + 3.0f, juce::jmax (levelToY (toDb (peak), h), 24.0f), 13.0f, 1.5f));
        }
    }

    g.setColour (clipped ? Palette::red : Palette::text);
    g.setFont (getFont (9.5f, 600, 0.0f));
    // The 50 px box starts 4 px left of the bars, which span 42 px, so the number is centred under
    // both.
    drawText (g, peakText (ballistics.maxPeak), juce::Rectangle<float> (left - 4.0f, plotH + 27.0f, 50.0f, 14.0f),
                juce::Justification::centred, false);
}
} // namespace temolan
