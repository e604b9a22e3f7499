/*
 * Shows how much the sibilance band is being cut: an "ESS" lamp, a large readout with an amber
 * halo, a vertical gain-reduction meter with a peak tick and a range marker, and a table of
 * running statistics. Each tick() advances ReductionBallistics from the processor's current
 * values, counts new vowel frames from the shared LevelHistory, and repaints only the regions
 * whose shown value changed. paintLiveLayer then repaints only the regions that overlap the clip,
 * while paintStaticLayer draws the captions, scale and row labels. Statistics are kept as whole
 * tenths, so a repaint happens only when a shown digit would change.
 */
#include "ui/editor/ReductionPanel.h"

#include "engine/ParameterTable.h"
#include "processor/TemolanAudioProcessor.h"
#include "ui/editor/HistoryFrames.h"
#include "ui/editor/PanelDrawing.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingPrimitives.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

#include <cmath>

namespace temolan
{
namespace
{
// Readout and meter climb back toward 0 dB at this rate once the cut eases: a 50 ms tick lifts a
// -6 dB reading to -5 dB.
constexpr float returnDbPerSecond = 20.0f;
// The peak tick returns more slowly, and only after its hold time has run out.
constexpr float peakReturnDbPerSecond = 8.0f;
constexpr float peakHoldSeconds = 1.5f;
// The lamp timer is refilled to this on every tick with sibilance and counts down otherwise.
constexpr float lampSeconds = 0.12f;
// The meter scale covers 0 to -12 dB; deeper cuts pin the bar and tick at the bottom.
constexpr float meterSpanDb = 12.0f;
constexpr float meterDrawnBelowDb = 0.05f; // the bar and the peak tick show only deeper cuts
// Row geometry is shared by paintStaticLayer's labels and paintStatistics' values, so the two
// columns line up.
constexpr float rowHeight = 30.0f;
constexpr float firstRowY = 154.0f;

// Both row loops index this by statistic up to numStatistics, so its order must match the
// Statistics indices used in paintStatistics (eventsTamed first, latency last).
const char* const rowLabels[] = { "Esses tamed", "Average cut", "Deepest cut", "Vowels touched", "Range", "Latency" };

/** A cut as the panel may show it: at most 0, never below the band meter's floor. */
float sanitisedCut (float dB) noexcept
{
    // NaN reads as no cut; positive values clamp to 0 and anything deeper than -120 dB to -120.
    return std::isnan (dB) ? 0.0f : juce::jlimit (-120.0f, 0.0f, dB);
}

int roundTenths (double value) noexcept
{
    // Whole tenths: -3.46 becomes -34.6, which rounds to -35. The clamp keeps lround within range,
    // and a non-finite value yields 0.
    return std::isfinite (value) ? (int) std::lround (juce::jlimit (-1.0e8, 1.0e8, value * 10.0)) : 0;
}

/** The font, or the smaller one when the text laid out in the font is wider than maxWidth. */
juce::Font fontThatFits (const juce::String& text, float maxWidth, const juce::Font& font, const juce::Font& smaller)
{
    return measureTextWidth (font, text) > maxWidth ? smaller : font;
}

juce::String fittedCaption (const juce::String& text)
{
    // Swaps a spaced hyphen for a spaced middle dot and straight quotes around S for curly ones; a
    // translation without these comes back unchanged.
    return text.replace (" - ", juce::String (" ") + juce::String::charToString ((juce::juce_wchar) 0x00b7) + " ")
               .replace ("\"S\"", juce::String::charToString ((juce::juce_wchar) 0x201c) + "S"
                                      + juce::String::charToString ((juce::juce_wchar) 0x201d));
}
} // namespace

void ReductionBallistics::advance (float dt, float measuredReductionDb, float gainReductionDb, bool sibilanceActive) noexcept
{
    // Each value rises by the return rate, capped at 0, but jumps at once to any deeper cut. From
    // -6 dB with dt 0.05 it would rise to -5, but a measured -5.5 holds it at -5.5.
    readoutDb = juce::jmin (juce::jmin (readoutDb + returnDbPerSecond * dt, 0.0f), sanitisedCut (measuredReductionDb));
    meterDb = juce::jmin (juce::jmin (meterDb + returnDbPerSecond * dt, 0.0f), sanitisedCut (gainReductionDb));

    // While the meter is at or below the tick, the tick rides on it and the hold restarts.
    if (peakDb >= meterDb)
    {
        peakDb = meterDb;
        peakHold = peakHoldSeconds;
    }
    else
    {
        // Otherwise the hold counts down, and once it has run out the tick climbs toward 0 dB.
        peakHold -= dt;
        if (peakHold < 0.0f)
            peakDb = juce::jmin (peakDb + peakReturnDbPerSecond * dt, 0.0f);
    }

    // Refilled while sibilance is active, otherwise counted down without a floor.
    lampTime = sibilanceActive ? lampSeconds : lampTime - dt;
}

// Starting from the history's current total means frames recorded before the panel existed are
// never counted as vowels.
ReductionPanel::ReductionPanel (TemolanAudioProcessor& p, const LevelHistory& levelHistory)
    : processor (p),
      history (levelHistory),
      range (p.getParameterTree().getRawParameterValue (parameterTable[pRange].id)),
      lastTotalFrames (levelHistory.totalFrames)
{
    setTitle ("Reduction");
    setTooltip (tr ("How much of the sibilance band is taken away now, and how TEMOLAN has worked so far. Click to reset the numbers."));
}

int ReductionPanel::latencyTenthsOfMs (int latencySamples, double sampleRate) noexcept
{
    // A zero, negative or non-finite rate falls back to 48 kHz. For example, 256 samples at 48000
    // Hz is 5.333 ms, which gives 53 tenths.
    const double rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
    return roundTenths ((double) latencySamples * 1000.0 / rate);
}

juce::String ReductionPanel::tenthsText (int tenths, const char* unit)
{
    // Turns tenths back into one decimal: 53 with " ms" gives "5.3 ms".
    return juce::String ((double) tenths / 10.0, 1) + unit;
}

int ReductionPanel::glowAlpha (float glowLevel) noexcept
{
    // The halo alpha is a fifth of the glow level: the full level 1.0 gives 51.
    return juce::roundToInt (255.0f * juce::jlimit (0.0f, 1.0f, 0.2f * glowLevel));
}

float ReductionPanel::currentRange() const noexcept
{
    // The range parameter pointer may be null, in which case 6 dB is shown.
    return range != nullptr ? range->load() : 6.0f;
}

// The regions serve both as tick()'s repaint targets and as paintLiveLayer's clip tests, so each
// must cover everything its painter draws.
juce::Rectangle<int> ReductionPanel::lampRegion() const noexcept       { return { getWidth() - 74, 11, 58, 22 }; }
juce::Rectangle<int> ReductionPanel::readoutRegion() const noexcept    { return { 15, 42, getWidth() - 32, 96 }; }
juce::Rectangle<int> ReductionPanel::meterRegion() const noexcept      { return { 12, 148, 76, getHeight() - 162 }; }
juce::Rectangle<int> ReductionPanel::statisticsRegion() const noexcept { return { 92, 150, getWidth() - 106, 188 }; }

void ReductionPanel::countVowelFrames()
{
    // Takes the frames added since the last call, but no more than the history holds; frames that
    // were overwritten before this call are skipped.
    const auto fresh = juce::jmin ((juce::int64) history.count, history.totalFrames - lastTotalFrames);

    // Walks the fresh frames from age fresh - 1 down to age 0.
    for (int age = (int) fresh - 1; age >= 0; --age)
    {
        const auto& frame = frameAtAge (history, age);
        // Voiced sound that is not a sibilant: what the band cut should leave alone. A frame in
        // which a listen mode hid the processed voice says nothing about it.
        if (! frame.active && ! frame.listening && frame.inputDb > -50.0f && frame.bandDb > -70.0f && std::isfinite (frame.bandReductionDb))
        {
            ++vowelFrames;
            vowelSumDb += frame.bandReductionDb;
        }
    }

    // Marks these frames as consumed, so the next call takes only newer ones.
    lastTotalFrames = history.totalFrames;
}

// The counts are rounded to tenths here, so that comparing with snapshot reflects the shown text.
// With no vowel frames yet, the vowel average reads 0.
ReductionPanel::Statistics ReductionPanel::readStatistics (float rangeDb) const
{
    const auto& meter = processor.getBandMeter();
    return { meter.eventCount.load(),
             roundTenths (meter.averageCutDb.load()),
             roundTenths (meter.deepestCutDb.load()),
             vowelFrames > 0 ? roundTenths (vowelSumDb / (double) vowelFrames) : 0,
             roundTenths (rangeDb),
             latencyTenthsOfMs (processor.getLatencyInForce(), processor.getSampleRate()) };
}

void ReductionPanel::tick()
{
    const float dt = tickInterval.advance();

    ballistics.advance (dt, processor.getMeasuredReductionDb(), processor.getGainReductionDb(),
                        processor.isSibilanceActive());
    countVowelFrames();

    // Readout key in tenths. The glow level snaps to twelfths of a 0 to 6 dB cut: a -3 dB readout
    // gives 6/12 = 0.5.
    const int key = roundTenths (ballistics.readoutDb);
    const float level = (float) juce::roundToInt (juce::jlimit (0.0f, 1.0f, -ballistics.readoutDb / 6.0f) * 12.0f) / 12.0f;
    if (key != readoutKey || level != glowLevel)
    {
        readoutKey = key;
        glowLevel = level;
        repaint (readoutRegion());
    }

    // The region repaints only when the lamp flips, not on every countdown step.
    if (ballistics.lampLit() != lampOn)
    {
        lampOn = ballistics.lampLit();
        repaint (lampRegion());
    }

    const float rangeDb = currentRange();
    // Small moves wait for the next step, but never across the line below which the bar and
    // the peak tick are drawn, or a tick would stay on screen after the cut has ended.
    const auto drawn = [] (float dB) { return -dB > meterDrawnBelowDb; };
    // Changes under 0.08 dB wait for later ticks. A range change always repaints, because the
    // marker moves with it.
    if (std::abs (ballistics.meterDb - lastMeterDb) > 0.08f || std::abs (ballistics.peakDb - lastPeakDb) > 0.08f
        || drawn (ballistics.meterDb) != drawn (lastMeterDb) || drawn (ballistics.peakDb) != drawn (lastPeakDb)
        || rangeDb != lastRange)
    {
        lastMeterDb = ballistics.meterDb;
        lastPeakDb = ballistics.peakDb;
        repaint (meterRegion());
    }

    // A range move too small to change its text still has to be taken up, or the meter
    // would repaint on every tick.
    const auto values = readStatistics (rangeDb);
    // The range is recorded only here, so a range move that changes no statistic text still
    // updates lastRange and stops the meter condition above from firing on every tick.
    if (values != snapshot || rangeDb != lastRange)
    {
        snapshot = values;
        lastRange = rangeDb;
        repaint (statisticsRegion());
    }
}

void ReductionPanel::mouseDown (const juce::MouseEvent&)
{
    // The band meter's own counters are only flagged for reset here. The vowel sums and the peak
    // tick belong to the panel and are cleared at once.
    processor.getBandMeter().resetRequested.store (true);
    vowelSumDb = 0.0;
    vowelFrames = 0;
    // With the peak at 0, the next advance finds it at or above the meter and snaps it to the
    // current cut.
    ballistics.peakDb = 0.0f;
    repaint();
}

void ReductionPanel::paintStaticLayer (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    const auto caption = fittedCaption (tr ("REMOVED FROM \"S\" - NOW"));
    g.setFont (fontThatFits (caption, w - 40.0f, legibleFont (g, getFont (9.0f, 400, 0.16f)),
                             legibleFont (g, getFont (8.5f, 400, 0.04f))));
    g.setColour (Palette::textDim);
    drawText (g, caption, juce::Rectangle<float> (15.0f, 112.0f, w - 32.0f, 12.0f), juce::Justification::centred, false);

    // The track stretches with the panel height. The scale below maps 12 dB onto h - 204 pixels
    // starting at y 161, the same span paintMeter uses for the bar.
    const juce::Rectangle<float> track (46.0f, 158.0f, 24.0f, juce::jmax (h - 198.0f, 0.0f));
    g.setColour (juce::Colour (0xbf040814u));
    g.fillRoundedRectangle (track, 7.0f);
    g.setColour (juce::Colour (0x1fa0beffu));
    g.drawRoundedRectangle (track, 7.0f, 1.0f);

    const auto scaleFont = getFont (9.0f, 400, 0.0f);
    g.setFont (scaleFont);
    // Scale labels run every 3 dB, from 0 to -12.
    for (int k = 0; k <= 12; k += 3)
    {
        const float y = 161.0f + (float) k * (h - 204.0f) / meterSpanDb;
        g.setColour (Palette::textDim);
        drawText (g, formatNumber ((float) -k, 0), juce::Rectangle<float> (12.0f, y - 6.5f, 25.0f, 13.0f),
                    juce::Justification::centredRight, false);
        g.setColour (juce::Colour (0x40a0beffu));
        g.fillRect (juce::Rectangle<float> (40.0f, (float) juce::roundToInt (y), 4.0f, 1.0f));
    }

    g.setColour (Palette::textDim);
    drawText (g, "GR  dB", juce::Rectangle<float> (32.0f, h - 33.0f, 52.0f, 13.0f), juce::Justification::centred, false);

    // One font for every row: the smaller one for all when any label needs it. A label that is
    // still too wide (at the smallest sizes, where the font is held at its legible minimum)
    // takes two lines of its row.
    const auto labelFont = legibleFont (g, getFont (10.5f, 400, 0.0f));
    const auto smallLabelFont = legibleFont (g, getFont (9.0f, 400, 0.0f));
    // If even one label is too wide, every row takes the smaller font, so the rows stay uniform.
    auto rowFont = labelFont;
    for (const auto* rowLabel : rowLabels)
        if (measureTextWidth (labelFont, tr (rowLabel)) > w - 172.0f)
            rowFont = smallLabelFont;

    for (int i = 0; i < numStatistics; ++i)
    {
        const float y = firstRowY + rowHeight * (float) i;
        const auto label = tr (rowLabels[i]);
        g.setFont (rowFont);
        g.setColour (Palette::textDim);
        // A label that is still too wide after the downsizing is wrapped onto two lines within its
        // row.
        if (measureTextWidth (rowFont, label) > w - 166.0f)
            drawFittedText (g, label, juce::Rectangle<float> (92.0f, y, w - 166.0f, rowHeight).toNearestInt(),
                            juce::Justification::centredLeft, 2);
        else
            drawText (g, label, juce::Rectangle<float> (92.0f, y, w - 166.0f, rowHeight), juce::Justification::centredLeft, true);

        // Separators are drawn between rows only, with none under the last row.
        if (i < numStatistics - 1)
        {
            g.setColour (Palette::wellBorder);
            g.fillRect (juce::Rectangle<float> (92.0f, y + 29.0f, w - 110.0f, 1.0f));
        }
    }

    const auto hint = tr ("click the numbers to reset");
    const auto hintFont = fontThatFits (hint, w - 110.0f, legibleFont (g, getFont (10.0f, 400, 0.0f)),
                                        legibleFont (g, getFont (8.5f, 400, 0.0f)));
    g.setFont (hintFont);
    g.setColour (Palette::grid);
    // Held at its legible minimum a long hint takes a second line below the first.
    if (measureTextWidth (hintFont, hint) > w - 102.0f)
        drawFittedText (g, hint, juce::Rectangle<float> (92.0f, 350.0f, w - 102.0f, 28.0f).toNearestInt(),
                        juce::Justification::topLeft, 2);
    else
        drawText (g, hint, juce::Rectangle<float> (92.0f, 350.0f, w - 102.0f, 14.0f), juce::Justification::centredLeft, true);
}

void ReductionPanel::paintLiveLayer (juce::Graphics& g)
{
    // Because tick() repaints single regions, each part is painted only when its region overlaps
    // the clip.
    const auto clip = g.getClipBounds();
    if (clip.intersects (lampRegion()))
        paintLamp (g);
    if (clip.intersects (readoutRegion()))
        paintReadout (g);
    if (clip.intersects (meterRegion()))
        paintMeter (g);
    if (clip.intersects (statisticsRegion()))
        paintStatistics (g);
}

void ReductionPanel::paintLamp (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto font = legibleFont (g, getFont (9.0f, 600, 0.12f));
    const juce::Rectangle<float> pill (w - 73.5f, 11.5f, 57.0f, 21.0f);

    g.setColour (lampOn ? Palette::amber.withAlpha ((juce::uint8) 0x24) : juce::Colour (0xffffffffu).withAlpha ((juce::uint8) 0x05));
    g.fillRoundedRectangle (pill, 10.5f);
    g.setColour (lampOn ? Palette::amber.withAlpha ((juce::uint8) 0x8c) : Palette::hairline);
    g.drawRoundedRectangle (pill, 10.5f, 1.0f);

    const float tw = measureTextWidth (font, "ESS");
    // The dot and the text are centred together as one group of width tw + 12 about x = w - 44.
    const float x0 = w - 44.0f - (tw + 12.0f) / 2.0f;
    drawGlowDot (g, { x0 + 3.0f, 22.0f }, 6.0f, lampOn ? Palette::amber : Palette::textFaint, lampOn ? 1.0f : 0.0f);

    g.setFont (font);
    g.setColour (lampOn ? Palette::amberLight : Palette::textFaint);
    drawText (g, "ESS", juce::Rectangle<float> (x0 + 12.0f, 11.5f, tw + 12.0f, 21.0f), juce::Justification::centredLeft, false);
}

void ReductionPanel::paintReadout (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const float cx = (w - 32.0f) / 2.0f + 15.0f;

    // At glow level 0 no halo is drawn at all.
    if (glowLevel > 0.0f)
    {
        // The halo is painted once per level into an image at the offset inside a pixel it
        // lands on, and copied from there on whole pixels.
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (scale > 0.0f)
        {
            const auto offset = pixelOffsetInWindow (*this, scale);
            // Corner of the halo image, one physical pixel up and left of where the readout's glow
            // area (17, 44) falls on screen.
            const juce::Point<int> corner ((int) std::floor (17.0f * scale + offset.x) - 1, (int) std::floor (44.0f * scale + offset.y) - 1);
            const auto& image = findReadoutGlow (scale, offset, corner);
            const auto at = corner.toFloat() - offset;
            // If the layer cannot be composed over the canvas picture, the cached image is copied
            // straight onto whole pixels.
            if (! drawLayerOverCanvasPicture (g, *this, image, at, glowOverPicture))
                drawOnWholePixels (g, image, at, scale);
        }
    }

    // The text comes from readoutKey rather than the live ballistics, so it matches what triggered
    // the repaint: -35 shows as -3.5.
    const auto text = formatNumber ((float) readoutKey / 10.0f, 1);
    const auto big = getFont (46.0f, 300, 0.01f);
    const auto unit = getFont (15.0f, 400, 0.0f);
    const float numW = measureTextWidth (big, text);
    const float unitW = measureTextWidth (unit, "dB");
    // The number and its "dB" unit are centred together as one group with a 5 px gap.
    const float x = cx - (numW + 5.0f + unitW) / 2.0f;

    g.setFont (big);
    g.setColour (Palette::amberLight);
    drawText (g, text, juce::Rectangle<float> (x - 4.0f, 46.0f, numW + 8.0f, big.getHeight()), juce::Justification::centred, false);

    g.setFont (unit);
    g.setColour (Palette::textDim);
    drawText (g, "dB", juce::Rectangle<float> (x + numW + 5.0f, 46.0f + 0.76f * big.getHeight() - 0.78f * unit.getHeight(),
                                              unitW + 6.0f, unit.getHeight()),
                juce::Justification::centredLeft, false);
}

const juce::Image& ReductionPanel::findReadoutGlow (float scale, juce::Point<float> offset, juce::Point<int> corner)
{
    const auto w = (float) getWidth();
    // Three spare pixels on each side cover the one-pixel corner shift and the rounding up.
    const int width = (int) std::ceil (juce::jmax (w - 36.0f, 0.0f) * scale) + 3;
    const int height = (int) std::ceil (92.0f * scale) + 3;
    // The cache key includes the pixel basis and the glow level, so each of the twelve levels is
    // cached separately, and a move or rescale builds a new image.
    const GlowKey key { pictureBasisOfPixels (*this, { corner.x, corner.y, width, height }, scale, offset), glowLevel };

    return readoutGlows.get (key, [&] (juce::Image& image)
    {
        makeBlankImage (image, width, height);
        juce::Graphics glowG (image);
        glowG.addTransform (drawingInto (corner, scale, offset));

        // A round glow squashed about its centre line into a flat halo behind the number.
        const float cx = (w - 32.0f) / 2.0f + 15.0f;
        juce::FillType glow (juce::ColourGradient (Palette::amber.withAlpha ((juce::uint8) glowAlpha (glowLevel)), cx, 78.0f,
                                                   Palette::amber.withAlpha ((juce::uint8) 0), cx + 96.0f, 78.0f, true));
        // Scales y by 0.42 about y = 78 (0.42 × 78 + 45.24 = 78), so the 96 px radial gradient
        // becomes a halo about 40 px tall.
        glow.transform = juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, 0.42f, 45.24f);
        glowG.setFillType (glow);
        glowG.fillRect (juce::Rectangle<float> (17.0f, 44.0f, juce::jmax (w - 36.0f, 0.0f), 92.0f));
    });
}

