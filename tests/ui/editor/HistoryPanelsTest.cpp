#include "PanelTestSupport.h"

#include "processor/TemolanAudioProcessor.h"
#include "ui/editor/DetectorPanel.h"
#include "ui/editor/HistoryFrames.h"
#include "ui/editor/PanelDrawing.h"
#include "ui/editor/RibbonPanel.h"
#include "ui/editor/SibilantEvents.h"
#include "support/ProcessorParameters.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Translation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using namespace temolan;
using namespace temolan::test;

class HistoryPanels : public ::testing::Test
{
protected:
    LookScope look;
    TemolanAudioProcessor processor { false };
    HistoryFeed feed;
};

bool isFiniteRect (juce::Rectangle<float> r)
{
    return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth()) && std::isfinite (r.getHeight());
}

//==============================================================================
TEST (DetectorMapping, LevelToY)
{
    // Height 100: the plot runs from 8 to 94.
    const std::pair<float, float> table[] = { { 0.0f, 8.0f }, { 6.0f, 8.0f }, { -30.0f, 51.0f }, { -60.0f, 94.0f },
                                              { -90.0f, 94.0f }, { -std::numeric_limits<float>::infinity(), 94.0f },
                                              { std::numeric_limits<float>::infinity(), 8.0f },
                                              { std::numeric_limits<float>::quiet_NaN(), 94.0f } };
    for (const auto& [dB, y] : table)
        EXPECT_FLOAT_EQ (DetectorPanel::levelToY (dB, 100.0f), y) << dB;
}

TEST (DetectorMapping, QuietInputCountsAsFloor)
{
    const std::pair<float, float> table[] = { { -20.0f, -25.0f }, { -71.9f, -25.0f }, { -72.0f, -60.0f }, { -120.0f, -60.0f },
                                              { std::numeric_limits<float>::quiet_NaN(), -60.0f } };
    for (const auto& [inputDb, expected] : table)
    {
        auto frame = voiceFrame (inputDb, -25.0f);
        EXPECT_FLOAT_EQ (DetectorPanel::curveLevelDb (frame), expected) << inputDb;
    }
}

TEST_F (HistoryPanels, DetectorCurveKeptFromATickPaintsAsAFreshPanelAfterResizesAndScaleChanges)
{
    // The curve's outline is built when frames arrive or the size changes and kept for later
    // paints: a resize or a paint at another scale must not show the old size's outline.
    std::vector<MeterFrame> frames;
    for (int i = 0; i < 1400; ++i)
        frames.push_back (i % 90 < 14 ? sibilantFrame (-8.0f - (float) (i % 7), -7.0f) : voiceFrame (-24.0f, -30.0f + (float) (i % 11)));
    feed.add (frames);
    const auto at = [] (juce::Component& c, float scale) { return paintedAt (c, scale, Palette::plotBackground); };

    DetectorPanel panel (processor, *feed.history);
    panel.setBounds (0, 0, 1096, 84);
    panel.tick();
    const auto firstPicture = at (panel, 1.0f);

    struct Case
    {
        int width, height;
        float scale;
    };
    const Case cases[] = { { 1096, 84, 2.0f }, { 700, 60, 1.0f }, { 1530, 118, 1.5f }, { 1530, 118, 0.75f }, { 1096, 84, 1.25f } };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.width) + "x" + juce::String (c.height) + " at " + juce::String (c.scale);
        panel.setSize (c.width, c.height);
        DetectorPanel fresh (processor, *feed.history);
        fresh.setBounds (0, 0, c.width, c.height);
        fresh.tick();
        EXPECT_EQ (differingPixels (at (panel, c.scale), at (fresh, c.scale)), 0) << what;

        // Frames arrive: the kept panel's tick builds the new curve at the new size.
        feed.add (sibilantFrame (-6.0f, -9.0f), 40);
        panel.tick();
        DetectorPanel later (processor, *feed.history);
        later.setBounds (0, 0, c.width, c.height);
        later.tick();
        const auto kept = at (panel, c.scale);
        EXPECT_EQ (differingPixels (kept, at (later, c.scale)), 0) << what << ", after new frames";
        savePicture (kept, "detector-kept-curve-" + juce::String (c.width) + "-x" + juce::String (juce::roundToInt (c.scale * 100.0f)));
    }

    // The pictures show a curve at all: the first differs from a panel with no frames.
    HistoryFeed empty;
    DetectorPanel blank (processor, *empty.history);
    blank.setBounds (0, 0, 1096, 84);
    blank.tick();
    EXPECT_GT (differingPixels (firstPicture, at (blank, 1.0f)), 2000);
}

