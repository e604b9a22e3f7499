/*
 * Draws the sibilance spectrum panel: grid, the band between the frequency and band-top
 * parameters, the threshold line, the input and output curves with the removed area between them,
 * and a reduction reading. tick reads the analyser and the processor, and rebuilds column levels
 * and cached paths when something moved. It then repaints either the whole panel or only the boxes
 * where curves or the reading changed. The shown* curves and values record what the last decision
 * put on screen: the next tick compares against them, and paintLiveLayer draws the band from them.
 * With keepImages set, the threshold and edge decorations and the tag texts come from kept images
 * and glyph layouts.
 */
#include "ui/editor/SpectrumPanel.h"

#include "engine/ParameterTable.h"
#include "processor/TemolanAudioProcessor.h"
#include "ui/editor/PanelDrawing.h"
#include "ui/editor/SpectrumAnalyser.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/SectionHost.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

#include <cmath>
#include <limits>

namespace temolan
{
namespace
{
const juce::Colour gridLineColour { 0x12a0beffu };

juce::ColourGradient verticalGradient (juce::Colour topColour, float topY, juce::Colour bottomColour, float bottomY)
{
    // x is 0 at both ends, so the colour depends on y alone; addMovedCurveAreas relies on this
    // when it leaves the fill under both curves unrepainted.
    return juce::ColourGradient (topColour, 0.0f, topY, bottomColour, 0.0f, bottomY, false);
}

float finiteOrZero (float value)
{
    // A non-finite reading counts as no reduction.
    return std::isfinite (value) ? value : 0.0f;
}
} // namespace

SpectrumPanel::SpectrumPanel (TemolanAudioProcessor& p, const SpectrumAnalyser& a)
    : processor (p), analyser (a),
      frequencyParam (p.getParameterTree().getParameter (parameterTable[pFrequency].id)),
      bandTopParam (p.getParameterTree().getParameter (parameterTable[pBandTop].id)),
      thresholdParam (p.getParameterTree().getParameter (parameterTable[pThreshold].id))
{
    setTitle ("Sibilance spectrum");
    // Sizes every curve list and path for the current bounds before the first tick copies into
    // them.
    resized();
}

SpectrumPanel::~SpectrumPanel()
{
    endGestures();
}

// Parameters hold normalised 0..1 values; these give them in their own units.
float SpectrumPanel::frequency() const { return frequencyParam->convertFrom0to1 (frequencyParam->getValue()); }
float SpectrumPanel::bandTop() const { return bandTopParam->convertFrom0to1 (bandTopParam->getValue()); }
float SpectrumPanel::threshold() const { return thresholdParam->convertFrom0to1 (thresholdParam->getValue()); }

BandLayout SpectrumPanel::currentBandLayout() const
{
    return computeBandLayout (geometry(), frequency(), bandTop(), threshold());
}

int SpectrumPanel::zoneAt (juce::Point<float> position) const
{
    return bandZoneAt (geometry(), frequency(), bandTop(), threshold(), position);
}

void SpectrumPanel::resized()
{
    const auto n = (size_t) geometry().numColumns();
    for (auto* list : { &inputCurve, &outputCurve, &inputWork, &outputWork, &shownInputCurve, &shownOutputCurve })
        list->assign (n, silentCurveDb);
    columnBins.assign (n, { 0.0f, 0.0f });
    // The next readSources then sees a changed frame count, and a changed rate unless the analyser
    // reports 0. It recomputes the bins and rebuilds both curves.
    lastSampleRate = 0.0;
    lastFrameCount = -1;
    rebuildCurvePaths();
}

void SpectrumPanel::rebuildCurvePaths()
{
    const auto geo = geometry();
    // outputArea is closed along the bottom for the fill; the open lines feed the strokes below.
    makeCurvePath (geo, outputCurve, true, outputArea);
    makeCurvePath (geo, inputCurve, false, inputLine);
    makeCurvePath (geo, outputCurve, false, outputLine);
    makeRemovedAreaPath (geo, inputCurve, outputCurve, removedArea);

    // Strokes are built once here, so each paint only fills ready paths.
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (inputStroke, inputLine);
    juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outputGlow, outputLine);
    juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outputStroke, outputLine);
}

