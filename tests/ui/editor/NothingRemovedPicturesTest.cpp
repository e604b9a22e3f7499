// While nothing is taken away (bypass on, a rate the engine refuses) nothing on screen reads as
// taken away: the editor is drawn while a voice plays, and the places that show cuts are probed
// against the editor that has heard nothing yet.
#include "HeaderBarTestAccess.h"
#include "support/EditorTestSupport.h"
#include "ui/toolkit/Palette.h"

#include <gtest/gtest.h>

#include <functional>

namespace temolan::test
{
namespace
{
using Access = EditorTestAccess;

/** A voice with the editor's timer running beside it, a tick every 33 ms of sound. */
void play (EditorRig& rig, double seconds)
{
    for (double t = 0.0; t < seconds; t += 0.033)
    {
        rig.feedVoice (0.033);
        rig.tick();
    }
}

/** The number of pixels of the canvas area whose colours differ by more than the tolerance. */
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance = 8)
{
    int count = 0;
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                ++count;
        }
    return count;
}

/** Bright amber where the resting picture has none: the spectrum's area of what is taken away
    (the band's own lines are amber in both pictures). */
int newAmberPixels (const juce::Image& picture, const juce::Image& rest, juce::Rectangle<int> area)
{
    const auto amber = [] (juce::Colour c)
    { return c.getRed() > 170 && c.getGreen() > 110 && c.getBlue() < 150 && c.getRed() - c.getBlue() > 80; };
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (amber (picture.getPixelAt (x, y)) && ! amber (rest.getPixelAt (x, y)))
                ++count;
    return count;
}

struct Places
{
    juce::Rectangle<int> readout, lamp, meter, ribbonTags, headerLamp, spectrum;
};

Places placesOf (TemolanAudioProcessorEditor& editor)
{
    auto& canvas = Access::canvas (editor);
    auto& reduction = Access::reductionPanel (editor);
    auto& ribbon = Access::ribbonPanel (editor);
    auto& spectrum = Access::spectrumPanel (editor);
    HeaderBarTestAccess header (Access::headerBar (editor));
    const auto onCanvas = [&canvas] (juce::Component& c, juce::Rectangle<int> r) { return canvas.getLocalArea (&c, r); };
    // Inside the frames of the wells, which a later paint may draw a shade apart. The tags run
    // along the ribbon's top; what is taken away shows in the spectrum's upper frequencies (the
    // rate notice on its left is amber text of its own).
    return { onCanvas (reduction, reduction.readoutRegion().reduced (10)),
             onCanvas (reduction, reduction.lampRegion().reduced (2)),
             onCanvas (reduction, reduction.meterRegion().reduced (3)),
             onCanvas (ribbon, { 4, 6, ribbon.getWidth() - 8, 22 }),
             onCanvas (header.sibilanceLamp, header.sibilanceLamp.getLocalBounds()),
             onCanvas (spectrum, spectrum.getLocalBounds().withTrimmedLeft (spectrum.getWidth() * 3 / 5)) };
}

struct Statistics
{
    int events;
    float average, deepest;
    bool operator== (const Statistics& o) const { return events == o.events && average == o.average && deepest == o.deepest; }
};

Statistics statisticsOf (TemolanAudioProcessor& p)
{
    const auto& meter = p.getBandMeter();
    return { meter.eventCount.load(), meter.averageCutDb.load(), meter.deepestCutDb.load() };
}

struct Case
{
    const char* name;
    std::function<void (EditorRig&)> stopProcessing; // none: the voice goes on being processed
};
} // namespace

TEST (NothingRemovedPictures, BypassAndARefusedRateShowNoCutWhileAVoicePlays)
{
    const Case cases[] = {
        { "processing", {} },
        { "bypass", [] (EditorRig& rig) { rig.setParameter ("bypass", 1.0f); } },
        { "refused_rate", [] (EditorRig& rig)
          {
              rig.processor->setPlayConfigDetails (2, 2, 32000.0, 512);
              rig.processor->prepareToPlay (32000.0, 512);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig rig;
        auto& editor = *rig.editor;
        editor.setSize (canvasWidth, canvasHeight);
        rig.tick (2);
        const auto rest = rig.canvasSnapshot();
        const auto places = placesOf (editor);

        // Cuts first, so that a reading that stands still would still show them.
        play (rig, 2.0);
        const auto cutting = rig.canvasSnapshot();
        ASSERT_GT (statisticsOf (*rig.processor).events, 0) << "the voice was cut";
        ASSERT_GT (differingPixels (cutting, rest, places.readout), 0) << "the readout shows the cut";

        if (c.stopProcessing)
            c.stopProcessing (rig);
        // An event running at the switch was cut, and is counted when it ends.
        play (rig, 0.1);
        const auto statistics = statisticsOf (*rig.processor);

        // Longer than the ribbon's eight seconds, so the tags of the earlier cuts have gone by.
        play (rig, 8.6);
        const auto after = rig.canvasSnapshot();
        saveTestPicture (rest, juce::String ("nothing_removed_") + c.name + "_rest");
        saveTestPicture (cutting, juce::String ("nothing_removed_") + c.name + "_before");
        saveTestPicture (after, juce::String ("nothing_removed_") + c.name + "_after");

        const bool processing = ! c.stopProcessing;
        const int readout = differingPixels (after, rest, places.readout);
        const int tags = differingPixels (after, rest, places.ribbonTags);
        const int removedArea = newAmberPixels (after, rest, places.spectrum);
        if (processing)
        {
            // The probes see cuts where there are cuts.
            EXPECT_GT (readout, 0);
            EXPECT_GT (tags, 0);
            EXPECT_GT (removedArea, 0);
            EXPECT_GT (statisticsOf (*rig.processor).events, statistics.events);
            continue;
        }

        EXPECT_EQ (readout, 0) << "the readout shows a cut";
        EXPECT_EQ (differingPixels (after, rest, places.lamp), 0) << "the panel's ESS lamp is lit";
        EXPECT_EQ (differingPixels (after, rest, places.meter), 0) << "the reduction bar shows a cut";
        EXPECT_EQ (differingPixels (after, rest, places.headerLamp), 0) << "the header's ESS lamp is lit";
        EXPECT_EQ (tags, 0) << "the ribbon tags a cut";
        EXPECT_EQ (removedArea, 0) << "the spectrum shows an area taken away";
        EXPECT_TRUE (statisticsOf (*rig.processor) == statistics) << "the statistics counted frames";
        EXPECT_EQ (Access::reductionPanel (editor).getStatistics()[ReductionPanel::eventsTamed], statistics.events);
    }
}
} // namespace temolan::test