TEST_F (HistoryPanels, DetectorKeptImagesDrawWhatAFreshPanelDrawsAfterSkinThresholdAndPlacementChanges)
{
    // The panel keeps its curve, scale and threshold line as pictures and draws into them only
    // what changed. After each change below, with frames arriving between paints, it must
    // paint exactly what a panel that has kept nothing paints.
    const test::SkinRestore restore;

    int frameNumber = 0;
    auto addFrames = [&] (int count)
    {
        for (int f = 0; f < count; ++f, ++frameNumber)
            feed.add ((frameNumber / 25) % 5 == 0 ? sibilantFrame (-4.0f - (float) (frameNumber % 9), -6.0f)
                                                   : voiceFrame (-30.0f, -40.0f + (float) ((frameNumber * 3) % 19)),
                      1);
    };
    setParameter (processor, "threshold", -12.0f);
    addFrames (1900);

    struct Step
    {
        const char* what;
        float scale;
        int inset;           // the panel's distance from its window's corner
        float threshold;     // 0 keeps it
        bool newColours;
        const char* language;
    };
    const Step steps[] = {
        { "frames", 1.0f, 0, 0.0f, false, "en" },
        { "threshold", 1.0f, 0, -30.0f, false, "en" },
        { "skin", 1.0f, 0, 0.0f, true, "en" },
        { "scale 1.25, origin between pixels", 1.25f, 3, 0.0f, false, "en" },
        { "threshold near the top at scale 1.25", 1.25f, 3, -1.0f, false, "es" },
        { "scale 2", 2.0f, 0, -40.0f, false, "ru" },
    };

    juce::Component window;
    window.setBounds (0, 0, 1200, 100);
    DetectorPanel kept (processor, *feed.history);
    window.addAndMakeVisible (kept);
    auto paintInWindow = [&window] (juce::Component& panel, float scale, int inset)
    {
        return paintPanelInWindow (window, panel, { 1096, 84 }, scale, inset);
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        if (step.threshold != 0.0f)
            setParameter (processor, "threshold", step.threshold);
        if (step.newColours)
        {
            Palette::accent = juce::Colour (0xff40e070);
            Palette::amber = juce::Colour (0xffe05090);
            Palette::plotBackground = juce::Colour (0xff302010);
            ++paletteVersion;
        }
        setCurrentLanguage (step.language);

        for (int batch : { 7, 6, 13, 1 })
        {
            addFrames (batch);
            kept.tick();
            paintInWindow (kept, step.scale, step.inset);
        }
        const auto picture = paintInWindow (kept, step.scale, step.inset);

        window.removeChildComponent (&kept);
        DetectorPanel fresh (processor, *feed.history);
        window.addAndMakeVisible (fresh);
        fresh.setBounds (kept.getBounds());
        fresh.tick();
        const auto expected = paintInWindow (fresh, step.scale, step.inset);
        window.removeChildComponent (&fresh);
        window.addAndMakeVisible (kept);

        EXPECT_EQ (differingPixels (picture, expected), 0);
        if (step.newColours)
            savePicture (picture, "detector-kept-images-skin");
    }
    setParameter (processor, "threshold", -12.0f);
}

TEST_F (HistoryPanels, DetectorKeptImagesDrawWhatDrawingInPlaceDraws)
{
    // At a width where a frame is one pixel wide the scroll lands on whole pixels, so holding
    // it there moves nothing: the kept pictures, copied only where they hold ink, must show
    // what drawing everything in place shows, up to the rounding of one more blend and a few
    // pixels at sharp joints, where the stroke drawn at the pixel scale turns its corners a
    // hair differently. Anything the copy cut off would differ over whole runs of pixels.
    int frameNumber = 0;
    auto addFrames = [&] (int count)
    {
        for (int f = 0; f < count; ++f, ++frameNumber)
            feed.add ((frameNumber / 40) % 4 == 0 ? sibilantFrame (-2.0f - (float) (frameNumber % 13), -6.0f)
                                                   : voiceFrame (-35.0f, -58.0f + (float) ((frameNumber * 7) % 23)),
                      1);
    };
    setParameter (processor, "threshold", -14.0f);
    addFrames (1750);

    DetectorPanel kept (processor, *feed.history);
    kept.setBounds (0, 0, 1630, 90);
    for (float scale : { 1.0f, 2.0f })
    {
        for (int batch : { 7, 9, 3, 40 })
        {
            addFrames (batch);
            kept.tick();
            test::paintedAt (kept, scale, Palette::plotBackground);
        }
        DetectorPanel inPlace (processor, *feed.history);
        inPlace.setImagesKept (false);
        inPlace.setBounds (kept.getBounds());
        inPlace.tick();
        const auto picture = test::paintedAt (kept, scale, Palette::plotBackground);
        const auto expected = test::paintedAt (inPlace, scale, Palette::plotBackground);
        int differing = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                differing += coloursClose (picture.getPixelAt (x, y), expected.getPixelAt (x, y), 2) ? 0 : 1;
        EXPECT_LE (differing, 12) << "scale " << scale;
        EXPECT_LE (test::largestDifference (picture, expected), 24) << "scale " << scale;
        if (scale == 2.0f)
            saveTestPicture (picture, "detector-kept-images-x200");
    }
    setParameter (processor, "threshold", -12.0f);
}