void SpectrumPanel::tick()
{
    // What the screen shows (or will show once the repaints asked for so far are done).
    std::copy (inputCurve.begin(), inputCurve.end(), shownInputCurve.begin());
    std::copy (outputCurve.begin(), outputCurve.end(), shownOutputCurve.begin());
    // Kept so the tag's old box can be repainted when the reading changes.
    const float previousReduction = shownReduction;
    valuesMoved = false;

    // Nothing read differs from the screen, so nothing repaints.
    if (! readSources())
        return;

    // A parameter or enable change moves the band, labels and lines across the panel, so the whole
    // panel repaints.
    if (valuesMoved)
        repaint();
    else
        repaintWhereMoved (previousReduction);
}

void SpectrumPanel::repaintWhereMoved (float previousReduction)
{
    movedAreas.clear();
    addMovedCurveAreas (geometry());
    // Only the curve boxes are merged; the tag boxes are added afterwards and never join a merge.
    mergeMovedRuns();

    // The tag sits on the curves and shows the reading: where it was and where it goes.
    movedAreas.addWithoutMerging (reductionTagArea (shownInputCurve, shownOutputCurve, previousReduction));
    movedAreas.addWithoutMerging (reductionTagArea (inputCurve, outputCurve, shownReduction));

    for (const auto& area : movedAreas)
        repaint (area);
}

void SpectrumPanel::mergeMovedRuns()
{
    // Every extra rectangle in a repaint's clip costs each fill of the paint a pass over it, so
    // many small boxes paint slower than one around them all. But a voice's curves fall from
    // the top of the plot on the left to its bottom on the right: one box around them all
    // repaints the empty corners too. Neighbouring runs merge where that adds little area, and
    // then the cheapest merges go on until a few boxes are left.
    constexpr int mostBoxes = 4;
    // In square pixels: a merge that adds at most 2500, e.g. a 50 x 50 gap, is still taken when
    // four boxes or fewer remain.
    constexpr juce::int64 smallWaste = 2500;
    const auto area = [] (juce::Rectangle<int> r) { return (juce::int64) r.getWidth() * r.getHeight(); };
    const auto waste = [&area] (juce::Rectangle<int> a, juce::Rectangle<int> b) { return area (a.getUnion (b)) - area (a) - area (b); };

    movedRuns.clearQuick();
    for (const auto& run : movedAreas)
        movedRuns.add (run);

    // Each round merges the adjacent pair whose union adds the least area. Two 20 x 30 boxes side
    // by side at the same height waste 0; overlapping pairs waste less than 0 and go first.
    while (movedRuns.size() > 1)
    {
        int cheapest = 0;
        for (int i = 1; i + 1 < movedRuns.size(); ++i)
            if (waste (movedRuns[i], movedRuns[i + 1]) < waste (movedRuns[cheapest], movedRuns[cheapest + 1]))
                cheapest = i;
        // Stops once at most four boxes remain and the cheapest merge would cost more than
        // smallWaste.
        if (movedRuns.size() <= mostBoxes && waste (movedRuns[cheapest], movedRuns[cheapest + 1]) > smallWaste)
            break;
        movedRuns.set (cheapest, movedRuns[cheapest].getUnion (movedRuns[cheapest + 1]));
        movedRuns.remove (cheapest + 1);
    }

    // Overlaps are left to the window, which merges every repaint it is asked for.
    movedAreas.clear();
    for (const auto& box : movedRuns)
        movedAreas.addWithoutMerging (box);
}

