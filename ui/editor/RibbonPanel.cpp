/*
 * Draws a scrolling ribbon of the level history: mirrored columns for the voice, for the sibilance
 * band coming in and for what is left of it, halos behind deep cuts, and a tag above each sibilant
 * with the dB it lost. tick asks for a repaint only when new frames have arrived, and not again
 * while the history stays quiet. paintLiveLayer builds the column rectangles, feeds every shown
 * frame to the sibilant events from oldest to newest, and then calls fillColumns and paintTags.
 * fillColumns keeps one strip image at the screen's pixel scale, scrolls it by whole pixels and
 * draws again only the areas that changed. paintTags copies each tag from images kept per look and
 * sub-pixel offset; paintCount advances once per paintTags and dates every look and image so stale
 * ones can be dropped.
 */
#include "ui/editor/RibbonPanel.h"

#include "ui/editor/HistoryFrames.h"
#include "ui/editor/PanelDrawing.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

#include <algorithm>
#include <cmath>

namespace temolan
{
namespace
{
constexpr float plotTop = 30.0f;
// Starting maximum for a group with no frames or no active frames; columnFill turns it into zero
// height because it is below -100 dB.
constexpr float silentDb = -120.0f;
constexpr size_t maxTagLooks = 96;
// A tag scrolls across the pixels but keeps its height: across, it lands at one of
// tagPhaseStepsX offsets inside a pixel and a paint copies the image kept for the nearest
// one (at most 1/128 pixel off, which antialiasing does not show), so a tag needs at most
// that many images (10 at the opening size, 1 at twice the canvas) and does not draw itself
// again while it crosses the ribbon; down, its offset is the panel's own and kept exact.
constexpr int tagPhaseStepsX = 64, tagPhaseStepsY = 256;
// A look keeps at most this many images, so the least recently used one goes before a new one is
// added.
constexpr size_t maxTagPhases = (size_t) tagPhaseStepsX;
// Pixels all kept tag images may hold together (8 MB) before a look gives up its least
// recently used image for a new one, for window sizes where tags land on many offsets.
constexpr juce::int64 maxTagImagePixels = 2 * 1024 * 1024;
// A look no paint has used for this many paints belongs to a sibilant that has scrolled
// away (or a cut that has deepened since): its images go.
constexpr juce::uint32 tagLookLifetime = 64;
// The pill spans 7 to 26 points, and the marker line under a deep tag starts at 26.
constexpr float tagTop = 7.0f;
constexpr float tagHeight = 19.0f;

// Pixels of margin around a tag image, for the outline and antialiasing: 3 at scale 1 or 2, and 4
// at scale 3.
int tagImagePad (float scale) noexcept { return (int) std::ceil (scale * 0.5f) + 2; }
const juce::Colour gridColour { 0x0fa0beffu };
const juce::Colour centreLineColour { 0x1aa0beffu };
}

RibbonPanel::RibbonPanel (const LevelHistory& levelHistory)
    : history (levelHistory)
{
    setTitle ("Sibilance ribbon");
    setTooltip (tr ("Your voice in time, the last 8 seconds: the voice in blue, each sibilant in amber - pale as it came in, "
                    "bright as it leaves. The tag above a sibilant is the dB it lost."));
    // Capacity set up front so the first paints do not grow these per-paint vectors; the count is
    // a capacity, not a limit.
    tagPositions.reserve (800);
    stripGlows.reserve (800);
    newGlows.reserve (800);
    // Because the capacity is maxTagLooks, emplace_back in findTagLook never reallocates, so
    // references to other looks stay valid.
    tagLooks.reserve (maxTagLooks);
}

// Uses the negated comparison so that a NaN also gives 0. Examples: -6 dB gives 2 × 0.501 = 1.002,
// clamped to 1, whose root is 1; -20 dB gives 2 × 0.1 = 0.2, whose root is about 0.447 of the half
// height.
float RibbonPanel::columnFill (float dB) noexcept
{
    if (! (dB > -100.0f))
        return 0.0f;

    return std::sqrt (juce::jmin (2.0f * std::pow (10.0f, dB / 20.0f), 1.0f));
}

// Keeps 18 points at the bottom for the time labels and rounds the centre to a whole point so the
// centre line stays crisp. halfH fits between the centre and both plot edges, less 2, but is never
// below 8. For a height of 200: bottom is 182, centre is 109, halfH is min(73, 79) - 2 = 71.
RibbonPanel::Geometry RibbonPanel::geometry() const noexcept
{
    Geometry geo;
    geo.w = (float) getWidth();
    geo.h = (float) getHeight();
    geo.bottom = geo.h - 18.0f;
    geo.centre = (float) juce::roundToInt ((geo.bottom + plotTop) / 2.0f + 3.0f);
    geo.halfH = juce::jmax (juce::jmin (geo.bottom - geo.centre, geo.centre - plotTop) - 2.0f, 8.0f);
    geo.px = geo.w / (double) HistoryWindow::shownFrames;
    return geo;
}

void RibbonPanel::tick()
{
    // lastTotalFrames starts at -1, so the first tick always goes on.
    if (history.totalFrames == lastTotalFrames)
        return;

    lastTotalFrames = history.totalFrames;

    const bool q = isHistoryQuiet (history);
    // A repaint is asked for when the history turns quiet, so the message gets drawn, and then
    // none while it stays quiet.
    if (q && quiet)
        return;

    quiet = q;
    repaint();
}

void RibbonPanel::paintStaticLayer (juce::Graphics& g)
{
    const auto geo = geometry();
    const float plotH = juce::jmax (0.0f, geo.bottom - plotTop);

    g.setFont (getFont (9.0f, 400, 0.0f));
    for (int i = 0; i <= 8; ++i)
    {
        // Each grid line sits on a whole point (the fill below starts at x - 0.5). Labels run from
        // -8 s on the left to "now" on the right.
        const float x = (float) juce::roundToInt ((float) i * geo.w / 8.0f) + 0.5f;

        if (i > 0 && i < 8)
        {
            g.setColour (gridColour);
            g.fillRect (juce::Rectangle<float> (x - 0.5f, plotTop, 1.0f, plotH));
        }

        g.setColour (Palette::grid);
        if (i == 8)
            drawText (g, tr ("now"), juce::Rectangle<float> (geo.w - 58.0f, geo.h - 17.0f, 50.0f, 13.0f), juce::Justification::centredRight, false);
        else if (i == 0)
            drawText (g, formatNumber (-8.0f, 0) + " s", juce::Rectangle<float> (8.0f, geo.h - 17.0f, 50.0f, 13.0f), juce::Justification::centredLeft, false);
        else
            drawText (g, formatNumber ((float) (i - 8), 0) + " s", juce::Rectangle<float> (x - 25.0f, geo.h - 17.0f, 50.0f, 13.0f),
                        juce::Justification::centred, false);
    }

    g.setColour (centreLineColour);
    g.fillRect (juce::Rectangle<float> (0.0f, geo.centre, geo.w, 1.0f));

    // Amber fades in over the last 46 points and ends in a 1.5-point line, marking the newest
    // frames.
    g.setGradientFill (juce::ColourGradient::horizontal (Palette::amber.withAlpha ((juce::uint8) 0), geo.w - 46.0f,
                                                         Palette::amber.withAlpha ((juce::uint8) 0x38), geo.w));
    g.fillRect (juce::Rectangle<float> (geo.w - 46.0f, plotTop, 46.0f, plotH));
    g.setColour (Palette::amber);
    g.fillRect (juce::Rectangle<float> (geo.w - 2.25f, plotTop, 1.5f, plotH));
}

void RibbonPanel::buildColumns (const Geometry& geo, int n)
{
    voiceRects.clear();
    inRects.clear();
    outRects.clear();

    // A bar covers 66% of its group's width and is never narrower than 1 point.
    const auto barW = (float) juce::jmax (geo.px * HistoryWindow::groupSize * 0.66, 1.0);
    const auto total = history.totalFrames;
    // Scroll offset that puts the newest frame at the right edge: frame f lands at f × px - shift,
    // so frame total lands at w.
    const double shift = (double) total * geo.px - geo.w;

    forEachFrameGroup (total - n, total, [&] (juce::int64 group, juce::int64 first, juce::int64 end)
    {
        float voiceMax = silentDb, inMax = silentDb, outMax = silentDb;

        for (auto f = first; f < end; ++f)
        {
            const auto& frame = frameAt (history, f);
            voiceMax = juce::jmax (voiceMax, frame.inputDb);
            if (frame.active)
            {
                inMax = juce::jmax (inMax, frame.bandDb);
                // The output level is capped at the input level, so a band's "out" column is never
                // taller than its "in" column.
                outMax = juce::jmax (outMax, juce::jmin (frame.bandDb, frame.outputBandDb));
            }
        }

        const auto x = (float) ((double) (group * HistoryWindow::groupSize) * geo.px - shift);
        // Groups lying wholly off the left edge get no rectangles.
        if (x + barW <= 0.0f)
            return;

        const float v = columnFill (voiceMax) * geo.halfH;
        if (v > 1.0f)
            voiceRects.addWithoutMerging ({ x, geo.centre - v, barW, 2.0f * v });

        const float i = columnFill (inMax) * geo.halfH;
        const float o = columnFill (outMax) * geo.halfH;
        if (i > 1.0f)
        {
            inRects.addWithoutMerging ({ x, geo.centre - i, barW, 2.0f * i });
            // The out column is at least 1 point tall, so a fully cut sibilant still shows as a
            // line inside its in column.
            outRects.addWithoutMerging ({ x, geo.centre - o, barW, 2.0f * juce::jmax (o, 0.5f) });
        }
    });
}

const juce::Image& RibbonPanel::getGlowImage()
{
    // A 96-pixel radial amber fade, transparent at radius 48. Because the palette version is in
    // the key, a palette change draws it again.
    return baseGlow.get ({ 96, 96, getPaletteVersion() }, [] (juce::Image& image)
    {
        makeBlankImage (image, 96, 96);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (Palette::amber.withAlpha ((juce::uint8) 0x33), 48.0f, 48.0f,
                                                 Palette::amber.withAlpha ((juce::uint8) 0), 96.0f, 48.0f, true));
        g.fillAll();
    });
}

