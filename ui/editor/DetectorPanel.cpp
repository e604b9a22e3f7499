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
    {
        std::swap (curveTops, previousCurveTops);
        buildCurve();
    }

    if (q && wasQuiet && ! thresholdMoved)
        return;

    if (framesMoved && ! thresholdMoved && q == wasQuiet)
        repaintMovedCurve();
    else
        repaint();
}

void DetectorPanel::findCurveAreas()
{
    // Above the curve, beyond the stroke's reach, the kept curve is empty: in each stretch of
    // the plot only the rows from the highest point near it down hold any of it.
    constexpr float margin = 6.0f;
    const int stretches = getWidth() / curveStretch + 1;
    const int h = getHeight();
    curveTops.assign ((size_t) stretches, h);
    curveAreas.clear();
    if (points.empty())
        return;

    // A point below the panel reaches no stretch; otherwise a stretch's top row is that of its
    // highest point.
    const auto reach = [this, h] (int firstStretch, int lastStretch, float y)
    {
        if (! (y < (float) h))
            return;
        const int top = (int) std::floor (y - margin);
        for (int i = firstStretch; i <= lastStretch; ++i)
            curveTops[(size_t) i] = juce::jmin (curveTops[(size_t) i], top);
    };
    const double px = ((double) getWidth() - plotLeft) / (double) HistoryWindow::shownFrames;
    const double shift = (double) history.totalFrames * px - ((double) getWidth() - plotLeft);
    for (const auto& point : points)
    {
        const double x = plotLeft + (double) point.frame * px - shift;
        reach (juce::jlimit (0, stretches - 1, (int) std::floor ((x - (double) margin - 4.0 * px) / curveStretch)),
               juce::jlimit (0, stretches - 1, (int) std::floor ((x + (double) margin + 4.0 * px) / curveStretch)), point.y);
    }
    // The line from the newest point to the right edge.
    const int newest = juce::jlimit (0, stretches - 1, (int) ((plotLeft + (double) points.back().frame * px - shift) / curveStretch));
    reach (newest, stretches - 1, points.back().y);

    for (int i = 0; i < stretches; ++i)
        if (curveTops[(size_t) i] < h)
            curveAreas.add (juce::Rectangle<int> (i * curveStretch, curveTops[(size_t) i], curveStretch, h - curveTops[(size_t) i]));
}

void DetectorPanel::repaintMovedCurve()
{
    // Where the curve was and where it is now; nothing above both changed. Neighbouring
    // stretches go in one area down to the bottom while that adds at most a quarter to their
    // own areas: the window sends each area to the screen on its own.
    if (curveTops.size() != previousCurveTops.size())   // resized since
    {
        repaint();
        return;
    }
    const int stretches = (int) curveTops.size();
    const int h = getHeight();
    int runStart = -1, runTop = h;
    juce::int64 runOwnArea = 0;
    const auto flush = [&] (int end)
    {
        if (runStart >= 0 && runTop < h)
            repaint (runStart * curveStretch, runTop, (end - runStart) * curveStretch, h - runTop);
        runStart = -1;
        runTop = h;
        runOwnArea = 0;
    };
    for (int i = 0; i < stretches; ++i)
    {
        const int top = juce::jmin (curveTops[(size_t) i], previousCurveTops[(size_t) i]);
        if (top >= h)
        {
            flush (i);
            continue;
        }
        const juce::int64 ownArea = (juce::int64) curveStretch * (h - top);
        if (runStart >= 0)
        {
            const auto merged = (juce::int64) (i + 1 - runStart) * curveStretch * (h - juce::jmin (runTop, top));
            if (merged * 4 > (runOwnArea + ownArea) * 5)
                flush (i);
        }
        if (runStart < 0)
            runStart = i;
        runTop = juce::jmin (runTop, top);
        runOwnArea += ownArea;
    }
    flush (stretches);
}

void DetectorPanel::paintStaticLayer (juce::Graphics& g)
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
    buildPoints();
    findCurveAreas();
}