void SpectrumPanel::addMovedCurveAreas (const SpectrumGeometry& geo)
{
    // Columns in runs: each run repaints from the highest to the lowest point its curves had
    // or have, widened by the strokes' reach. Below both curves the filled area's gradient
    // depends on the height alone, so nothing there changes; the last run reaches the bottom,
    // where the area's closing edge runs from the last column down to the plot's corner. The
    // first column's closing edge is upright: below both of its points it stays the same.
    constexpr int columnsPerArea = 12;
    // How far the strokes may reach past a point, added on every side of a box.
    constexpr float reach = 4.0f;
    const int n = (int) juce::jmin (inputCurve.size(), outputCurve.size(), shownInputCurve.size(), shownOutputCurve.size());
    const auto pointY = [&geo] (float db) { return juce::jmin (geo.dbToY (db), geo.bottom()); };

    for (int first = 0; first < n; first += columnsPerArea)
    {
        // Runs share their end column: with 187 columns they are 0..12, 12..24, and so on up to
        // 180..186.
        const int last = juce::jmin (n - 1, first + columnsPerArea);
        bool moved = false;
        // y grows downward: high collects the smallest y, low the largest.
        float high = std::numeric_limits<float>::max(), low = std::numeric_limits<float>::lowest();

        // One column either side is included, because a point's segments to its neighbours change
        // when a neighbour moves.
        for (int i = juce::jmax (0, first - 1); i <= juce::jmin (n - 1, last + 1); ++i)
        {
            const auto k = (size_t) i;
            // A level that moves only beyond the scale's ends draws the same points: the quiet
            // top of the spectrum, which takes every new analysis, repaints nothing down there.
            moved = moved || pointY (inputCurve[k]) != pointY (shownInputCurve[k])
                    || pointY (outputCurve[k]) != pointY (shownOutputCurve[k])
                    || isRemovedColumn (inputCurve[k], outputCurve[k]) != isRemovedColumn (shownInputCurve[k], shownOutputCurve[k]);
            for (float db : { inputCurve[k], shownInputCurve[k], outputCurve[k], shownOutputCurve[k] })
            {
                const float y = pointY (db);
                high = juce::jmin (high, y);
                low = juce::jmax (low, y);
            }
        }

        if (! moved)
            continue;

        if (last == n - 1)
            low = geo.bottom();

        // The first run starts at the component's left edge and the last ends at its right edge,
        // beyond the plot's own edges.
        const float left = first == 0 ? 0.0f : geo.columnX (first) - reach;
        const float right = last == n - 1 ? (float) getWidth() : geo.columnX (last) + reach;
        movedAreas.addWithoutMerging (juce::Rectangle<float>::leftTopRightBottom (left, high - reach, right, low + reach)
                                          .getSmallestIntegerContainer());
    }
}

bool SpectrumPanel::readSources()
{
    bool changed = false;

    // A new frame count means the analyser holds a new analysis.
    if (analyser.frameCount != lastFrameCount)
    {
        lastFrameCount = analyser.frameCount;
        // With fewer than two columns, no curve is built.
        if (columnBins.size() >= 2)
        {
            // Bins are remapped only when the rate changes, or after resized cleared
            // lastSampleRate.
            if (analyser.sampleRate != lastSampleRate)
            {
                lastSampleRate = analyser.sampleRate;
                computeColumnBins (geometry(), lastSampleRate, columnBins);
            }
            const bool inputMoved = rebuildCurve (analyser.spectraDb[0], columnBins, inputWork, inputCurve);
            const bool outputMoved = rebuildCurve (analyser.spectraDb[1], columnBins, outputWork, outputCurve);
            changed = inputMoved || outputMoved;
            // Paths are rebuilt only if a curve moved.
            if (changed)
                rebuildCurvePaths();
        }
    }

    // Deeper reductions show at once; the reading recovers by 0.2 dB a tick.
    const float measured = finiteOrZero (processor.getMeasuredReductionDb());
    // With follower -6 and reading -2 the result is -5.8; with reading -8 it jumps to -8. It never
    // rises above 0.
    reductionFollower = juce::jmin (juce::jmin (reductionFollower + 0.2f, 0.0f), measured);
    // Rounded to tenths, so a change under 0.05 dB cannot trigger a repaint.
    const float reduction = (float) std::round (reductionFollower * 10.0f) * 0.1f;

    const float f = frequency(), t = bandTop(), th = threshold();
    const bool enabled = processor.isEngineEnabled();

    if (f != shownFrequency || t != shownBandTop || th != shownThreshold || reduction != shownReduction
        || enabled != shownEngineEnabled)
    {
        // A change of the reading alone leaves valuesMoved false, so only curve and tag boxes
        // repaint.
        valuesMoved = valuesMoved || f != shownFrequency || t != shownBandTop || th != shownThreshold
                      || enabled != shownEngineEnabled;
        shownFrequency = f;
        shownBandTop = t;
        shownThreshold = th;
        shownReduction = reduction;
        shownEngineEnabled = enabled;
        // True even when the curves stayed, so tick still repaints changed values.
        return true;
    }
    return changed;
}