TEST_F (HistoryPanels, DetectorDrawsQuietInputAtTheFloor)
{
    // Loud detector readings from an input at -72 dB stay on the floor, one pixel above the
    // bottom. The voiced frame before them keeps the history out of its quiet state.
    feed.add (voiceFrame (-60.0f, -5.0f), 1);
    feed.add (voiceFrame (-72.0f, -5.0f), 1600);
    DetectorPanel panel (processor, *feed.history);
    panel.tick();
    render (panel, 1096, 84);

    const auto bounds = panel.getCurve().getBounds();
    ASSERT_FALSE (panel.getCurve().isEmpty());
    EXPECT_FLOAT_EQ (bounds.getY(), 84.0f - 6.0f - 1.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), 84.0f - 6.0f - 1.0f);
}

TEST_F (HistoryPanels, ThresholdTagFlipsBelowTheLineNearTheTop)
{
    const auto font = getFont (9.0f, 600, 0.0f);
    const int tw = (int) measureTextWidth (font, "THRESHOLD");

    for (float threshold : { 0.0f, -2.0f, -12.0f, -30.0f })
    {
        auto* parameter = processor.getParameterTree().getParameter ("threshold");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (threshold));
        DetectorPanel detector (processor, *feed.history);
        detector.tick();
        const auto image = render (detector, 1096, 84);
        saveTestPicture (image, "detector-threshold-" + juce::String (juce::roundToInt (-threshold)));

        const float thrY = (float) juce::roundToInt (DetectorPanel::levelToY (threshold, 84.0f)) + 0.5f;
        const bool below = thrY - 16.0f <= 0.0f;
        const juce::Rectangle<int> tagSide (1096 - 10 - tw, (int) (below ? thrY + 5.0f : thrY - 13.0f), tw, 8);
        const juce::Rectangle<int> otherSide (1096 - 10 - tw, (int) (below ? thrY - 13.0f : thrY + 5.0f), tw, 8);

        EXPECT_LE (nearestColourDistance (image, tagSide, Palette::amber), 60) << threshold;
        EXPECT_GT (nearestColourDistance (image, otherSide, Palette::amber), 100) << threshold;

        // The threshold value stays inside the panel, in amber at the left.
        const int valueTop = juce::jlimit (0, 84 - 13, (int) (thrY - 6.5f));
        EXPECT_LE (nearestColourDistance (image, { 0, valueTop, 23, 13 }, Palette::amber), 60) << threshold;
    }
}

//==============================================================================
TEST (SibilantEventJoining, GapsOfSixJoinSevenSplit)
{
    struct Case
    {
        const char* pattern;     // oldest first: 'a' active, '.' inactive
        std::vector<std::pair<int, int>> events;   // (startAge, endAge) oldest first
    };

    const Case table[] = {
        { "a", {} },                                        // one active frame gets no tag
        { "..a..", {} },
        { "aa", { { 1, 0 } } },                             // still open after the newest frame
        { "a......a", { { 7, 0 } } },                       // six inactive frames join
        { "a.......a", {} },                                // seven split into two single frames
        { "aa.......aa", { { 10, 9 }, { 1, 0 } } },
        { "aaa......a.......", { { 16, 7 } } },
        { "a..a......a.......aa", { { 19, 9 }, { 1, 0 } } },
    };

    for (const auto& c : table)
    {
        SibilantEvents events;
        events.begin();
        const int n = (int) std::strlen (c.pattern);
        for (int i = 0; i < n; ++i)
        {
            MeterFrame frame;
            frame.active = c.pattern[i] == 'a';
            events.addFrame (frame, n - 1 - i);
        }
        events.end();

        std::vector<std::pair<int, int>> found;
        for (const auto& e : events.getEvents())
            found.emplace_back (e.startAge, e.endAge);
        EXPECT_EQ (found, c.events) << c.pattern;
    }
}

TEST (SibilantEventJoining, DeepestCutOfActiveFramesOnly)
{
    SibilantEvents events;
    events.begin();
    const float cuts[] = { -1.0f, -4.5f, std::numeric_limits<float>::quiet_NaN(), -2.0f };
    int age = 10;
    for (auto cut : cuts)
    {
        MeterFrame frame;
        frame.active = true;
        frame.gainReductionDb = cut;
        events.addFrame (frame, age--);
    }
    MeterFrame inactive;
    inactive.gainReductionDb = -20.0f;   // not part of the sibilant
    events.addFrame (inactive, age--);
    events.end();

    ASSERT_EQ (events.getEvents().size(), 1u);
    EXPECT_FLOAT_EQ (events.getEvents()[0].deepestDb, -4.5f);

    // A broken reading does not reach the tag text.
    events.begin();
    for (int a = 1; a >= 0; --a)
    {
        MeterFrame frame;
        frame.active = true;
        frame.gainReductionDb = -std::numeric_limits<float>::infinity();
        events.addFrame (frame, a);
    }
    events.end();
    ASSERT_EQ (events.getEvents().size(), 1u);
    EXPECT_TRUE (std::isfinite (events.getEvents()[0].deepestDb));
}