const juce::Image& RibbonPanel::findSizedGlow (int width, int height)
{
    // The base glow is resampled once for each pixel size, so the strip can copy halos at whole
    // pixels.
    return sizedGlows.get ({ width, height, getPaletteVersion() }, [&] (juce::Image& image)
    {
        makeBlankImage (image, width, height);
        juce::Graphics sized (image);
        sized.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        sized.drawImage (getGlowImage(), juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height));
    });
}

void RibbonPanel::forgetOutdatedLooks()
{
    // Tags drawn in another language or other colours are drawn again.
    if (tagLooksLanguage != getLanguageChangeCount() || tagLooksPalette != getPaletteVersion())
    {
        tagLooks.clear();
        tagLooksLanguage = getLanguageChangeCount();
        tagLooksPalette = getPaletteVersion();
    }
}

RibbonPanel::TagLook& RibbonPanel::findTagLook (bool deep, float deepestDb, float scale)
{
    // Looks match on kind and pixel scale; the cut only has to match for deep tags.
    for (auto& look : tagLooks)
        if (look.deep == deep && look.scale == scale && (! deep || look.deepestDb == deepestDb))
            return look;

    TagLook* look = nullptr;
    if (tagLooks.size() < maxTagLooks)
    {
        look = &tagLooks.emplace_back();
    }
    else
    {
        // The list is full: the least recently used look is reused and its images are dropped,
        // because they show different text.
        look = &*std::min_element (tagLooks.begin(), tagLooks.end(),
                                   [] (const TagLook& a, const TagLook& b) { return a.lastUsed < b.lastUsed; });
        look->drawn.clear();
    }

    look->deep = deep;
    look->deepestDb = deepestDb;
    look->scale = scale;
    look->text = SibilantEvents::tagText (deepestDb);
    look->font = legibleFont (getFont (10.0f, deep ? 600 : 400, 0.0f), scale);
    // The width pads the text by 18 points for a deep tag and 16 for a shallow one; paintTags uses
    // the same padding when drawing without images.
    look->width = measureTextWidth (look->font, look->text) + (deep ? 18.0f : 16.0f);
    return *look;
}