void SpectrumPanel::paintStaticLayer (juce::Graphics& g)
{
    const auto geo = geometry();
    const int h = getHeight(), w = getWidth();
    g.setFont (getFont (9.0f, 400, 0.0f));

    for (float f : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
    {
        // Rounded to a pixel and filled as a 1 px rect, so each grid line covers exactly one pixel
        // column.
        const float x = (float) juce::roundToInt (geo.freqToX (f)) + 0.5f;
        g.setColour (gridLineColour);
        g.fillRect (x - 0.5f, SpectrumGeometry::top, 1.0f, geo.plotH);

        // 20 Hz and 20 kHz get a line but no label.
        if (f > 20.0f && f < 20000.0f)
        {
            // 1000 and up show as "1k", "2k" and so on.
            const auto text = f < 1000.0f ? juce::String (juce::roundToInt (f))
                                          : juce::String (juce::roundToInt (f / 1000.0f)) + "k";
            g.setColour (Palette::grid);
            drawText (g, text, juce::Rectangle<float> (x - 20.0f, (float) h - 17.0f, 40.0f, 13.0f),
                        juce::Justification::centred, false);
        }
    }

    for (int db : { 0, -12, -24, -36, -48, -60 })
    {
        // Level lines every 12 dB from 0 to -60, labelled to the right of the plot.
        const float y = (float) juce::roundToInt (geo.dbToY ((float) db)) + 0.5f;
        g.setColour (gridLineColour);
        g.fillRect (SpectrumGeometry::left, y - 0.5f, geo.plotW, 1.0f);
        g.setColour (Palette::grid);
        drawText (g, db == 0 ? juce::String ("0 dB") : formatNumber ((float) db, 0),
                    juce::Rectangle<float> ((float) w - 40.0f, y - 7.0f, 32.0f, 13.0f),
                    juce::Justification::centredRight, false);
    }
}

void SpectrumPanel::paintLiveLayer (juce::Graphics& g)
{
    const auto geo = geometry();
    const auto layout = currentBandLayout();
    const bool enabled = processor.isEngineEnabled();

    // The band follows the values of the last repaint decision, so it moves with the
    // tick; before the first tick those are not yet set.
    const float bandStart = shownFrequency > 0.0f ? shownFrequency : frequency();
    const float bandEnd = shownBandTop > 0.0f ? shownBandTop : bandTop();
    const int fx = juce::roundToInt (geo.freqToX (bandStart));
    const int tx = juce::roundToInt (geo.freqToX (bandEnd));

    paintBand (g, geo, fx, tx);
    // With the engine off, the curves are hidden and the rate notice is drawn instead.
    if (enabled)
        paintCurves (g, geo);
    // The kept image needs a known pixel scale; otherwise the threshold and edges are drawn in
    // place.
    if (keepImages && g.getInternalContext().getPhysicalPixelScaleFactor() > 0.0f)
    {
        paintKeptDecorations (g, geo, layout, fx, tx);
    }
    else
    {
        paintThreshold (g, layout, fx, tx);
        paintEdges (g, geo, layout, fx, tx);
    }
    // The tag needs a reduction of at least 0.5 dB and a band wider than 44 px, the limits
    // reductionTagArea also uses.
    if (enabled && shownReduction <= -0.5f && tx - fx > 44)
        paintReductionTag (g, geo, layout.thresholdLineY());
    if (! enabled)
        paintRateNotice (g, geo, fx);
}

void SpectrumPanel::paintKeptDecorations (juce::Graphics& g, const SpectrumGeometry& geo, const BandLayout& layout, int fx, int tx)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto offset = pixelOffsetInWindow (*this, scale);

    // Where the threshold line, its label and the edges may put ink, generously: outside these
    // areas the kept image is empty and is not copied.
    decorationAreas.clear();
    const auto add = [this] (juce::Rectangle<float> r) { decorationAreas.add (r.getSmallestIntegerContainer()); };
    const float lineY = layout.thresholdLineY(), top = SpectrumGeometry::top, bottom = geo.bottom();
    // The dashed threshold line, plus 2 px at each end and 3 px above and below.
    add ({ (float) fx - 2.0f, lineY - 3.0f, (float) (tx - fx) + 4.0f, 6.0f });
    add (layout.thresholdLabel.expanded (10.0f, 3.0f));
    for (int x : { fx, tx })
        add ({ (float) x - 4.0f, top - 2.0f, 8.0f, bottom - top + 4.0f });
    add (layout.frequencyLabel.expanded (6.0f));
    add (layout.bandTopLabel.expanded (3.0f));
    add (layout.frequencyHandle.expanded (3.0f));
    add (layout.bandTopHandle.expanded (3.0f));
    // Clipped to the component, so the picture never covers pixels outside it.
    decorationAreas.clipTo (getLocalBounds());

    // Besides the pixel area and edge positions, the key holds the hover and drag zones, which set
    // the highlights. It also holds the raw parameter values, whose label texts can change while
    // fx and tx stay.
    const DecorationsKey key { pictureBasis (*this, decorationAreas.getBounds().toFloat(), scale, offset), fx, tx,
                               hoverZone, dragZone, frequency(), bandTop(), threshold() };
    const auto& area = key.basis.pixels;
    if (area.isEmpty())
        return;

    const auto& image = keptDecorations.get (key, [&] (juce::Image& picture)
    {
        // The picture covers the areas' bounds only; the transform shifts drawing so panel
        // coordinates land on it.
        makeBlankImage (picture, area.getWidth(), area.getHeight());
        juce::Graphics drawing (picture);
        drawing.addTransform (drawingInto (area.getPosition(), scale, offset));
        paintThreshold (drawing, layout, fx, tx);
        paintEdges (drawing, geo, layout, fx, tx);
    });

    // Placed on whole pixels, the image is what drawing in place gives.
    juce::Graphics::ScopedSaveState saved (g);
    // Only the decoration areas are copied; the rest of the picture's bounds leaves the panel
    // untouched.
    g.reduceClipRegion (decorationAreas);
    drawOnWholePixels (g, image, area.getPosition().toFloat() - offset, scale);
}