TEST (SibilantTags, Texts)
{
    const std::pair<float, juce::String> table[] = {
        { -1.9f, "s  left alone" },
        { 0.0f, "s  left alone" },
        { -2.0f, "s   " + trueMinus + "2.0 dB" },
        { -3.0f, "s   " + trueMinus + "3.0 dB" },
        { -11.96f, "s   " + trueMinus + "12.0 dB" },
    };
    for (const auto& [cut, text] : table)
        EXPECT_EQ (SibilantEvents::tagText (cut), text) << cut;
}

TEST (RibbonColumns, FillOfALevel)
{
    const std::pair<float, float> table[] = {
        { 0.0f, 1.0f }, { -6.0f, 1.0f }, { -20.0f, std::sqrt (0.2f) }, { -100.0f, 0.0f }, { -120.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { std::numeric_limits<float>::infinity(), 1.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
    };
    for (const auto& [dB, fill] : table)
        EXPECT_NEAR (RibbonPanel::columnFill (dB), fill, 1.0e-6f) << dB;
}

//==============================================================================
TEST_F (HistoryPanels, QuietAfter1604SilentFrames)
{
    for (int silent : { 1604, 1605 })
    {
        HistoryFeed f;
        f.add (sibilantFrame (-20.0f, -6.0f), 300);
        f.add (silentFrame(), silent);

        DetectorPanel detector (processor, *f.history);
        RibbonPanel ribbon (*f.history);
        detector.tick();
        ribbon.tick();
        const auto ribbonImage = render (ribbon, 1118, 170);
        render (detector, 1096, 84);

        const bool quiet = silent > 1604;
        EXPECT_EQ (detector.getCurve().isEmpty(), quiet) << silent;

        // The message sits over the middle of the plot; without it the plot shows the
        // silent tail of the history (nothing but the background there).
        const juce::Rectangle<int> middle (300, 80, 500, 30);
        const auto ink = inkBounds (ribbonImage.getClippedImage (middle), Palette::background, 40);
        EXPECT_EQ (ink.isEmpty(), ! quiet) << silent;
        if (quiet)
        {
            EXPECT_TRUE (inkHasColour (ribbonImage, middle, Palette::background, Palette::textDim, 6));
            saveTestPicture (ribbonImage, "ribbon-quiet");
        }
    }
}

TEST_F (HistoryPanels, OneActiveFrameGetsNoTagAndJoinedFramesGetOne)
{
    feed.add (voiceFrame (-20.0f), 200);
    feed.add (sibilantFrame (-18.0f, -5.0f), 1);       // alone: no tag
    feed.add (voiceFrame (-20.0f), 300);
    feed.add (sibilantFrame (-18.0f, -1.0f), 1);
    feed.add (voiceFrame (-20.0f), 6);
    feed.add (sibilantFrame (-18.0f, -1.5f), 1);       // joined over six frames: left alone
    feed.add (voiceFrame (-20.0f), 300);

    RibbonPanel ribbon (*feed.history);
    ribbon.tick();
    const auto image = render (ribbon, 1600, 170);
    saveTestPicture (image, "ribbon-left-alone");

    ASSERT_EQ (ribbon.getEvents().size(), 1u);
    EXPECT_EQ (ribbon.getEvents()[0].startAge, 307);
    EXPECT_EQ (ribbon.getEvents()[0].endAge, 300);
    ASSERT_EQ (ribbon.getTagPositions().size(), 1u);

    // The grey tag: its text in the dim text colour, and no amber stem below it.
    const int cx = juce::roundToInt (1600.0f - (307.0f + 300.0f) / 2.0f - 0.5f);
    EXPECT_TRUE (inkHasColour (image, { cx - 30, 8, 60, 17 }, Palette::background, Palette::textDim, 8));
}

TEST_F (HistoryPanels, OverlappingTagsAreSkippedAndEdgesKept)
{
    // Three deep sibilants 20 frames apart: their tags would overlap, only the first stays.
    feed.add (voiceFrame (-20.0f), 400);
    for (int i = 0; i < 3; ++i)
    {
        feed.add (sibilantFrame (-15.0f, -6.0f), 10);
        feed.add (voiceFrame (-20.0f), 10);
    }
    // One at the newest frame: its tag keeps 3 px inside the right edge.
    feed.add (voiceFrame (-20.0f), 300);
    feed.add (sibilantFrame (-15.0f, -3.0f), 4);

    RibbonPanel ribbon (*feed.history);
    ribbon.tick();
    const auto image = render (ribbon, 1600, 170);
    saveTestPicture (image, "ribbon-overlapping-tags");

    ASSERT_EQ (ribbon.getEvents().size(), 4u);
    ASSERT_EQ (ribbon.getTagPositions().size(), 2u);
    const auto font = getFont (10.0f, 600, 0.0f);
    const float lastW = measureTextWidth (font, SibilantEvents::tagText (-3.0f)) + 18.0f;
    EXPECT_FLOAT_EQ (ribbon.getTagPositions()[1], 1600.0f - lastW - 3.0f);

    // The amber tag of the first sibilant: its outline and text in amber tones.
    const auto& first = ribbon.getEvents()[0];
    const int cx = juce::roundToInt (1600.0f - ((float) (first.startAge + first.endAge) / 2.0f + 0.5f));
    EXPECT_LE (nearestColourDistance (image, { cx - 40, 7, 80, 19 }, Palette::amberLight), 40);
}

TEST_F (HistoryPanels, EventNearTheLeftEdgeHasNoTag)
{
    feed.add (sibilantFrame (-15.0f, -6.0f), 3);     // centred 2 px from the left edge at 1 px a frame
    feed.add (voiceFrame (-20.0f), 1596);

    RibbonPanel ribbon (*feed.history);
    ribbon.tick();
    render (ribbon, 1600, 170);
    EXPECT_EQ (ribbon.getEvents().size(), 1u);
    EXPECT_TRUE (ribbon.getTagPositions().empty());
}

/** The ribbon painted at a pixel scale on the background colour, at the given size; with
    an inset, as the child of a window that holds it that far from its left and top edges. */
juce::Image renderAtScale (RibbonPanel& ribbon, int width, int height, float scale, int inset = 0)
{
    Backing window (Palette::background);
    if (inset > 0)
        window.addAndMakeVisible (ribbon);
    window.setBounds (0, 0, width + inset, height + inset);
    ribbon.setBounds (inset, inset, width, height);
    auto& painted = inset > 0 ? (juce::Component&) window : (juce::Component&) ribbon;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) (width + inset) * scale),
                       juce::roundToInt ((float) (height + inset) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (Palette::background);
    painted.paintEntireComponent (g, true);
    window.removeChildComponent (&ribbon);
    return image;
}

TEST_F (HistoryPanels, KeptTagImagesDrawWhatAFreshRibbonDraws)
{
    // Deep cuts of several depths and shallow ones, so the ribbon keeps images of tags of
    // both kinds, then ticks, resizes, changes language, colours and pixel scale. After each
    // step it must paint what a ribbon that draws every tag afresh paints.
    const auto addSibilants = [this]
    {
        const float cuts[] = { -6.0f, -1.0f, -3.4f, -9.75f, -1.5f, -2.0f, -12.3f };
        for (float cut : cuts)
        {
            feed.add (voiceFrame (-20.0f), 97);
            feed.add (sibilantFrame (-15.0f, cut), 8);
        }
    };
    addSibilants();
    addSibilants();

    RibbonPanel kept (*feed.history);
    kept.tick();
    renderAtScale (kept, 1600, 170, 1.0f);

    struct Step
    {
        const char* name;
        int width;
        float scale;
        int ticks;             // batches of frames added before the paint
        int inset;             // the ribbon's distance from its window's corner
        const char* language;
        bool newColours;
        bool wholePicture;     // false: only the tags' rows (the columns may lie half a pixel off)
    };
    const Step steps[] = {
        { "ticks", 1600, 1.0f, 5, 0, "en", false, false },
        { "resize", 1296, 1.0f, 0, 0, "en", false, true },
        { "ticks after resize", 1296, 1.0f, 3, 0, "en", false, false },
        { "language", 1296, 1.0f, 1, 0, "ru", false, false },
        { "colours", 1296, 1.0f, 0, 0, "ru", true, true },
        { "scale 1.5", 1296, 1.5f, 0, 0, "es", true, true },
        { "scale 1.5, origin between pixels", 1296, 1.5f, 0, 7, "es", true, true },
        { "scale 2 after ticks", 1000, 2.0f, 4, 0, "en", true, false },
        { "scale 0.9 after ticks", 1440, 0.9f, 9, 0, "en", false, false },
        { "scale 0.9, origin between pixels", 1440, 0.9f, 3, 3, "en", false, false },
    };

    const test::SkinRestore restore;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        for (int i = 0; i < step.ticks; ++i)
        {
            feed.add (voiceFrame (-20.0f), 13);
            feed.add (sibilantFrame (-15.0f, -4.0f - (float) i), 4);
            kept.tick();
            renderAtScale (kept, step.width, 170, step.scale, step.inset);
        }
        setCurrentLanguage (step.language);
        if (step.newColours)
        {
            Palette::amber = juce::Colour (0xff40e070);
            Palette::textDim = juce::Colour (0xffe05090);
            Palette::plotBackground = juce::Colour (0xff302010);
            ++paletteVersion;
        }

        const auto picture = renderAtScale (kept, step.width, 170, step.scale, step.inset);
        RibbonPanel fresh (*feed.history);
        fresh.setTagImagesKept (false);
        fresh.tick();
        const auto expected = renderAtScale (fresh, step.width, 170, step.scale, step.inset);

        ASSERT_FALSE (kept.getTagPositions().empty());
        EXPECT_EQ (kept.getTagPositions(), fresh.getTagPositions());
        const int tagRows = (int) std::ceil ((26.0f + (float) step.inset) * step.scale);
        EXPECT_LE (test::largestDifference (picture, expected, 0, step.wholePicture ? picture.getHeight() : tagRows), 3);
        if (step.wholePicture && step.scale == 1.5f)
            saveTestPicture (picture, "ribbon-kept-tags-x1.5");
    }
}