void ReductionPanel::paintMeter (juce::Graphics& g)
{
    const float scaleH = (float) getHeight() - 204.0f;

    // Uses the values stored at the last repaint, so the bar matches the test in tick() that asked
    // for it.
    if (-lastMeterDb > meterDrawnBelowDb)
    {
        // At -6 dB with scaleH 200, f is 0.5 and the bar is 99 px; a barely visible cut still gets
        // 1.5 px.
        const float f = juce::jlimit (0.0f, 1.0f, -lastMeterDb / meterSpanDb);
        const float barH = juce::jmax (scaleH * f - 1.0f, 1.5f);

        g.setColour (Palette::amber.withAlpha ((juce::uint8) 0x2e));
        g.fillRoundedRectangle (juce::Rectangle<float> (47.0f, 159.0f, 22.0f, juce::jmax (barH + 6.0f, 0.0f)), 6.0f);
        g.setGradientFill (juce::ColourGradient::vertical (Palette::amberLight, 158.0f, Palette::amber, barH + 162.0f));
        g.fillRoundedRectangle (juce::Rectangle<float> (50.0f, 162.0f, 16.0f, barH), juce::jmin (barH / 2.0f, 4.0f));
    }

    if (-lastPeakDb > meterDrawnBelowDb)
    {
        g.setColour (Palette::amberLight);
        g.fillRect (juce::Rectangle<float> (50.0f, 161.0f + juce::jlimit (0.0f, 1.0f, -lastPeakDb / meterSpanDb) * scaleH, 16.0f, 1.5f));
    }

    const float rangeDb = currentRange();
    // The range marker sits at the range's depth on the scale: 6 dB lands halfway down, and NaN
    // puts it at the top.
    const float y = 161.0f + (std::isnan (rangeDb) ? 0.0f : juce::jlimit (0.0f, 1.0f, rangeDb / meterSpanDb)) * scaleH;
    juce::Path marker;
    marker.addTriangle (72.0f, y, 79.0f, y - 4.5f, 79.0f, y + 4.5f);
    g.setColour (Palette::accent);
    g.fillPath (marker);
    g.fillRect (juce::Rectangle<float> (46.0f, y - 0.5f, 24.0f, 1.0f));
}

void ReductionPanel::paintStatistics (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const juce::String texts[] = {
        juce::String (snapshot[eventsTamed]),
        formatNumber ((float) snapshot[averageCut] / 10.0f, 1) + " dB",
        formatNumber ((float) snapshot[deepestCut] / 10.0f, 1) + " dB",
        formatNumber ((float) snapshot[vowelsTouched] / 10.0f, 1) + " dB",
        tenthsText (snapshot[rangeSetting], " dB"),
        tenthsText (snapshot[latency], " ms"),
    };
    // The vowel figure turns green while the average cut on vowels is shallower than -1.0 dB (more
    // than -10 tenths).
    const juce::Colour colours[] = {
        Palette::text, Palette::text, Palette::amberLight,
        snapshot[vowelsTouched] > -10 ? Palette::green : Palette::amberLight,
        Palette::text, Palette::text,
    };

    g.setFont (getFont (13.0f, 600, 0.0f));
    for (int i = 0; i < numStatistics; ++i)
    {
        g.setColour (colours[i]);
        drawText (g, texts[i], juce::Rectangle<float> (w - 88.0f, firstRowY + rowHeight * (float) i, 70.0f, rowHeight),
                    juce::Justification::centredRight, false);
    }
}
} // namespace temolan