void SpectrumPanel::paintBand (juce::Graphics& g, const SpectrumGeometry& geo, int fx, int tx)
{
    g.setGradientFill (verticalGradient (Palette::amber.withAlpha (0.17f), SpectrumGeometry::top,
                                         Palette::amber.withAlpha (0.03f), geo.bottom()));
    // At least 1 px wide, so a band whose edges round to the same x still shows.
    g.fillRect ((float) fx, SpectrumGeometry::top, (float) juce::jmax (tx - fx, 1), geo.bottom() - SpectrumGeometry::top);
}

void SpectrumPanel::paintCurves (juce::Graphics& g, const SpectrumGeometry& geo) const
{
    const float top = SpectrumGeometry::top, bottom = geo.bottom();

    g.setGradientFill (verticalGradient (Palette::accent.withAlpha (0.34f), top, Palette::accent.withAlpha (0.02f), bottom));
    // Paint order sets the stacking: output fill, removed area, input stroke, output glow, then
    // the output stroke on top.
    g.fillPath (outputArea);

    if (! removedArea.isEmpty())
    {
        // The gradient runs between the -12 dB and -30 dB heights; beyond them the end colours
        // hold.
        g.setGradientFill (verticalGradient (Palette::amberLight.withAlpha (0.95f), geo.dbToY (-12.0f),
                                             Palette::amber.withAlpha (0.75f), geo.dbToY (-30.0f)));
        g.fillPath (removedArea);
    }

    g.setColour (Palette::focusRing.withAlpha ((juce::uint8) 0x73));
    g.fillPath (inputStroke);
    g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x29));
    g.fillPath (outputGlow);
    g.setColour (Palette::accent.withAlpha (1.0f));
    g.fillPath (outputStroke);
}