TEST_F (HistoryPanels, ScrollingTagsDrawTheirImagesOncePerPixelOffset)
{
    // Tags cross the ribbon in steps of whole points; at a pixel scale they land on a few
    // offsets inside a pixel (ten at 0.9, the opening size; one at 2). Each tag draws its
    // image once per offset and is copied after that, however long it scrolls, and every
    // copy still shows what drawing the tag there gives.
    struct Case
    {
        float scale;
        int offsetsPerTag;   // offsets a tag lands on while it scrolls, plus the two edge ones
    };
    const Case cases[] = { { 0.9f, 12 }, { 2.0f, 3 }, { 1.5f, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        HistoryFeed f;
        f.add (voiceFrame (-20.0f), 600);
        f.add (sibilantFrame (-15.0f, -6.5f), 8);      // three tags of three looks
        f.add (voiceFrame (-20.0f), 150);
        f.add (sibilantFrame (-15.0f, -1.0f), 8);
        f.add (voiceFrame (-20.0f), 150);
        f.add (sibilantFrame (-15.0f, -11.0f), 8);
        f.add (voiceFrame (-20.0f), 40);

        RibbonPanel ribbon (*f.history);
        int paints = 0;
        for (int tick = 0; tick < 150; ++tick, ++paints)
        {
            f.add (voiceFrame (-20.0f), 7);
            ribbon.tick();
            renderAtScale (ribbon, 1440, 170, c.scale);
            ASSERT_EQ (ribbon.getTagPositions().size(), 3u) << tick;
        }
        EXPECT_LE (ribbon.getTagImagesDrawn(), 3 * c.offsetsPerTag) << paints << " paints";

        const auto picture = renderAtScale (ribbon, 1440, 170, c.scale);
        RibbonPanel fresh (*f.history);
        fresh.setTagImagesKept (false);
        fresh.tick();
        const auto expected = renderAtScale (fresh, 1440, 170, c.scale);
        EXPECT_LE (largestDifference (picture, expected, 0, (int) std::ceil (26.0f * c.scale)), 3);
    }
}

TEST_F (HistoryPanels, KeptHalosMatchAFreshDrawingWhileSibilantsComeGrowAndLeave)
{
    // The halos live in the scrolling strip with the columns and are drawn again only where
    // one changed. Where a frame moves the picture by whole pixels the kept strip must be
    // the fresh drawing exactly, through sibilants that open, deepen from "left alone" to a
    // cut (their halo appears), grow across ticks, and are cut short by the left edge, and
    // through a resize, a change of pixel scale and a change of colours on the way.
    struct Case
    {
        int width;
        float scale;
        bool newColours;   // the skin's colours change before this case's ticks
    };
    const Case cases[] = { { 1600, 1.0f, false }, { 800, 2.0f, false }, { 1600, 2.0f, true }, { 800, 1.0f, false } };
    const test::SkinRestore restore;
    const int framesPerTick[] = { 1, 9, 6, 0, 13, 7, 2, 30, 6, 6, 5, 8, 7, 1, 7 };

    int frameNumber = 0;
    auto addFrames = [&] (int count)
    {
        for (int f = 0; f < count; ++f, ++frameNumber)
        {
            const int inSibilant = frameNumber % 53;
            feed.add (inSibilant < 11 ? sibilantFrame (-24.0f + (float) (frameNumber % 5), -1.0f - 0.4f * (float) inSibilant)
                                      : voiceFrame (-40.0f + (float) ((frameNumber * 7) % 13) * 2.0f),
                      1);
        }
    };
    addFrames (1700);

    auto paintedFresh = [this] (int width, float scale)
    {
        RibbonPanel fresh (*feed.history);
        fresh.tick();
        return renderAtScale (fresh, width, 170, scale);
    };

    RibbonPanel kept (*feed.history);
    int tick = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " at " + juce::String (c.scale));
        if (c.newColours)
        {
            Palette::amber = juce::Colour (0xff40e070);
            ++paletteVersion;
        }
        int haloChanges = 0;
        size_t lastHalos = 0;
        for (int i = 0; i < 260; ++i, ++tick)
        {
            addFrames (framesPerTick[tick % (int) std::size (framesPerTick)]);
            kept.tick();
            renderAtScale (kept, c.width, 170, c.scale);
            size_t halos = 0;
            for (const auto& event : kept.getEvents())
                halos += SibilantEvents::isDeepCut (event.deepestDb) ? 1u : 0u;
            haloChanges += halos != lastHalos ? 1 : 0;
            lastHalos = halos;
            // Soon after a change, while what the strip held before is still in view.
            if (i == 2)
            {
                const auto soon = renderAtScale (kept, c.width, 170, c.scale);
                EXPECT_LE (largestDifference (soon, paintedFresh (c.width, c.scale), 0, soon.getHeight()), 1);
            }
        }
        EXPECT_GT (haloChanges, 10);

        const auto picture = renderAtScale (kept, c.width, 170, c.scale);
        EXPECT_LE (largestDifference (picture, paintedFresh (c.width, c.scale), 0, picture.getHeight()), 1);
        saveTestPicture (picture, "ribbon-kept-halos-" + juce::String (c.width) + "-x" + juce::String (juce::roundToInt (c.scale * 100.0f)));
    }
}