const juce::Image& RibbonPanel::findTagImage (TagLook& look, int phaseX, int phaseY, float scale)
{
    // A hit refreshes the image's date, so eviction spares it.
    for (auto& drawn : look.drawn)
        if (drawn.phaseX == phaseX && drawn.phaseY == phaseY)
        {
            drawn.lastUsed = paintCount;
            return drawn.image;
        }

    // Pixels held by every look's images together, checked against the shared budget.
    juce::int64 keptPixels = 0;
    for (const auto& other : tagLooks)
        for (const auto& drawn : other.drawn)
            keptPixels += (juce::int64) drawn.image.getWidth() * drawn.image.getHeight();

    // At most one image goes per call, and only from this look, so the total can stay above the
    // budget for a while.
    if (! look.drawn.empty() && (look.drawn.size() >= maxTagPhases || keptPixels > maxTagImagePixels))
        look.drawn.erase (std::min_element (look.drawn.begin(), look.drawn.end(),
                                            [] (const TagLook::Drawn& a, const TagLook::Drawn& b) { return a.lastUsed < b.lastUsed; }));

    // Room around the pill for its outline and the edges' antialiasing.
    const int pad = tagImagePad (scale);
    // Example: a width of 40 at scale 2 with pad 3 gives 80 + 1 + 6 = 87 pixels; the height gives
    // 38 + 1 + 6 = 45.
    const int width = (int) std::ceil (look.width * scale) + 1 + 2 * pad;
    const int height = (int) std::ceil (tagHeight * scale) + 1 + 2 * pad;
    TagLook::Drawn drawn { phaseX, phaseY, juce::Image (juce::Image::ARGB, width, height, true), paintCount };
    {
        juce::Graphics tag (drawn.image);
        // The translation is applied after scaling, so the pad and the phase fraction are in image
        // pixels.
        tag.addTransform (juce::AffineTransform::scale (scale).translated ((float) pad + (float) phaseX / (float) tagPhaseStepsX,
                                                                           (float) pad + (float) phaseY / (float) tagPhaseStepsY));
        const juce::Rectangle<float> pill (0.0f, 0.0f, look.width, tagHeight);
        if (look.deep)
            drawPill (tag, pill, look.text, look.font, Palette::amber.withAlpha ((juce::uint8) 0x29),
                      Palette::amber.withAlpha ((juce::uint8) 0xbf), Palette::amberLight);
        else
            drawPill (tag, pill, look.text, look.font, Palette::plotBackground.withAlpha ((juce::uint8) 0xe6),
                      Palette::textDim.withAlpha ((juce::uint8) 0x73), Palette::textDim);
    }
    ++tagImagesDrawn;
    look.drawn.push_back (std::move (drawn));
    // The reference holds until the next push_back on this look's images.
    return look.drawn.back().image;
}