void DetectorPanel::buildPoints()
{
    points.clear();

    const float bottom = (float) getHeight() - bottomMargin;
    const float plotW = (float) getWidth() - plotLeft;

    const int n = shownFrameCount (history);
    // A panel too small to hold a plot draws no curve (and no gradient without height).
    if (n <= 1 || quiet || plotW <= 0.0f || bottom - plotTop < 1.0f)
        return;

    points.reserve ((size_t) HistoryWindow::shownFrames / HistoryWindow::groupSize + 4);

    const double px = plotW / (double) HistoryWindow::shownFrames;
    const auto total = history.totalFrames;
    const double shift = (double) total * px - plotW;
    const float h = (float) getHeight();

    // The newest n frames; the oldest group may be partial.
    forEachFrameGroup (total - n, total, [&] (juce::int64 group, juce::int64 first, juce::int64 end)
    {
        float value = -60.0f;
        for (auto f = first; f < end; ++f)
            value = juce::jmax (value, curveLevelDb (frameAt (history, f)));

        const auto frame = group * HistoryWindow::groupSize;
        points.push_back ({ frame, (float) ((double) frame * px - shift), juce::jmin (levelToY (value, h), bottom - 1.0f) });
    });
}

juce::Path DetectorPanel::getCurve() const
{
    juce::Path curve;
    if (points.empty())
        return curve;

    curve.preallocateSpace (3 * (int) points.size() + 3);
    curve.startNewSubPath (points.front().x, points.front().y);
    for (size_t i = 1; i < points.size(); ++i)
        curve.lineTo (points[i].x, points[i].y);
    curve.lineTo ((float) getWidth() - plotLeft, points.back().y);
    return curve;
}

juce::Path DetectorPanel::getArea() const
{
    juce::Path area;
    if (points.empty())
        return area;

    const float plotW = (float) getWidth() - plotLeft;
    const float bottom = (float) getHeight() - bottomMargin;
    area.preallocateSpace (3 * (int) points.size() + 12);
    area.addPath (getCurve());
    area.lineTo (plotW, bottom);
    area.lineTo (points.front().x, bottom);
    area.closeSubPath();
    return area;
}

juce::int64 DetectorPanel::curveShift (float scale) const noexcept
{
    const double plotW = (double) getWidth() - plotLeft;
    const double px = plotW / (double) HistoryWindow::shownFrames;
    return (juce::int64) std::llround (((double) history.totalFrames * px - plotW) * (double) scale);
}

DetectorPanel::Placement DetectorPanel::placeCurve (juce::Rectangle<int> imageArea, float scale, juce::Point<float> offset,
                                                    float thrY) const
{
    Placement p;
    const double plotW = (double) getWidth() - plotLeft;
    p.pixelsPerFrame = plotW / (double) HistoryWindow::shownFrames * (double) scale;
    p.shift = curveShift (scale);
    // Points lie in a strip of their own, on a 1/256 pixel grid, at the same coordinates from one
    // paint to the next; the strip is placed on the image by whole pixels. So the part of the
    // curve a paint draws again comes out exactly as the picture of it moved by the scroll.
    p.base = ((p.shift >> 12) - 1) << 12;
    p.translation = (int) (p.base - p.shift);
    p.column = (double) (plotLeft * scale + offset.x - (float) imageArea.getX());
    p.yScale = scale;
    p.yOffset = offset.y - (float) imageArea.getY();
    p.rightX = (float) ((double) getWidth() * scale + p.column - (double) (plotLeft * scale) - (double) p.translation);
    p.top = plotTop * scale + p.yOffset;
    p.bottom = ((float) getHeight() - bottomMargin) * scale + p.yOffset;
    p.thresholdY = thrY * scale + p.yOffset;
    // Where a paint straight into the panel would let the amber fill through.
    p.aboveThreshold = juce::Rectangle<float> (plotLeft, 0.0f, (float) juce::roundToInt ((float) plotW), (float) juce::roundToInt (thrY))
                           .transformedBy (juce::AffineTransform::scale (scale).translated (offset.x - (float) imageArea.getX(), p.yOffset))
                           .getSmallestIntegerContainer();
    p.strokeWidth = 1.1f * scale;
    return p;
}