//==============================================================================
TEST_F (HistoryPanels, GroupsStayInPlaceFromOneTickToTheNext)
{
    // Levels that change on every frame: grouping by age would regroup every column when
    // a frame arrives; grouping by running number shifts the picture by one frame.
    std::vector<MeterFrame> frames;
    for (int f = 0; f < 1700; ++f)
    {
        auto frame = voiceFrame (-50.0f + (float) ((f * 7) % 11) * 4.0f);
        if ((f / 40) % 5 == 0)
            frame = sibilantFrame (-30.0f + (float) (f % 9) * 2.0f, -4.0f);
        frames.push_back (frame);
    }
    feed.add (frames);

    RibbonPanel ribbon (*feed.history);
    ribbon.tick();
    const auto before = render (ribbon, 1600, 170);
    const auto beforeColumns = ribbon.getVoiceColumns();

    for (int added = 1; added <= 3; ++added)
    {
        feed.add (voiceFrame (-20.0f), 1);
        ribbon.tick();
        const auto after = render (ribbon, 1600, 170);

        // Every column of the earlier picture is still there, moved left by the new frames.
        for (const auto& r : beforeColumns)
            if (r.getX() - (float) added > 0.0f)
            {
                EXPECT_TRUE (ribbon.getVoiceColumns().containsRectangle (r.translated ((float) -added, 0.0f))) << r.toString();
            }

        // Column by column in pixels, away from the grid lines, the fade and the tags.
        int compared = 0;
        for (int x = 60; x < 1500; ++x)
        {
            const bool nearGrid = (x % 200) < 4 || (x % 200) > 196;
            if (nearGrid)
                continue;
            for (int y = 30; y < 152; ++y)
            {
                ASSERT_EQ (after.getPixelAt (x - added, y).getARGB(), before.getPixelAt (x, y).getARGB())
                    << "x " << x << " y " << y << " after " << added;
                ++compared;
            }
        }
        EXPECT_GT (compared, 100000);
        if (added == 1)
            saveTestPicture (after, "ribbon-shifted");
    }
}