void RibbonPanel::drawTag (juce::Graphics& g, TagLook& look, juce::Rectangle<float> pill, juce::Point<float> offset)
{
    // The tag's image holds it at (nearly) the same offset inside a pixel as it lands on here,
    // so the copy, placed on whole pixels, is the tag as drawing it here would give.
    const float scale = look.scale;
    // x and y are in physical pixels, including where the panel sits in the window.
    const float x = pill.getX() * scale + offset.x, y = pill.getY() * scale + offset.y;
    int left = (int) std::floor (x), top = (int) std::floor (y);
    int phaseX = juce::roundToInt ((x - (float) left) * (float) tagPhaseStepsX);
    int phaseY = juce::roundToInt ((y - (float) top) * (float) tagPhaseStepsY);
    // Rounding can reach a full step; the tag then moves to the next pixel with phase 0. Example:
    // a fraction of 0.995 gives round(63.68) = 64, so left grows by 1 and phaseX becomes 0.
    if (phaseX == tagPhaseStepsX)
    {
        ++left;
        phaseX = 0;
    }
    if (phaseY == tagPhaseStepsY)
    {
        ++top;
        phaseY = 0;
    }

    const auto& image = findTagImage (look, phaseX, phaseY, scale);
    const int pad = tagImagePad (scale);
    // Maps image pixel 0 to (left - pad - offset) / scale in the panel's points, undoing the
    // offset and scale that were added above.
    drawOnWholePixels (g, image, juce::AffineTransform::translation ((float) (left - pad) - offset.x, (float) (top - pad) - offset.y)
                                     .scaled (1.0f / scale));
}

