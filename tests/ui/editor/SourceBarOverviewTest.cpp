// The file overview keeps its waveform as images and a playing tick repaints only what moved:
// what the bar shows must stay what a bar drawn afresh shows.

#include "SourceBarFixture.h"
#include "support/RepaintSpy.h"

#include "ui/toolkit/Palette.h"

#include <functional>

namespace temolan::test
{
namespace
{
/** The window a bar sits in: the bar a few pixels in, so under a scale that is not whole its
    origin falls inside a pixel. */
struct Window : juce::Component
{
    static constexpr int inset = 7;

    explicit Window (SourceBar& bar)
    {
        addAndMakeVisible (bar);
        bar.setTopLeftPosition (inset, inset - 2);
        setSize (bar.getRight() + inset, bar.getBottom() + inset);
    }
    void paint (juce::Graphics& g) override { g.fillAll (Palette::background); }
};

/** The largest difference of any channel of any pixel of two pictures of one size. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            largest = std::max (largest, channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)));
    return largest;
}

/** Sound into a thumbnail as a reader thread hands it over; a block that ends inside one of
    its 512-sample points leaves that point to the next block. */
void feed (juce::AudioThumbnail& thumbnail, const std::vector<float>& sound, int from, int to)
{
    juce::AudioBuffer<float> block (1, to - from);
    block.copyFrom (0, 0, sound.data() + from, to - from);
    thumbnail.addBlock (from, block, 0, to - from);
}

struct SourceBarOverviewTest : SourceBarFixture
{
    std::unique_ptr<SourceBar> makeFreshBar()
    {
        auto fresh = std::make_unique<SourceBar> (processor, scope, renderer);
        fresh->setSize (bar->getWidth(), bar->getHeight());
        return fresh;
    }

    bool waitForWave (SourceBar& b)
    {
        return pumpMessagesUntil ([&b] { return SourceBarTestAccess (b).thumbnail->isFullyLoaded(); });
    }