float DetectorPanel::stripX (const Placement& p, size_t index) const noexcept
{
    const double x = (double) points[index].frame * p.pixelsPerFrame - (double) p.base + p.column;
    return (float) (std::round (x * 256.0) / 256.0);
}

void DetectorPanel::drawCurvePart (juce::Graphics& g, size_t first, size_t last, const Placement& p)
{
    const bool toRightEdge = last + 1 == points.size();

    partLine.clear();
    partArea.clear();
    partStroke.clear();
    partLine.preallocateSpace (3 * (int) (last - first) + 12);

    const auto y = [&p] (float plotY) { return plotY * p.yScale + p.yOffset; };
    const float firstX = stripX (p, first);
    float lastX = firstX;
    partLine.startNewSubPath (firstX, y (points[first].y));
    for (auto i = first + 1; i <= last; ++i)
    {
        lastX = stripX (p, i);
        partLine.lineTo (lastX, y (points[i].y));
    }
    if (toRightEdge)
    {
        lastX = juce::jmax (p.rightX, lastX);
        partLine.lineTo (lastX, y (points[last].y));
    }

    partArea.preallocateSpace (3 * (int) (last - first) + 24);
    partArea.addPath (partLine);
    partArea.lineTo (lastX, p.bottom);
    partArea.lineTo (firstX, p.bottom);
    partArea.closeSubPath();
    juce::PathStrokeType (p.strokeWidth).createStrokedPath (partStroke, partLine);

    const auto placed = juce::AffineTransform::translation ((float) p.translation, 0.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Palette::accent.withAlpha ((juce::uint8) 0x66), p.top,
                                                       Palette::accent.withAlpha ((juce::uint8) 0x08), p.bottom));
    g.fillPath (partArea, placed);

    {
        juce::Graphics::ScopedSaveState aboveThreshold (g);
        g.reduceClipRegion (p.aboveThreshold);
        g.setGradientFill (juce::ColourGradient::vertical (Palette::amberLight, p.top,
                                                           Palette::amber.withAlpha ((juce::uint8) 0xcc), p.thresholdY));
        g.fillPath (partArea, placed);
    }

    g.setColour (Palette::accentLight.withAlpha ((juce::uint8) 0xcc));
    g.fillPath (partStroke, placed);
}

void DetectorPanel::paintCurveInPlace (juce::Graphics& g, float thrY)
{
    const float plotW = (float) getWidth() - plotLeft;
    const float bottom = (float) getHeight() - bottomMargin;
    const auto area = getArea();
    juce::PathStrokeType (1.1f).createStrokedPath (partStroke, getCurve());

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
    g.fillPath (partStroke);
}

DetectorPanel::PartKey DetectorPanel::partKey (juce::Rectangle<int> pixels, float scale, juce::Point<float> offset) const
{
    return { pictureBasisOfPixels (*this, pixels, scale, offset), currentThreshold() };
}

void DetectorPanel::drawKept (juce::Graphics& g, const juce::Image& image, const PictureBasis& basis)
{
    // The image holds the panel at the offset inside a pixel its origin lands on, so placed on
    // whole pixels it is what drawing in place gives.
    drawOnWholePixels (g, image, basis.pixels.getPosition().toFloat() - basis.offset, basis.scale);
}