void RibbonPanel::paintTags (juce::Graphics& g, const Geometry& geo)
{
    tagPositions.clear();
    float lastRight = -1000.0f;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Images need a positive pixel scale; otherwise every tag is drawn directly.
    const bool useImages = keepTagImages && scale > 0.0f;
    ++paintCount;

    juce::Graphics::ScopedSaveState saved (g);
    const auto offset = useImages ? pixelOffsetInWindow (*this, scale) : juce::Point<float>();

    for (const auto& event : events.getEvents())
    {
        // The centre of the sibilant's span of ages, in whole points from the right edge; age 0
        // sits half a frame in from the edge.
        const float cx = (float) juce::roundToInt (geo.w - ((float) (event.startAge + event.endAge) / 2.0f + 0.5f) * (float) geo.px);
        if (cx < 6.0f)
            continue;

        const bool deep = SibilantEvents::isDeepCut (event.deepestDb);
        TagLook* look = nullptr;
        juce::String text;
        juce::Font font;
        float tagW;
        if (useImages)
        {
            look = &findTagLook (deep, event.deepestDb, scale);
            look->lastUsed = paintCount;
            tagW = look->width;
        }
        else
        {
            text = SibilantEvents::tagText (event.deepestDb);
            font = legibleFont (g, getFont (10.0f, deep ? 600 : 400, 0.0f));
            tagW = measureTextWidth (font, text) + (deep ? 18.0f : 16.0f);
        }
        // Keeps the tag 3 points inside both edges. Example: w = 400, tagW = 40, cx = 390 gives
        // min(370, 357) = 357.
        const float tagX = juce::jmin (juce::jmax (cx - tagW / 2.0f, 3.0f), juce::jmax (geo.w - tagW - 3.0f, 3.0f));

        // A tag that would run into the one before it is left out.
        if (tagX < lastRight + 4.0f)
            continue;

        // Events come oldest first, left to right, so comparing with the last drawn tag is enough.
        lastRight = tagX + tagW;
        tagPositions.push_back (tagX);
        const juce::Rectangle<float> pill (tagX, tagTop, tagW, tagHeight);

        if (deep)
        {
            g.setColour (Palette::amber.withAlpha ((juce::uint8) 0x99));
            // The line under a deep tag runs from the pill's bottom to 2 points inside the top of
            // the columns, or is empty if that span is negative.
            g.fillRect (juce::Rectangle<float> (cx, 26.0f, 1.0f, juce::jmax (geo.centre - geo.halfH + 2.0f - 26.0f, 0.0f)));
        }

        if (look != nullptr)
            drawTag (g, *look, pill, offset);
        else if (deep)
            drawPill (g, pill, text, font, Palette::amber.withAlpha ((juce::uint8) 0x29),
                      Palette::amber.withAlpha ((juce::uint8) 0xbf), Palette::amberLight);
        else
            drawPill (g, pill, text, font, Palette::plotBackground.withAlpha ((juce::uint8) 0xe6),
                      Palette::textDim.withAlpha ((juce::uint8) 0x73), Palette::textDim);
    }

    // Looks left unused for more than tagLookLifetime paints go with their images; the unsigned
    // difference stays right when paintCount wraps.
    tagLooks.erase (std::remove_if (tagLooks.begin(), tagLooks.end(),
                                    [this] (const TagLook& look) { return paintCount - look.lastUsed > tagLookLifetime; }),
                    tagLooks.end());
}

void RibbonPanel::fillColumnLayers (juce::Graphics& g, const Geometry& geo, const juce::RectangleList<float>& voiceColumns,
                                    const juce::RectangleList<float>& inColumns, const juce::RectangleList<float>& outColumns) const
{
    // Voice columns are faint at their ends and bright at the centre; the in columns are drawn
    // before the out columns, so the remaining band covers the core of the band that came in.
    auto voice = juce::ColourGradient::vertical (Palette::accent.withAlpha (0.2f), geo.centre - geo.halfH,
                                                 Palette::accent.withAlpha (0.2f), geo.centre + geo.halfH);
    voice.addColour (0.5, Palette::accentLight.withAlpha ((juce::uint8) 0xd9));
    g.setGradientFill (voice);
    g.fillRectList (voiceColumns);

    g.setColour (Palette::amber.withAlpha (0.3f));
    g.fillRectList (inColumns);

    auto out = juce::ColourGradient::vertical (Palette::amberLight.withAlpha ((juce::uint8) 0x59), geo.centre - geo.halfH,
                                               Palette::amberLight.withAlpha ((juce::uint8) 0x59), geo.centre + geo.halfH);
    out.addColour (0.5, Palette::amber);
    g.setGradientFill (out);
    g.fillRectList (outColumns);
}