void SpectrumPanel::paintThreshold (juce::Graphics& g, const BandLayout& layout, int fx, int tx)
{
    const float lineY = layout.thresholdLineY();
    const bool highlighted = hoverZone == thresholdZone || dragZone == thresholdZone;

    const float dashes[] = { 5.0f, 4.0f };
    g.setColour (Palette::amber);
    // Thicker while hovered or dragged.
    g.drawDashedLine ({ (float) fx, lineY, (float) tx, lineY }, dashes, 2, highlighted ? 1.7f : 1.2f);

    juce::Path pointer;
    // The triangle fills the 6 px gap between the label and the band edge, tip towards the band.
    if (layout.thresholdLabelOnLeft)
        pointer.addTriangle ((float) fx - 3.0f, lineY, (float) fx - 9.0f, lineY - 5.0f, (float) fx - 9.0f, lineY + 5.0f);
    else
        pointer.addTriangle ((float) tx + 3.0f, lineY, (float) tx + 9.0f, lineY - 5.0f, (float) tx + 9.0f, lineY + 5.0f);
    g.fillPath (pointer);

    drawPill (g, layout.thresholdLabel, formatNumber (threshold(), 1) + " dB", getFont (9.5f, 600, 0.0f),
              Palette::plotBackground, Palette::amber.withAlpha ((juce::uint8) (highlighted ? 0xff : 0xcc)),
              Palette::amberLight);
}

void SpectrumPanel::paintEdges (juce::Graphics& g, const SpectrumGeometry& geo, const BandLayout& layout, int fx, int tx)
{
    const float top = SpectrumGeometry::top, lineHeight = geo.bottom() - SpectrumGeometry::top;
    // Hovering or dragging the band interior lights both edges.
    const bool frequencyLit = hoverZone == frequencyZone || hoverZone == bandZone
                              || dragZone == frequencyZone || dragZone == bandZone;
    const bool bandTopLit = hoverZone == bandTopZone || hoverZone == bandZone
                            || dragZone == bandTopZone || dragZone == bandZone;
    const auto labelFont = getFont (10.0f, 600, 0.0f);
    const auto outline = [] (bool lit) { return Palette::amber.withAlpha ((juce::uint8) (lit ? 0xff : 0xb2)); };

    auto drawGrips = [&g] (float x, juce::Rectangle<float> handle, juce::Colour colour)
    {
        g.setColour (colour);
        for (float k : { 5.0f, 9.0f, 13.0f })
            g.fillRect (x - 2.0f, handle.getY() + k - 0.5f, 4.0f, 1.0f);
    };

    // Band top first, so the frequency edge lies on top where they meet.
    {
        const float width = 1.2f + (bandTopLit ? 0.8f : 0.0f);
        g.setColour (Palette::amber.withAlpha (bandTopLit ? 0.9f : 0.6f));
        g.fillRect ((float) tx - width / 2.0f, top, width, lineHeight);

        const auto label = layout.bandTopLabel;
        g.setColour (Palette::plotBackground);
        g.fillRoundedRectangle (label, label.getHeight() / 2.0f);
        g.setColour (outline (bandTopLit));
        g.drawRoundedRectangle (label, label.getHeight() / 2.0f, 1.0f);
        g.setColour (Palette::amberLight);
        g.setFont (labelFont);
        drawText (g, formatEdgeFrequency (bandTop()), label, juce::Justification::centred, false);

        const auto handle = layout.bandTopHandle;
        g.setColour (Palette::plotBackground);
        g.fillRoundedRectangle (handle, 5.0f);
        g.setColour (outline (bandTopLit));
        g.drawRoundedRectangle (handle, 5.0f, 1.0f);
        drawGrips ((float) tx, handle, Palette::amber);
    }

    {
        const float width = 2.0f + (frequencyLit ? 0.8f : 0.0f);
        g.setColour (Palette::amber.withAlpha (1.0f));
        g.fillRect ((float) fx - width / 2.0f, top, width, lineHeight);

        const auto label = layout.frequencyLabel;
        g.setColour (Palette::amber.withAlpha (frequencyLit ? 0.4f : 0.25f));
        // A 3 px halo behind the frequency label, brighter when lit.
        g.fillRoundedRectangle (label.expanded (3.0f), 12.5f);
        g.setColour (Palette::amber.withAlpha (1.0f));
        g.fillRoundedRectangle (label, label.getHeight() / 2.0f);
        g.setColour (Palette::plotShade);
        g.setFont (labelFont);
        drawText (g, formatEdgeFrequency (frequency()), label, juce::Justification::centred, false);

        const auto handle = layout.frequencyHandle;
        g.setColour (Palette::amber);
        g.fillRoundedRectangle (handle, 5.0f);
        drawGrips ((float) fx, handle, Palette::plotShade);
    }
}