void DetectorPanel::paintCurve (juce::Graphics& g, float thrY)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! keepImages || ! (scale > 0.0f))
    {
        drawCanvasPicture (g, *this);
        paintCurveInPlace (g, thrY);
        return;
    }

    const auto offset = pixelOffsetInWindow (*this, scale);
    const float w = (float) getWidth(), h = (float) getHeight();
    // From a little left of the plot, where the oldest group and the stroke may reach, to the
    // right edge; from above the top to below the bottom, by the stroke's reach.
    const auto key = partKey (devicePixels ({ plotLeft - 8.0f, plotTop - 3.0f, w - plotLeft + 8.0f, h - plotTop }, scale, offset),
                              scale, offset);
    const auto& imageArea = key.basis.pixels;
    if (imageArea.isEmpty())
    {
        drawCanvasPicture (g, *this);
        return;
    }

    const auto p = placeCurve (imageArea, scale, offset, thrY);
    const size_t last = points.size() - 1;
    const int width = imageArea.getWidth(), height = imageArea.getHeight();
    auto* found = keptCurve.find (key);
    const auto moved = found != nullptr ? p.shift - found->shift : 0;
    const bool redrawAll = found == nullptr || found->totalFrames < 0 || found->base != p.base
                           || history.totalFrames < found->totalFrames || moved < 0 || moved >= width / 2 || points.size() < 32;

    if (redrawAll)
    {
        keptCurve.forget();
        found = &keptCurve.get (key, [&] (CurvePicture& picture)
        {
            makeBlankImage (picture.image, width, height);
            juce::Graphics all (picture.image);
            drawCurvePart (all, 0, last, p);
        });
    }
    auto& kept = *found;
    if (! redrawAll && history.totalFrames != kept.totalFrames)
    {
        if (moved > 0)
            kept.image.moveImageSection (0, 0, (int) moved, 0, width - (int) moved, height);

        // The stroke's joints and the antialiasing reach this far around a point.
        const float reach = 12.0f * scale;
        const auto imageX = [&] (size_t i) { return stripX (p, i) + (float) p.translation; };

        // At the right: from the group before the one that was still filling at the last
        // drawing, whose joint with it moved, to the right edge.
        const auto openFrame = (juce::jmax ((juce::int64) 1, kept.totalFrames) - 1) / HistoryWindow::groupSize * HistoryWindow::groupSize;
        size_t changed = last;
        while (changed > 0 && points[changed].frame >= openFrame)
            --changed;
        const float fromX = imageX (changed) - reach;
        // The part drawn again starts two points further left: the stroke's joint at the first
        // point inside is then the one the whole curve has.
        size_t rightFirst = changed;
        while (rightFirst > 0 && imageX (rightFirst) > fromX - reach)
            --rightFirst;
        rightFirst = rightFirst > 0 ? rightFirst - 1 : 0;
        const int from = juce::jlimit (0, width, juce::jmin ((int) std::floor (fromX), width - (int) moved));

        // At the left: the oldest groups, which lose frames as the window moves on.
        const float toX = imageX (juce::jmin ((size_t) 3, last)) + reach;
        size_t leftLast = 0;
        while (leftLast < last && imageX (leftLast) < toX + reach)
            ++leftLast;
        leftLast = juce::jmin (last, leftLast + 1);
        const int to = juce::jlimit (0, juce::jmax (0, from - 3), (int) std::ceil (toX));

        const auto redraw = [&] (juce::Rectangle<int> part, size_t first, size_t lastPoint)
        {
            if (part.isEmpty())
                return;
            kept.image.clear (part);
            juce::Graphics strip (kept.image);
            strip.reduceClipRegion (part);
            drawCurvePart (strip, first, lastPoint, p);
        };
        // A fill clipped at a side draws the pixels at that side a shade off what the whole
        // curve gives: each part is drawn one column wider there, and that column, which the
        // move had right, is put back.
        savedColumn.resize ((size_t) height);
        const auto saveColumn = [&] (int x)
        {
            const juce::Image::BitmapData column (kept.image, x, 0, 1, height, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < height; ++y)
                savedColumn[(size_t) y] = *reinterpret_cast<const juce::uint32*> (column.getPixelPointer (0, y));
        };
        const auto restoreColumn = [&] (int x)
        {
            const juce::Image::BitmapData column (kept.image, x, 0, 1, height, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
                *reinterpret_cast<juce::uint32*> (column.getPixelPointer (0, y)) = savedColumn[(size_t) y];
        };

        if (from > 0)
        {
            saveColumn (from - 1);
            redraw ({ from - 1, 0, width - from + 1, height }, rightFirst, last);
            restoreColumn (from - 1);
        }
        else
        {
            redraw ({ 0, 0, width, height }, 0, last);
        }

        if (to > 0)
        {
            saveColumn (to);
            redraw ({ 0, 0, to + 1, height }, 0, leftLast);
            restoreColumn (to);
        }
    }

    kept.shift = p.shift;
    kept.base = p.base;
    kept.totalFrames = history.totalFrames;

    // Painting the picture under itself, the panel blends the curve over all of its clip:
    // above the curve that is a copy of the picture, which the canvas left out.
    juce::Graphics::ScopedSaveState saved (g);
    if (! paintsCanvasPicture)
        g.reduceClipRegion (curveAreas);
    if (! drawLayerOverCanvasPicture (g, *this, kept.image, imageArea.getPosition().toFloat() - offset,
                                      curveOverPicture, &curveAreas))
        drawKept (g, kept.image, key.basis);
}