void RibbonPanel::collectGlows (const Geometry& geo, float scale, int top, double shiftDrawn, std::vector<juce::Rectangle<int>>& glows) const
{
    // Each deep sibilant's halo, in the strip's pixels: its centre follows the sibilant's
    // frames exactly, so it keeps its place in the strip while the strip's content moves.
    glows.clear();
    // Converts a screen-pixel x into the strip's pixels, whose content stands at shiftDrawn.
    const double centreToStrip = ((double) history.totalFrames * geo.px - geo.w) * scale - shiftDrawn;
    const int glowTop = juce::roundToInt ((geo.centre - geo.halfH - 6.0f) * scale) - top;
    const int glowHeight = juce::roundToInt (2.0f * (geo.halfH + 6.0f) * scale);

    for (const auto& event : events.getEvents())
    {
        const float cx = (float) juce::roundToInt (geo.w - ((float) (event.startAge + event.endAge) / 2.0f + 0.5f) * (float) geo.px);
        if (cx < 6.0f || ! SibilantEvents::isDeepCut (event.deepestDb))
            continue;

        // The radius is 1.2 times the sibilant's span, but at least 18 points. Example: 10 frames
        // at 0.5 points each gives 6, so 18 is used.
        const float r = juce::jmax ((float) (event.startAge - event.endAge + 1) * (float) geo.px * 1.2f, 18.0f);
        const double centre = (geo.w - ((double) (event.startAge + event.endAge) / 2.0 + 0.5) * geo.px) * scale + centreToStrip;
        const int width = juce::roundToInt (2.0f * r * scale);
        if (width > 0 && glowHeight > 0)
            glows.push_back ({ (int) std::lround (centre - (double) r * scale), glowTop, width, glowHeight });
    }
}