float SpectrumPanel::reductionTagTop (const SpectrumGeometry& geo, float lineY, const std::vector<float>& input,
                                      const std::vector<float>& output) const
{
    const int n = (int) juce::jmin (input.size(), output.size());
    // The tag is centred at the band's geometric middle: 4 kHz to 10 kHz gives about 6325 Hz.
    const float c = geo.freqToX (std::sqrt (frequency() * bandTop()));
    // The column nearest that x, clamped into 0 .. n - 1; callers ensure n is above 0.
    const auto i = (size_t) juce::jlimit (0, n - 1, juce::roundToInt ((c - SpectrumGeometry::left) / 3.0f));

    // The first choice is 8 px below the output curve. If the 28 px tag would come within 24 px of
    // the bottom, it goes 36 px above the input curve instead.
    float y = geo.dbToY (output[i]) + 8.0f;
    if (! (geo.bottom() - 24.0f > y + 28.0f))
        y = geo.dbToY (input[i]) - 36.0f;
    const auto onThresholdLine = [lineY] (float top) { return top < lineY + 6.0f && top + 28.0f > lineY - 4.0f; };
    // A tag reaching from 4 px above the line to 6 px below it moves to 34 px above the line.
    if (onThresholdLine (y))
        y = lineY - 34.0f;
    // Never above y 40, just below the edge labels, which end at y 36.
    y = juce::jmax (y, 40.0f);
    // No room above the line under the edge labels: below it, where the backing keeps the tag
    // readable over the curves.
    if (onThresholdLine (y))
        y = lineY + 6.0f;
    return y;
}

juce::Rectangle<int> SpectrumPanel::reductionTagArea (const std::vector<float>& input, const std::vector<float>& output,
                                                      float reduction) const
{
    const auto geo = geometry();
    const int fx = juce::roundToInt (geo.freqToX (shownFrequency));
    const int tx = juce::roundToInt (geo.freqToX (shownBandTop));
    // When the tag would not be drawn, the box is empty.
    if (! shownEngineEnabled || ! (reduction <= -0.5f) || tx - fx <= 44 || juce::jmin (input.size(), output.size()) == 0)
        return {};

    // Wider than the backing of any text the tag shows, and its rounded corners' smoothing.
    const float c = geo.freqToX (std::sqrt (frequency() * bandTop()));
    const float y = reductionTagTop (geo, currentBandLayout().thresholdLineY(), input, output);
    return juce::Rectangle<float> (c - 100.0f, y - 3.0f, 200.0f, 33.0f).getSmallestIntegerContainer();
}

std::pair<const SpectrumPanel::TagText*, const SpectrumPanel::TagText*> SpectrumPanel::tagTextsFor (float pixelScale)
{
    // As drawText lays a text out in its box, here with the tag's centre at x 0 and its top at y 0.
    const auto layOut = [pixelScale] (TagText& laid, const juce::Font& font, const juce::String& text, juce::Rectangle<float> box)
    {
        const auto legible = legibleFont (font, pixelScale);
        laid.width = measureTextWidth (legible, text);
        laid.glyphs.clear();
        laid.glyphs.addCurtailedLineOfText (legible, text, 0.0f, 0.0f, box.getWidth(), false);
        laid.glyphs.justifyGlyphs (0, laid.glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                   juce::Justification::centred);
    };

    auto& kept = keptTagTexts;
    // The caption is laid out again, and every kept reading dropped, when the pixel scale or the
    // language changes.
    if (kept.pixelScale != pixelScale || kept.language != getLanguageChangeCount())
    {
        kept.values.clear();
        layOut (kept.caption, getFont (8.5f, 400, 0.0f), withMiddleDots (tr ("S - SH BAND")), { -60.0f, 14.0f, 120.0f, 12.0f });
        kept.pixelScale = pixelScale;
        kept.language = getLanguageChangeCount();
    }

    // Readings are whole tenths of a dB; a bound keeps odd runs of readings from piling up.
    const int key = juce::roundToInt (shownReduction * 10.0f);
    // -3.4 dB has key -34; each tenth is laid out once, then reused.
    auto found = kept.values.find (key);
    if (found == kept.values.end())
    {
        // At 600 kept readings, the map starts over.
        if (kept.values.size() >= 600)
            kept.values.clear();
        found = kept.values.emplace (key, TagText {}).first;
        layOut (found->second, getFont (11.0f, 600, 0.0f), formatNumber (shownReduction, 1) + " dB", { -50.0f, 0.0f, 100.0f, 15.0f });
    }
    // Pointers into keptTagTexts; they stay valid only until a later call clears or rebuilds what
    // they point to.
    return { &kept.caption, &found->second };
}