TEST_F (HistoryPanels, DetectorScrolledCurveEqualsAFreshDrawing)
{
    // Whatever the detector keeps from one paint to the next, after any sequence of ticks
    // (uneven batches, a resize, another language, a threshold move, a jump past the window)
    // its picture is the one a new panel draws at once.
    struct Sequence
    {
        const char* what;
        int width;
        float scale;
        std::vector<int> framesPerTick;
        int changeAt;            // tick at which the change below happens; -1 none
        int newWidth;            // 0 keeps the width
        const char* language;    // nullptr keeps it
        float threshold;         // 0 keeps it
    };
    const Sequence sequences[] = {
        { "steady ticks", 1096, 1.0f, std::vector<int> (40, 7), -1, 0, nullptr, 0.0f },
        { "uneven ticks at a fractional scale", 1096, 0.9f, { 1, 9, 6, 0, 13, 7, 2, 30, 6, 6, 5, 8, 7, 1, 7 }, -1, 0, nullptr, 0.0f },
        { "a resize on the way", 1096, 1.0f, std::vector<int> (24, 6), 10, 700, nullptr, 0.0f },
        { "another language on the way", 900, 2.0f, std::vector<int> (20, 7), 8, 0, "ru", 0.0f },
        { "the threshold moves", 1096, 1.5f, std::vector<int> (20, 7), 12, 0, nullptr, -30.0f },
        { "more than the window in one tick", 1096, 1.0f, { 7, 7, 1800, 7, 7 }, -1, 0, nullptr, 0.0f },
    };

    int frameNumber = 0;
    auto addFrames = [&] (int count)
    {
        for (int f = 0; f < count; ++f, ++frameNumber)
            feed.add ((frameNumber / 30) % 4 == 0 ? sibilantFrame (-20.0f, -6.0f)
                                                   : voiceFrame (-40.0f + (float) ((frameNumber * 7) % 13) * 2.0f,
                                                                 -45.0f + (float) ((frameNumber * 5) % 17) * 2.5f),
                      1);
    };
    auto paintAt = [] (juce::Component& panel, float scale) { return test::paintedAt (panel, scale, Palette::plotBackground); };

    for (const auto& sequence : sequences)
    {
        setParameter (processor, "threshold", -12.0f);
        addFrames (1700);
        DetectorPanel scrolled (processor, *feed.history);
        scrolled.setBounds (0, 0, sequence.width, 84);
        scrolled.tick();
        paintAt (scrolled, sequence.scale);

        for (size_t tick = 0; tick < sequence.framesPerTick.size(); ++tick)
        {
            if ((int) tick == sequence.changeAt)
            {
                if (sequence.newWidth > 0)
                    scrolled.setBounds (0, 0, sequence.newWidth, 84);
                if (sequence.language != nullptr)
                    setCurrentLanguage (sequence.language);
                if (sequence.threshold != 0.0f)
                    setParameter (processor, "threshold", sequence.threshold);
            }
            addFrames (sequence.framesPerTick[tick]);
            scrolled.tick();
            paintAt (scrolled, sequence.scale);
        }
        const auto afterScrolling = paintAt (scrolled, sequence.scale);

        DetectorPanel fresh (processor, *feed.history);
        fresh.setBounds (scrolled.getBounds());
        fresh.tick();
        const auto drawnAtOnce = paintAt (fresh, sequence.scale);
        setCurrentLanguage ("en");

        int differing = 0;
        for (int y = 0; y < drawnAtOnce.getHeight(); ++y)
            for (int x = 0; x < drawnAtOnce.getWidth(); ++x)
                differing += coloursClose (afterScrolling.getPixelAt (x, y), drawnAtOnce.getPixelAt (x, y), 2) ? 0 : 1;
        EXPECT_EQ (differing, 0) << sequence.what;
    }
    setParameter (processor, "threshold", -12.0f);
}