void RibbonPanel::fillColumns (juce::Graphics& g, const Geometry& geo)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const double shift = (double) history.totalFrames * geo.px - geo.w;
    // Tall enough for the halos, which reach 6 points above and below the columns.
    const int top = (int) std::floor ((geo.centre - geo.halfH - 6.0f) * scale) - 1;
    const int width = (int) std::ceil (geo.w * scale);
    const int height = (int) std::ceil ((geo.centre + geo.halfH + 6.0f) * scale) + 2 - top;

    // Without a usable pixel scale or size, only the canvas picture is drawn.
    if (! (scale > 0.0f) || width <= 0 || height <= 0)
    {
        drawCanvasPicture (g, *this);
        return;
    }

    const StripKey key { scale, geo.w, geo.h, top, width, height, getPaletteVersion() };
    auto* found = strip.find (key);
    // Whole pixels the content must scroll. Example: shift × scale = 1000.7 against 998 gives 3,
    // so shiftDrawn becomes 1001.
    const auto moved = found != nullptr ? (juce::int64) std::llround (shift * scale - found->shiftDrawn) : 0;
    // Everything is drawn again with no strip, with nothing drawn yet, when the history went back,
    // on a backward scroll, or when the scroll moves all content out.
    const bool redrawAll = found == nullptr || found->totalFrames < 0 || history.totalFrames < found->totalFrames
                           || moved < 0 || moved >= width;
    if (redrawAll)
    {
        strip.forget();
        found = &strip.get (key, [&] (ColumnStrip& made)
        {
            makeBlankImage (made.image, width, height);
            made.shiftDrawn = shift * scale;
        });
    }
    else
        found->shiftDrawn += (double) moved;
    auto& kept = *found;

    // The rectangles lie at the exact scroll; in the strip they lie where its content has
    // moved to, by whole pixels since the last full drawing.
    const float dx = (float) (shift - kept.shiftDrawn / scale);
    collectGlows (geo, scale, top, kept.shiftDrawn, newGlows);
    stripDirty.clear();

    if (redrawAll)
    {
        stripDirty.add (kept.image.getBounds());
    }
    else
    {
        if (moved > 0)
            kept.image.moveImageSection (0, 0, (int) moved, 0, width - (int) moved, height);

        // From the group that was still filling at the last paint onwards, everything is
        // drawn again; to its left the pixels are what a full drawing would give.
        const auto openGroup = juce::jmax ((juce::int64) 0, kept.totalFrames - 1) / HistoryWindow::groupSize;
        // The start of the group that held the last drawn frame, in strip pixels. Example:
        // totalFrames 101 with groups of 4 gives group 25, which starts at frame 100.
        const double openX = (double) (openGroup * HistoryWindow::groupSize) * geo.px * scale - kept.shiftDrawn;
        const int from = juce::jlimit (0, width, (int) std::floor (openX));
        stripDirty.add ({ from, 0, width - from, height });

        // So is the width of every halo that came, went, or grew or moved with its sibilant
        // (one still sounding, or one cut short by the left edge), where it was and where it is.
        for (auto glow : stripGlows)
        {
            // A halo from the last paint is compared after the same scroll; one with no exact
            // match in the new list is cleared where it was.
            glow.translate ((int) -moved, 0);
            if (std::find (newGlows.begin(), newGlows.end(), glow) == newGlows.end())
                stripDirty.add ({ glow.getX(), 0, glow.getWidth(), height });
        }
        for (const auto& glow : newGlows)
            if (std::find (stripGlows.begin(), stripGlows.end(), glow.translated ((int) moved, 0)) == stripGlows.end())
                stripDirty.add ({ glow.getX(), 0, glow.getWidth(), height });

        stripDirty.clipTo (kept.image.getBounds());
        // Dirty areas are cleared to transparent before drawing, because the layers blend over
        // what is there.
        for (const auto& area : stripDirty)
            kept.image.clear (area);
    }

    if (! stripDirty.isEmpty())
    {
        // Only the columns that reach into the areas drawn again, with a pixel to spare.
        auto takeNew = [this, dx, scale] (const juce::RectangleList<float>& all, juce::RectangleList<float>& fresh)
        {
            fresh.clear();
            for (const auto& r : all)
            {
                const int left = (int) std::floor ((r.getX() + dx) * scale) - 1;
                const int right = (int) std::ceil ((r.getRight() + dx) * scale) + 1;
                for (const auto& area : stripDirty)
                    if (left < area.getRight() && right > area.getX())
                    {
                        fresh.addWithoutMerging (r);
                        break;
                    }
            }
        };
        takeNew (voiceRects, newVoiceRects);
        takeNew (inRects, newInRects);
        takeNew (outRects, newOutRects);

        juce::Graphics layers (kept.image);
        // The clip keeps the semi-transparent layers from blending a second time over pixels that
        // were kept.
        layers.reduceClipRegion (stripDirty);
        {
            juce::Graphics::ScopedSaveState columnsTransform (layers);
            // Maps a point x to (x + dx) × scale and y to y × scale - top, which are the strip's
            // pixels.
            layers.addTransform (juce::AffineTransform::translation (dx, 0.0f).scaled (scale).translated (0.0f, (float) -top));
            fillColumnLayers (layers, geo, newVoiceRects, newInRects, newOutRects);
        }

        // The halos over the columns, placed on whole pixels of the strip.
        layers.setOpacity (1.0f);
        for (const auto& glow : newGlows)
            if (stripDirty.intersectsRectangle (glow))
                layers.drawImageAt (findSizedGlow (glow.getWidth(), glow.getHeight()), glow.getX(), glow.getY());
    }

    // This paint's halos become the next paint's old ones; the old vector is reused, so it keeps
    // its capacity.
    std::swap (stripGlows, newGlows);
    // The next paint draws again from the group that held this frame count.
    kept.totalFrames = history.totalFrames;

    const juce::Point<float> at (0.0f, (float) top);
    // When the strip cannot be blended over the canvas picture, it is drawn straight onto whole
    // pixels.
    if (! drawLayerOverCanvasPicture (g, *this, kept.image, at, stripOverPicture))
        drawOnWholePixels (g, kept.image, at, scale);
}

void RibbonPanel::paintLiveLayer (juce::Graphics& g)
{
    const auto geo = geometry();
    const int n = shownFrameCount (history);

    // Cleared first, so the getters report nothing after a quiet paint.
    voiceRects.clear();
    inRects.clear();
    outRects.clear();
    events.begin();
    tagPositions.clear();

    if (n == 0 || quiet)
    {
        // Dropping the strip makes the next paint with frames draw everything again.
        strip.forget();
        drawCanvasPicture (g, *this);
        drawPanelMessage (g, { 0.0f, plotTop, geo.w, geo.bottom - plotTop }, tr ("Play a voice to see its sibilants"), Palette::textDim);
        return;
    }

    buildColumns (geo, n);

    // Frames go from oldest (age n - 1) to newest, the order the events are built in.
    for (int age = n - 1; age >= 0; --age)
        events.addFrame (frameAtAge (history, age), age);
    events.end();

    // Must come before paintTags, so no look from another language or palette is reused.
    forgetOutdatedLooks();
    fillColumns (g, geo);
    paintTags (g, geo);
}
} // namespace temolan