void DetectorPanel::paintLiveLayer (juce::Graphics& g)
{
    const float thrY = (float) juce::roundToInt (levelToY (currentThreshold(), (float) getHeight())) + 0.5f;

    if (points.empty())
    {
        keptCurve.forget();
        drawCanvasPicture (g, *this);
    }
    else
        paintCurve (g, thrY);

    // The scale lies left of the plot, clear of the curve, so it may come after it.
    if (keepImages && g.getInternalContext().getPhysicalPixelScaleFactor() > 0.0f)
        paintKeptScaleAndLine (g);
    else
        paintScaleAndLine (g);
}

void DetectorPanel::paintKeptScaleAndLine (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto offset = pixelOffsetInWindow (*this, scale);
    const float w = (float) getWidth(), h = (float) getHeight();
    const float thrY = (float) juce::roundToInt (levelToY (currentThreshold(), h)) + 0.5f;
    const bool tagAbove = thrY - 16.0f > 0.0f;

    // Three pictures that hold everything drawn over the curve and share no pixel, so each
    // pixel is drawn once: the scale at the left, the threshold line and its tag.
    const auto panel = juce::Rectangle<float> (0.0f, 0.0f, w, h);
    const auto scaleArea = devicePixels ({ 0.0f, 0.0f, 24.0f, h }, scale, offset);
    const auto lineArea = devicePixels (juce::Rectangle<float> (27.0f, thrY - 2.0f, w - 27.0f, 4.0f).getIntersection (panel), scale, offset);
    auto tagArea = devicePixels (juce::Rectangle<float> (w - 200.0f, tagAbove ? thrY - 18.0f : thrY + 1.0f, 200.0f, 17.0f)
                                     .getIntersection (panel), scale, offset);
    if (tagAbove)
        tagArea.setBottom (juce::jmin (tagArea.getBottom(), lineArea.getY()));
    else
        tagArea.setTop (juce::jmax (tagArea.getY(), lineArea.getBottom()));

    const std::pair<PictureKeeper<PartKey>*, juce::Rectangle<int>> parts[] = { { &keptScale, scaleArea }, { &keptLine, lineArea },
                                                                                  { &keptTag, tagArea } };
    for (const auto& [kept, pixels] : parts)
    {
        const auto key = partKey (pixels, scale, offset);
        if (key.basis.pixels.isEmpty())
            continue;
        const auto& image = kept->get (key, [&] (juce::Image& picture)
        {
            makeBlankImage (picture, key.basis.pixels.getWidth(), key.basis.pixels.getHeight());
            juce::Graphics drawing (picture);
            drawing.addTransform (drawingInto (key.basis.pixels.getPosition(), scale, offset));
            paintScaleAndLine (drawing);
        });
        drawKept (g, image, key.basis);
    }
}

void DetectorPanel::paintScaleAndLine (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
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