void SpectrumPanel::paintReductionTag (juce::Graphics& g, const SpectrumGeometry& geo, float lineY)
{
    const int n = (int) juce::jmin (inputCurve.size(), outputCurve.size());
    if (n == 0)
        return;

    const float c = geo.freqToX (std::sqrt (frequency() * bandTop()));
    const float y = reductionTagTop (geo, lineY, inputCurve, outputCurve);

    if (keepImages)
    {
        // The texts keep their layout for as long as the scale and the language stay.
        const auto [caption, value] = tagTextsFor (g.getInternalContext().getPhysicalPixelScaleFactor());
        // The backing is 12 px wider than the wider text, and 28 px tall from 1 px above the tag's
        // top.
        const float backingW = juce::jmax (value->width, caption->width) + 12.0f;
        g.setColour (Palette::plotBackground.withAlpha ((juce::uint8) 0xe6));
        g.fillRoundedRectangle (juce::Rectangle<float> (c - backingW / 2.0f, y - 1.0f, backingW, 28.0f), 6.0f);
        // The layouts put the tag's centre at x 0 and its top at y 0, so one translation places
        // both texts.
        const auto at = juce::AffineTransform::translation (c, y);
        g.setColour (Palette::amberLight);
        value->glyphs.draw (g, at);
        g.setColour (Palette::amberLight.withAlpha (0.7f));
        caption->glyphs.draw (g, at);
        return;
    }

    // Without kept texts, fonts are chosen and widths measured on every paint.
    const auto value = formatNumber (shownReduction, 1) + " dB";
    const auto caption = withMiddleDots (tr ("S - SH BAND"));
    const auto valueFont = legibleFont (g, getFont (11.0f, 600, 0.0f));
    const auto captionFont = legibleFont (g, getFont (8.5f, 400, 0.0f));

    // The curves and the removed area run under the tag wherever the band is: a backing of the
    // plot's colour keeps it readable over them.
    const float backingW = juce::jmax (measureTextWidth (valueFont, value), measureTextWidth (captionFont, caption)) + 12.0f;
    g.setColour (Palette::plotBackground.withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (juce::Rectangle<float> (c - backingW / 2.0f, y - 1.0f, backingW, 28.0f), 6.0f);

    g.setColour (Palette::amberLight);
    g.setFont (valueFont);
    drawText (g, value, juce::Rectangle<float> (c - 50.0f, y, 100.0f, 15.0f), juce::Justification::centred, false);

    g.setColour (Palette::amberLight.withAlpha (0.7f));
    g.setFont (captionFont);
    drawText (g, caption, juce::Rectangle<float> (c - 60.0f, y + 14.0f, 120.0f, 12.0f), juce::Justification::centred, false);
}

void SpectrumPanel::paintRateNotice (juce::Graphics& g, const SpectrumGeometry& geo, int fx)
{
    // With more than 380 px of plot left of the frequency edge, the notice stays there and ends 6
    // px before the edge. Otherwise it spans the whole plot.
    const auto area = fx - 8 > 380 ? juce::Rectangle<float> (8.0f, 12.0f, (float) juce::jmax (fx - 14, 0), geo.plotH)
                                   : juce::Rectangle<float> (8.0f, 12.0f, geo.plotW, geo.plotH);
    drawPanelMessage (g, area, tr ("TEMOLAN works from 44.1 to 192 kHz: at this sample rate the sound passes unchanged"),
                      Palette::amberLight);
}
} // namespace temolan