    /** A file with a slow swell, paused at the given second, its waveform read. */
    void openPaused (const juce::String& name, double frequency, double position)
    {
        const auto file = folder().getChildFile (name);
        writeAudioFile (file, rate, { makeSine (frequency, rate, 96000, 0.9f) }, 16);
        ASSERT_TRUE (bar->openFile (file));
        processor.getFilePlayer()->pause();
        processor.getFilePlayer()->setPosition (position);
        ASSERT_TRUE (waitForWave (*bar));
    }
};

TEST_F (SourceBarOverviewTest, TheKeptWaveformDrawsWhatAFreshBarDraws)
{
    openPaused ("swell.wav", 3.0, 0.7);
    Window window (*bar);
    const auto firstAccent = Palette::accent, firstDim = Palette::textDim;
    const auto loud = makeSine (2.0, rate, 96000, 0.9f);

    struct Case
    {
        const char* name;
        float scale;
        std::function<void()> change;                       // on the kept bar, before it paints again
        std::function<void (SourceBar&)> prepareFresh;      // what the fresh bar needs to match it
    };
    const Case cases[] = {
        { "as opened", 1.0f, [] {}, {} },
        { "scale 0.9", 0.9f, [] {}, {} },
        { "scale 2", 2.0f, [] {}, {} },
        { "resized", 0.9f, [&] { bar->setSize (barWidth - 137, barHeight); window.setSize (bar->getRight() + 7, bar->getBottom() + 7); }, {} },
        { "played on", 1.25f, [this] { processor.getFilePlayer()->setPosition (1.4); }, {} },
        { "colours", 1.25f, [] { Palette::accent = juce::Colour (0xffe05a9cu); Palette::textDim = juce::Colour (0xff6fd08au); }, {} },
        { "colours back", 1.25f, [&] { Palette::accent = firstAccent; Palette::textDim = firstDim; }, {} },
        { "another file", 0.9f, [this] { openPaused ("other.wav", 7.0, 0.4); }, {} },
        { "waveform filling in", 1.0f,
          [&] { auto& t = *parts().thumbnail; t.reset (1, rate, 96000); feed (t, loud, 0, 40960); },
          [&] (SourceBar& fresh) { auto& t = *SourceBarTestAccess (fresh).thumbnail; t.reset (1, rate, 96000); feed (t, loud, 0, 40960); } },
        { "waveform filled in", 1.0f,
          [&] { feed (*parts().thumbnail, loud, 40960, 96000); },
          [&] (SourceBar& fresh) { auto& t = *SourceBarTestAccess (fresh).thumbnail; t.reset (1, rate, 96000); feed (t, loud, 0, 96000); } },
    };

    juce::Image previous;
    for (const auto& c : cases)
    {
        c.change();
        const auto kept = paintedAt (window, c.scale, Palette::background);

        auto fresh = makeFreshBar();
        ASSERT_TRUE (waitForWave (*fresh)) << c.name;
        if (c.prepareFresh)
            c.prepareFresh (*fresh);
        Window freshWindow (*fresh);
        freshWindow.setSize (window.getWidth(), window.getHeight());
        const auto drawnAfresh = paintedAt (freshWindow, c.scale, Palette::background);
        savePicture (kept, juce::String ("SourceBar-overview-kept-") + juce::String (c.name).replace (" ", "-"));

        EXPECT_EQ (differingPixels (kept, drawnAfresh), 0) << c.name;
        if (previous.isValid() && previous.getBounds() == kept.getBounds())
            EXPECT_GT (differingPixels (kept, previous), 0) << c.name << ": the case changes nothing on screen";
        previous = kept;
        fresh.reset();
    }
}

TEST_F (SourceBarOverviewTest, APlayingTickRepaintsOnlyWhatMovedAndTheScreenStaysRight)
{
    const auto file = folder().getChildFile ("long.wav");
    writeAudioFile (file, rate, { makeSine (0.5, rate, (int) (20.0 * rate), 0.9f) }, 16);
    ASSERT_TRUE (bar->openFile (file));
    ASSERT_TRUE (waitForWave (*bar));
    auto& player = *processor.getFilePlayer();
    player.pause();
    Window window (*bar);
    window.setVisible (true);
    // The repaints the bar asks for reach the window, as they reach a window on screen.
    auto& spy = spyOnRepaints (window);
    const auto overview = bar->getOverviewBounds() + bar->getPosition();

    for (const float scale : { 1.0f, 0.9f, 2.0f })
    {
        player.setPosition (4.9);
        bar->tick();
        auto screen = paintedAt (window, scale, Palette::background);

        // Each step: the position at the tick, and where the audio thread has taken it by the
        // time the window paints (at most as far again as since the last tick: a short file
        // moves its playhead several pixels a tick).
        struct Step { double atTick, atPaint; };
        const Step steps[] = { { 4.93, 4.93 }, { 4.97, 5.0 }, { 5.03, 5.06 }, { 5.06, 5.06 }, { 5.6, 6.14 }, { 2.0, 2.02 },
                               { 19.98, 19.99 }, { 0.0, 0.03 }, { 0.03, 0.06 }, { 11.5, 11.5 } };
        for (const auto& step : steps)
        {
            player.setPosition (step.atTick);
            spy.areas.clear();
            bar->tick();
            player.setPosition (step.atPaint);

            juce::Graphics g (screen);
            g.addTransform (juce::AffineTransform::scale (scale));
            if (g.reduceClipRegion (spy.areas))
                window.paintEntireComponent (g, true);

            EXPECT_LE (largestDifference (screen, paintedAt (window, scale, Palette::background)), 2)
                << "scale " << scale << ", tick at " << step.atTick << " s";

            // A step of a playing file (not a jump) asks for a few columns and the time.
            if (std::abs (step.atTick - step.atPaint) < 0.05 && step.atTick > 4.9 && step.atTick < 5.1)
            {
                juce::int64 asked = 0;
                for (const auto& r : spy.areas)
                    asked += (juce::int64) r.getWidth() * r.getHeight();
                EXPECT_LT (asked, (juce::int64) overview.getHeight() * 100)
                    << "scale " << scale << ", tick at " << step.atTick << " s";
            }
        }
    }

    const auto wholeOverviewOnNextTick = [&] (const char* what)
    {
        spy.areas.clear();
        bar->tick();
        EXPECT_TRUE (spy.areas.containsRectangle (overview)) << what;
    };

    // While recording the badge's time is repainted with the playhead.
    bar->tick();
    ASSERT_TRUE (processor.getRecorder()->start (folder().getChildFile ("take.wav"), rate, 0, nullptr));
    bar->tick();
    spy.areas.clear();
    player.setPosition (12.0);
    bar->tick();
    const auto ov = bar->getOverviewBounds();
    EXPECT_TRUE (spy.areas.containsRectangle (juce::Rectangle<int> (ov.getRight() - 87, ov.getCentreY() - 12, 86, 24) + bar->getPosition()));
    EXPECT_FALSE (spy.areas.containsRectangle (overview)) << "the badge asks for no more than itself";

    // A recording however it ends, the waveform still filling in, a notice or the live strip
    // repaint the whole overview.
    processor.getRecorder()->stop();
    wholeOverviewOnNextTick ("a recording that ended");
    parts().thumbnail->reset (1, rate, 96000);
    wholeOverviewOnNextTick ("a waveform filling in");
    parts().message = "Saved to Music/TEMOLAN: take.wav";
    wholeOverviewOnNextTick ("a notice");
    parts().message.clear();
    bar->setInputSource (0);
    const auto voice = makeSine (200.0, rate, 1470, 0.5f);
    scope.push (voice.data(), (int) voice.size());
    wholeOverviewOnNextTick ("the live strip");
    window.setCachedComponentImage (nullptr);
}
} // namespace
} // namespace temolan::test