TEST_F (HistoryPanels, ScrolledColumnsMatchAFreshDrawingWithinHalfAPixel)
{
    // A width where a frame moves the picture by 0.69875 pixels: repaints move the drawn
    // columns by whole pixels and draw only the newest, so each column may lie up to half a
    // pixel from its exact place, but none may be lost, doubled or left behind.
    std::vector<MeterFrame> frames;
    for (int f = 0; f < 1700; ++f)
        frames.push_back ((f / 40) % 5 == 0 ? sibilantFrame (-30.0f + (float) (f % 9) * 2.0f, -4.0f)
                                            : voiceFrame (-50.0f + (float) ((f * 7) % 11) * 4.0f));
    feed.add (frames);

    RibbonPanel scrolled (*feed.history);
    scrolled.tick();
    render (scrolled, 1118, 170);
    for (int tick = 0; tick < 45; ++tick)
    {
        for (int f = 0; f < 7; ++f)
            feed.add (tick % 9 < 3 ? sibilantFrame (-28.0f, -5.0f) : voiceFrame (-35.0f + (float) f), 1);
        scrolled.tick();
        render (scrolled, 1118, 170);
    }
    const auto afterScrolling = render (scrolled, 1118, 170);

    RibbonPanel fresh (*feed.history);
    fresh.tick();
    const auto drawnAtOnce = render (fresh, 1118, 170);
    saveTestPicture (afterScrolling, "ribbon-scrolled");

    // Ink per band of 16 pixel columns across the plot, away from the tags: a column moved
    // by half a pixel shifts little ink between bands; a lost or stale one shifts a lot.
    auto ink = [] (const juce::Image& image, int x0)
    {
        double sum = 0.0;
        for (int x = x0; x < x0 + 16; ++x)
            for (int y = 32; y < 150; ++y)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum;
    };
    for (int x0 = 16; x0 + 16 <= 1100; x0 += 16)
    {
        const double a = ink (afterScrolling, x0), b = ink (drawnAtOnce, x0);
        EXPECT_NEAR (a, b, 0.04 * juce::jmax (a, b) + 1.0) << "pixels " << x0 << " to " << x0 + 15;
    }
}

//==============================================================================
TEST_F (HistoryPanels, BadInputDrawsNothingNonFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<MeterFrame> broken;
    for (int i = 0; i < 64; ++i)
    {
        const float v = (i % 3 == 0) ? nan : (i % 3 == 1 ? inf : -inf);
        MeterFrame frame { v, v, v, v, v, v, (i % 2) == 0 };
        broken.push_back (frame);
    }

    const int historySizes[] = { 0, 1, 2, 64, 2048 };
    const std::pair<int, int> panelSizes[] = { { 0, 0 }, { 30, 84 }, { 30, 170 }, { 1096, 84 }, { 5, 3 } };

    for (int frames : historySizes)
    {
        HistoryFeed f;
        std::vector<MeterFrame> fed;
        for (int i = 0; i < frames; ++i)
            fed.push_back (i < 64 ? broken[(size_t) i] : (i % 50 < 10 ? sibilantFrame (-10.0f, -8.0f) : voiceFrame (-25.0f)));
        f.add (fed);

        for (auto [w, h] : panelSizes)
        {
            DetectorPanel detector (processor, *f.history);
            RibbonPanel ribbon (*f.history);
            detector.tick();
            ribbon.tick();
            EXPECT_TRUE (drawsOnlyInside (detector, w, h)) << frames;
            EXPECT_TRUE (drawsOnlyInside (ribbon, w, h)) << frames;

            const auto curve = detector.getArea().getBounds();
            EXPECT_TRUE (isFiniteRect (curve)) << frames << " " << w << "x" << h;
            if (! detector.getArea().isEmpty())
            {
                EXPECT_GE (curve.getX(), -2.0f);
                EXPECT_LE (curve.getRight(), (float) w - 30.0f + 0.01f);
            }

            for (const auto* list : { &ribbon.getVoiceColumns(), &ribbon.getInColumns(), &ribbon.getOutColumns() })
                for (const auto& r : *list)
                    EXPECT_TRUE (isFiniteRect (r)) << frames << " " << w << "x" << h;
        }
    }
}
} // namespace
