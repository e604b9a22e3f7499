/*
 * Tests SpectrumPanel against a real TemolanAudioProcessor and a SpectrumAnalyser. The panel's
 * tick and readSources pull each new analyser frame into input and output curves, decide whether
 * anything moved and ask for repaints. Its mouse handlers turn drags and double-clicks into
 * parameter changes with host gestures and undo steps. SpectrumPanelTestAccess reads the panel's
 * private state and ProcessorTestAccess plants readings in the processor. The pixel tests compare
 * the panel's pictures with those of freshly built panels and check its repaint requests through a
 * recorder.
 */
#include "ui/toolkit/WidgetTestSupport.h"

#include "SpectrumPanelTestAccess.h"

#include "processor/TemolanAudioProcessor.h"
#include "support/ProcessorTestAccess.h"
#include "support/Signals.h"
#include "ui/editor/SpectrumAnalyser.h"
#include "ui/editor/SpectrumPanel.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

#include <cmath>
#include <limits>

namespace
{
using namespace temolan;
using test::GestureCounter;
using test::mouseEventAt;

// Presses and drags use the left button unless a test passes other buttons.
const juce::ModifierKeys left = juce::ModifierKeys::leftButtonModifier;

// Parameters hold a normalised 0..1 value, and these helpers convert to and from the real range;
// set goes through setValueNotifyingHost so the change reaches the parameter's listeners.
float valueOf (const juce::RangedAudioParameter* p) { return p->convertFrom0to1 (p->getValue()); }

void set (juce::RangedAudioParameter* p, float value) { p->setValueNotifyingHost (p->convertTo0to1 (value)); }

/** A processor, the editor's analyser and the panel at the size of the spectrum well
    with the preset column shown. */
class SpectrumPanelTest : public ::testing::Test
{
protected:
    // Every test starts at the spectrum well's size, where there are 271 columns.
    SpectrumPanelTest() { panel->setBounds (0, 0, 852, 166); }

    // Later drags and the release are offsets from pressedAt, the last press, not from the
    // previous drag, and they report it as the mouse-down position.
    void press (juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        pressedAt = at;
        panel->mouseDown (mouseEventAt (*panel, at, at, mods));
    }
    void dragBy (float dx, float dy) { panel->mouseDrag (mouseEventAt (*panel, pressedAt.translated (dx, dy), pressedAt, left, true)); }
    void release (float dx = 0.0f, float dy = 0.0f) { panel->mouseUp (mouseEventAt (*panel, pressedAt.translated (dx, dy), pressedAt, {}, true)); }
    void doubleClick (juce::Point<float> at) { panel->mouseDoubleClick (mouseEventAt (*panel, at, at, {}, false, 2)); }

    test::LookScope look;
    // Member order matters: the processor and analyser are built before the panel, which takes
    // both, and destroyed after it.
    TemolanAudioProcessor processor { false };
    SpectrumAnalyser analyser;
    // Held by unique_ptr so a test can destroy the panel in the middle of a drag.
    std::unique_ptr<SpectrumPanel> panel = std::make_unique<SpectrumPanel> (processor, analyser);
    // Each call wraps the current panel, so the result must not be used after panel is reset.
    SpectrumPanelTestAccess state() const { return SpectrumPanelTestAccess (*panel); }
    juce::RangedAudioParameter* frequency = processor.getParameterTree().getParameter ("frequency");
    juce::RangedAudioParameter* bandTop = processor.getParameterTree().getParameter ("bandTop");
    juce::RangedAudioParameter* threshold = processor.getParameterTree().getParameter ("threshold");
    juce::Point<float> pressedAt;
};

/** Runs the signal through a freshly prepared processor in 512-sample blocks, as the
    audio thread would; the FIFOs keep what it pushed. */
void runThrough (TemolanAudioProcessor& processor, const std::vector<float>& signal, double rate)
{
    processor.reset();
    processor.prepareToPlay (rate, 512);
    juce::MidiBuffer midi;
    // Both channels get the same samples, and the last block is shorter when the length is not a
    // multiple of 512.
    for (size_t start = 0; start < signal.size(); start += 512)
    {
        std::vector<float> part (signal.begin() + (std::ptrdiff_t) start,
                                 signal.begin() + (std::ptrdiff_t) std::min (signal.size(), start + 512));
        auto block = test::makeStereoBuffer (part, part);
        processor.processBlock (block, midi);
    }
}

// std::max_element returns the first of equal maxima, so ties go to the lowest column.
int peakColumn (const std::vector<float>& curve)
{
    return (int) std::distance (curve.begin(), std::max_element (curve.begin(), curve.end()));
}

// Sizing decides the columns: 271 at 852 px and 351 after the resize to 1094 px, with the curve
// and bin arrays following.
TEST_F (SpectrumPanelTest, ConstructionLooksUpTheParametersAndSizesTheColumns)
{
    EXPECT_EQ (panel->getTitle(), "Sibilance spectrum");
    EXPECT_EQ (state().frequencyParam, frequency);
    EXPECT_EQ (state().inputCurve.size(), 271u);
    EXPECT_EQ (state().columnBins.size(), 271u);
    EXPECT_FLOAT_EQ (state().inputCurve.front(), -120.0f);

    panel->setBounds (0, 0, 1094, 198);
    EXPECT_EQ (state().outputWork.size(), 351u);
    EXPECT_EQ (state().lastFrameCount, -1);
}

struct SineCase
{
    double rate;
    double hz;
    int columns;  // below 1 kHz one analyser bin spans several display columns
};

TEST_F (SpectrumPanelTest, ASineThroughTheProcessorPeaksInItsColumn)
{
    // At 96 kHz one bin is 96000 / 2048, about 47 Hz, while near 440 Hz a 3 px column spans only
    // about 11 Hz. The peak may therefore land up to 3 columns away.
    const SineCase cases[] = { { 48000.0, 1000.0, 1 }, { 48000.0, 5000.0, 1 }, { 44100.0, 12000.0, 1 },
                               { 96000.0, 440.0, 3 }, { 96000.0, 8000.0, 1 } };
    for (const auto& c : cases)
    {
        // A fresh analyser and panel for each case, so frames from another rate never reach these
        // curves.
        SpectrumAnalyser fresh;
        SpectrumPanel sinePanel (processor, fresh);
        sinePanel.setBounds (0, 0, 852, 166);
        const SpectrumPanelTestAccess sineState (sinePanel);
        // 8192 samples of a quarter-scale sine go through the processor, and pull hands the FIFOs
        // to the fresh analyser at the same rate.
        runThrough (processor, test::makeSine (c.hz, c.rate, 8192, 0.25f), c.rate);
        fresh.pull (processor.getInputFifo(), processor.getOutputFifo(), c.rate);
        // The panel's first read takes the frame, so it must report a change.
        ASSERT_TRUE (sinePanel.readSources());

        const auto geo = sinePanel.geometry();
        // Columns are 3 px apart from x 8, so this is the column nearest the sine's frequency.
        const int expected = juce::roundToInt ((geo.freqToX ((float) c.hz) - 8.0f) / 3.0f);
        EXPECT_NEAR (peakColumn (sineState.inputCurve), expected, c.columns) << c.hz << " Hz at " << c.rate;
        EXPECT_NEAR (peakColumn (sineState.outputCurve), expected, c.columns) << c.hz << " Hz at " << c.rate;
        // A quarter-scale sine (-12 dB at a bin centre) loses some of its peak to the
        // column weighting and the smoothing, but stands far above the empty columns.
        const float peak = sineState.inputCurve[(size_t) peakColumn (sineState.inputCurve)];
        EXPECT_GT (peak, -22.0f);
        EXPECT_LT (peak, -10.0f);
        // Sixty columns away, wrapped round the end, the curve must lie below the -60 dB bottom.
        EXPECT_LT (sineState.inputCurve[(size_t) (expected + 60) % sineState.inputCurve.size()], -60.0f);
    }
}

TEST_F (SpectrumPanelTest, RepaintsOnlyWhenACurveOrAValueMoved)
{
    EXPECT_TRUE (panel->readSources()) << "the first tick takes the values";
    EXPECT_FALSE (panel->readSources());
    EXPECT_FLOAT_EQ (state().inputCurve[100], -120.0f) << "silence before the first analysis stays at the bottom";

    // Fills both channels with one level and counts a new frame; readSources answers whether a
    // repaint is needed.
    auto analysisWith = [this] (float level)
    {
        for (auto& channel : analyser.spectraDb)
            std::fill (std::begin (channel), std::end (channel), level);
        ++analyser.frameCount;
        return panel->readSources();
    };

    EXPECT_TRUE (analysisWith (-30.0f));
    // Kept so the next check can see that a small move left the curve untouched.
    const float shown = state().inputCurve[100];
    EXPECT_NEAR (shown, -30.0f, 1.0f);
    EXPECT_FALSE (analysisWith (-30.15f)) << "0.15 dB is below the repaint step";
    EXPECT_FLOAT_EQ (state().inputCurve[100], shown) << "the curve keeps the shown values";
    EXPECT_TRUE (analysisWith (-30.3f));
    EXPECT_TRUE (analysisWith (-64.0f)) << "the curve was above -60 dB";
    EXPECT_FALSE (analysisWith (-62.0f)) << "below -60 dB nothing shows";
    EXPECT_FALSE (analysisWith (-62.0f));

    // 20 dB is held at 6 dB, so both curves lie on the top edge.
    EXPECT_TRUE (analysisWith (20.0f));
    EXPECT_FLOAT_EQ (state().outputCurve[100], 6.0f) << "levels above 0 dB are held at 6 dB, on the top edge";

    // An unchanged frame count is not a new analysis.
    for (auto& channel : analyser.spectraDb)
        std::fill (std::begin (channel), std::end (channel), -20.0f);
    EXPECT_FALSE (panel->readSources());

    // A parameter move with no new frame still needs one repaint, and only one.
    set (threshold, -20.0f);
    EXPECT_TRUE (panel->readSources());
    EXPECT_FALSE (panel->readSources());

    // A planted reading of -3.04 shows as -3.0. Once the processor reads 0 again, the shown value
    // rises gradually instead of jumping.
    ProcessorTestAccess::measuredReductionDb (processor) = -3.04f;
    EXPECT_TRUE (panel->readSources());
    EXPECT_FLOAT_EQ (state().shownReduction, -3.0f);
    ProcessorTestAccess::measuredReductionDb (processor) = 0.0f;
    EXPECT_TRUE (panel->readSources()) << "recovers by 0.2 dB a tick";
    EXPECT_NEAR (state().shownReduction, -2.8f, 1.0e-5f);

    // Switching the engine off is a change of its own that needs a repaint.
    ProcessorTestAccess::engineEnabled (processor) = false;
    EXPECT_TRUE (panel->readSources());
    EXPECT_FALSE (state().shownEngineEnabled);
}

/** Records the repaint requests of one tick, then lets the panel paint again. */
struct TickRepaints
{
    // whole counts requests for the entire component; areas keeps each partial rectangle in order.
    int whole = 0;
    std::vector<juce::Rectangle<int>> areas;
};

// Attached as the panel's cached image, it is handed each repaint request. It paints nothing, and
// the tests detach it before any snapshot, so pictures come from the panel's own paint.
class AreaRecorder : public juce::CachedComponentImage
{
public:
    explicit AreaRecorder (TickRepaints& r) : result (r) {}
    void paint (juce::Graphics&) override {}
    // Returning true lets JUCE carry each request on as it would without the recorder.
    bool invalidateAll() override { ++result.whole; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { result.areas.push_back (area); return true; }
    void releaseResources() override {}

private:
    TickRepaints& result;
};

TEST_F (SpectrumPanelTest, MovedCurvesRepaintEveryChangedPixelAndNotTheWholePanel)
{
    // setVisible is needed because JUCE drops repaint requests for a hidden component, and then
    // nothing would be recorded.
    processor.prepareToPlay (48000.0, 512);
    analyser.sampleRate = 48000.0;
    panel->setVisible (true);

    // A voice-like slope with formant bumps; each case moves them and the reading.
    auto voice = [this] (float phase, float depth)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int k = 0; k < (int) std::size (analyser.spectraDb[channel]); ++k)
                analyser.spectraDb[channel][k] = -18.0f - 14.0f * std::log2 (1.0f + (float) k / 12.0f)
                                                 + depth * std::sin ((float) k * 0.045f + phase)
                                                 - (channel == 1 && k > 120 && k < 400 ? 6.0f : 0.0f);
        ++analyser.frameCount;
    };

    struct Step
    {
        const char* what;
        float phase, depth, reductionDb;
    };
    const Step steps[] = {
        { "the bumps move a little", 0.3f, 6.0f, 0.0f },
        { "they move more", 1.1f, 8.0f, 0.0f },
        { "a cut shows its tag", 1.2f, 8.0f, -4.0f },
        { "the tag's reading changes with the curves still", 1.2f, 8.0f, -9.0f },
        { "curves and tag move together", 2.0f, 5.0f, -2.0f },
        { "the cut ends: the tag leaves", 2.4f, 5.0f, 0.0f },
    };

    voice (0.0f, 6.0f);
    panel->tick();
    for (int i = 0; i < 8; ++i) // the first tick takes the values; the reading settles at 0
        panel->tick();
    auto before = test::snapshotOn (*panel, Palette::plotBackground);

    // Set once any step repaints by areas; a panel that always repainted everything would pass the
    // pixel check alone.
    bool anyPartial = false;
    for (const auto& step : steps)
    {
        voice (step.phase, step.depth);
        ProcessorTestAccess::measuredReductionDb (processor) = step.reductionDb;

        TickRepaints repaints;
        // Attached only around the tick, so it records that tick's requests and nothing else.
        panel->setCachedComponentImage (new AreaRecorder (repaints));
        repaints = {}; // attaching asked for a repaint of its own
        panel->tick();
        panel->setCachedComponentImage (nullptr);
        const auto after = test::snapshotOn (*panel, Palette::plotBackground);

        // Every changed pixel must lie inside a recorded area unless the whole panel was asked
        // for; a pixel outside them would stay stale on screen.
        juce::RectangleList<int> covered;
        for (const auto& area : repaints.areas)
            covered.add (area);
        int changed = 0, outside = 0;
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
                if (after.getPixelAt (x, y) != before.getPixelAt (x, y))
                {
                    ++changed;
                    if (repaints.whole == 0 && ! covered.containsPoint ({ x, y }))
                        ++outside;
                }

        EXPECT_GT (changed, 0) << step.what;
        EXPECT_EQ (outside, 0) << step.what << ": changed pixels that no repaint covers";
        // The size limits apply only to partial repaints, since a whole repaint covers every
        // pixel.
        if (repaints.whole == 0)
        {
            const auto coveredArea = [&covered]
            {
                juce::int64 sum = 0;
                for (const auto& r : covered)
                    sum += (juce::int64) r.getWidth() * r.getHeight();
                return sum;
            }();
            // Box areas are summed with overlaps counted twice, and must stay under three quarters
            // of the panel.
            EXPECT_LT (coveredArea, (juce::int64) panel->getWidth() * panel->getHeight() * 3 / 4) << step.what;
            // A few boxes for the curves and the tag's old and new places: every box in a
            // repaint's clip costs each fill a pass.
            EXPECT_LE (repaints.areas.size(), 6u) << step.what;
            anyPartial = true;
        }
        before = after;
    }
    EXPECT_TRUE (anyPartial) << "moving curves alone never repaint the whole panel";

    // A moved value (here the threshold) still repaints the whole panel.
    set (threshold, -24.0f);
    TickRepaints repaints;
    panel->setCachedComponentImage (new AreaRecorder (repaints));
    repaints = {};
    panel->tick();
    panel->setCachedComponentImage (nullptr);
    // A moved parameter asks for the whole panel exactly once in the tick.
    EXPECT_EQ (repaints.whole, 1);
}

TEST_F (SpectrumPanelTest, CurvesKeptFromATickPaintAsAFreshPanelAfterResizesAndScaleChanges)
{
    // The curves' outlines are built when the curves move and kept for later paints: a
    // resize or a paint at another scale must not show outlines of the old size or scale.
    processor.prepareToPlay (48000.0, 512);
    analyser.sampleRate = 48000.0;
    // One analyser frame at 48 kHz with a slope, a ripple and a lowered band on the output
    // channel.
    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < (int) std::size (analyser.spectraDb[channel]); ++k)
            analyser.spectraDb[channel][k] = -16.0f - 13.0f * std::log2 (1.0f + (float) k / 10.0f)
                                             + 7.0f * std::sin ((float) k * 0.05f)
                                             - (channel == 1 && k > 150 && k < 450 ? 8.0f : 0.0f);
    ++analyser.frameCount;
    const auto at = [] (juce::Component& c, float scale) { return test::paintedAt (c, scale, Palette::plotBackground); };
    panel->tick();
    // The first picture at 852 by 166, used at the end to prove the curves are drawn at all.
    const auto firstPicture = at (*panel, 1.0f);

    struct Case
    {
        int width, height;
        float scale;
    };
    // The sizes alternate, so each case either keeps the previous size at a new scale or resizes.
    const Case cases[] = { { 852, 166, 2.0f }, { 852, 166, 1.0f }, { 610, 140, 1.0f },
                           { 1190, 230, 1.5f }, { 1190, 230, 0.75f }, { 852, 166, 1.25f } };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.width) + "x" + juce::String (c.height) + " at " + juce::String (c.scale);
        // A new panel's first tick takes the analyser's current frame even though its count never
        // changed.
        SpectrumPanel fresh (processor, analyser);
        fresh.setBounds (0, 0, c.width, c.height);

        // Before the next tick and after it. A resize starts the curves again from silence,
        // as a fresh panel's; at the same size the kept curves are the fresh panel's first.
        const bool resizes = panel->getWidth() != c.width || panel->getHeight() != c.height;
        panel->setSize (c.width, c.height);
        if (! resizes)
            fresh.tick();
        EXPECT_EQ (test::differingPixels (at (*panel, c.scale), at (fresh, c.scale)), 0)
            << what << ", before the tick";

        // After a resize this tick must take the same frame again, though its count is unchanged,
        // because the resized panel has to match the fresh one's first tick.
        panel->tick();
        if (resizes)
            fresh.tick();
        const auto kept = at (*panel, c.scale);
        EXPECT_EQ (test::differingPixels (kept, at (fresh, c.scale)), 0) << what;
        // Named by width and by scale in hundredths: 852 at 1.25 gives
        // spectrum-kept-curves-852-x125.
        test::savePicture (kept, "spectrum-kept-curves-" + juce::String (c.width) + "-x"
                                     + juce::String (juce::roundToInt (c.scale * 100.0f)));
    }

    // The pictures show the curves at all: the first differs from a silent panel's.
    SpectrumPanel silent (processor, analyser);
    silent.setBounds (0, 0, 852, 166);
    // More than 2000 differing pixels rules out a pass in which neither panel drew any curves.
    EXPECT_GT (test::differingPixels (firstPicture, at (silent, 1.0f)), 2000);
}

TEST_F (SpectrumPanelTest, KeptEdgesAndThresholdDrawWhatAFreshPanelAndDrawingInPlaceDraw)
{
    // The band's edges, labels, handles and threshold line are kept as one image that is drawn
    // again only when they change. After each change below the panel must paint exactly what a
    // fresh panel paints, and what drawing them in place paints up to the rounding of one more
    // blend.
    const test::SkinRestore restore;

    struct Step
    {
        const char* what;
        float frequency, bandTop, threshold;
        juce::Point<float> mouse;     // hovered position; (-1, -1) for none
        bool newColours;
        const char* language;
        float scale;
        int inset;                    // the panel's distance from its window's corner
    };
    const Step steps[] = {
        { "start", 4000.0f, 9000.0f, -20.0f, { -1.0f, -1.0f }, false, "en", 1.0f, 0 },
        { "values move", 2500.0f, 12500.0f, -31.0f, { -1.0f, -1.0f }, false, "en", 1.0f, 0 },
        { "band top near the right edge", 9000.0f, 19000.0f, -4.0f, { -1.0f, -1.0f }, false, "en", 1.0f, 0 },
        { "skin", 3000.0f, 8000.0f, -12.0f, { -1.0f, -1.0f }, true, "en", 1.0f, 0 },
        { "language", 3000.0f, 8000.0f, -12.0f, { -1.0f, -1.0f }, false, "ru", 1.0f, 0 },
        { "scale 1.5, origin between pixels", 3000.0f, 8000.0f, -12.0f, { -1.0f, -1.0f }, false, "ru", 1.5f, 3 },
        { "scale 2.25", 5200.0f, 10400.0f, -26.0f, { -1.0f, -1.0f }, false, "es", 2.25f, 1 },
    };

    // A parent window lets the paint start at an offset from its corner; at scale 1.5 an inset of
    // 3 puts the origin at 4.5 device pixels, between two pixels.
    juce::Component window;
    window.setBounds (0, 0, 900, 200);
    window.addAndMakeVisible (*panel);
    const auto paintInWindow = [&window] (juce::Component& shown, float scale, int inset)
    {
        return test::paintPanelInWindow (window, shown, { 852, 166 }, scale, inset);
    };
    // A negative x stands for no mouse: the panel gets an exit instead of a move.
    const auto hover = [] (SpectrumPanel& shown, juce::Point<float> at)
    {
        if (at.x >= 0.0f)
            shown.mouseMove (mouseEventAt (shown, at, at, {}));
        else
            shown.mouseExit (mouseEventAt (shown, {}, {}, {}));
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        set (frequency, step.frequency);
        set (bandTop, step.bandTop);
        set (threshold, step.threshold);
        setCurrentLanguage (step.language);
        if (step.newColours)
        {
            Palette::amber = juce::Colour (0xff40e070);
            Palette::amberLight = juce::Colour (0xffa0f0b0);
            Palette::plotBackground = juce::Colour (0xff302010);
            ++paletteVersion;
        }
        // The tick takes the step's values, and the paint that follows draws them at the step's
        // scale and inset before any hover.
        panel->tick();
        paintInWindow (*panel, step.scale, step.inset);

        // A hover lights the edges or the threshold: the picture follows it.
        const auto layout = panel->currentBandLayout();
        // Four hovers per step: the step's own position, then the threshold label, the frequency
        // label and the band-top handle, each lighting a different part.
        const juce::Point<float> hovered[] = { step.mouse, layout.thresholdLabel.getCentre(), layout.frequencyLabel.getCentre(),
                                               layout.bandTopHandle.getCentre() };
        for (auto at : hovered)
        {
            hover (*panel, at);
            const auto picture = paintInWindow (*panel, step.scale, step.inset);

            // The kept panel leaves the window while each comparison panel is in, so only one
            // panel is ever painted there.
            window.removeChildComponent (panel.get());
            for (bool kept : { true, false })
            {
                SpectrumPanel other (processor, analyser);
                other.setImagesKept (kept);
                window.addAndMakeVisible (other);
                // Same bounds as the kept panel, so both pictures line up pixel for pixel.
                other.setBounds (panel->getBounds());
                // One tick takes the parameter values, as the kept panel's tick did.
                other.tick();
                hover (other, at);
                const auto expected = paintInWindow (other, step.scale, step.inset);
                window.removeChildComponent (&other);
                if (kept)
                    EXPECT_EQ (test::differingPixels (picture, expected), 0) << "hover at " << at.toString();
                else
                    EXPECT_LE (test::largestDifference (picture, expected), 2) << "hover at " << at.toString();
            }
            // Put back for the next hover, so its kept image carries on across hovers and steps.
            window.addAndMakeVisible (*panel);
            // One picture per run is saved: the threshold label hovered under the new colours.
            if (step.newColours && at == layout.thresholdLabel.getCentre())
                test::savePicture (picture, "spectrum-kept-decorations-skin");
        }
    }
}

TEST_F (SpectrumPanelTest, KeptReductionTagTextsDrawWhatAFreshPanelDraws)
{
    // The tag's texts keep their layout until the reading, the scale or the language changes;
    // the tag itself moves with the curves. After each step the panel paints exactly what a
    // fresh panel paints, and what laying the texts out afresh paints up to one rounding.
    const test::SkinRestore restore;

    processor.prepareToPlay (48000.0, 512);
    analyser.sampleRate = 48000.0;
    // The same shape as in the curves test, moved up or down by shift dB; each call counts a new
    // frame.
    const auto spectra = [this] (float shift)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int k = 0; k < (int) std::size (analyser.spectraDb[channel]); ++k)
                analyser.spectraDb[channel][k] = -16.0f - 13.0f * std::log2 (1.0f + (float) k / 10.0f) + shift
                                                 + 7.0f * std::sin ((float) k * 0.05f)
                                                 - (channel == 1 && k > 150 && k < 450 ? 8.0f : 0.0f);
        ++analyser.frameCount;
    };

    struct Step
    {
        const char* what;
        float reductionDb, curveShift;
        const char* language;
        bool newColours;
        float scale;
    };
    // Each reading is deeper than the one before, so a fresh panel shows it at its first tick.
    const Step steps[] = {
        { "first reading", -3.0f, 0.0f, "en", false, 1.0f },
        { "curves move, same reading", -3.0f, 9.0f, "en", false, 1.0f },
        { "reading changes", -6.4f, 9.0f, "en", false, 1.0f },
        { "language", -6.4f, 9.0f, "ru", false, 1.0f },
        { "scale 2", -6.4f, 9.0f, "ru", false, 2.0f },
        { "scale 0.5 holds the texts legible", -6.4f, 9.0f, "ru", false, 0.5f },
        { "skin", -6.4f, 9.0f, "es", true, 1.25f },
        { "deeper at scale 1.25", -11.7f, -4.0f, "es", false, 1.25f },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        setCurrentLanguage (step.language);
        if (step.newColours)
        {
            Palette::amberLight = juce::Colour (0xffa0f0b0);
            Palette::plotBackground = juce::Colour (0xff302010);
            ++paletteVersion;
        }
        spectra (step.curveShift);
        ProcessorTestAccess::measuredReductionDb (processor) = step.reductionDb;
        panel->tick();
        // Guards the premise of the steps: if the shown reading lagged the processor's, the fresh
        // panels below would show a different tag.
        ASSERT_FLOAT_EQ (state().shownReduction, step.reductionDb);
        const auto picture = test::paintedAt (*panel, step.scale, Palette::plotBackground);

        // A comparison panel that keeps its images must match exactly; one that lays the texts out
        // afresh may differ by at most 2.
        for (bool kept : { true, false })
        {
            SpectrumPanel other (processor, analyser);
            other.setImagesKept (kept);
            other.setBounds (panel->getBounds());
            other.tick();
            const auto expected = test::paintedAt (other, step.scale, Palette::plotBackground);
            if (kept)
                EXPECT_EQ (test::differingPixels (picture, expected), 0);
            else
                EXPECT_LE (test::largestDifference (picture, expected), 2);
        }
        if (step.newColours)
            test::savePicture (picture, "spectrum-kept-reduction-tag-skin");
    }

    // The tag is in the pictures at all: without a reading the band looks different.
    ProcessorTestAccess::measuredReductionDb (processor) = 0.0f;
    SpectrumPanel quiet (processor, analyser);
    quiet.setBounds (panel->getBounds());
    quiet.tick();
    EXPECT_GT (test::differingPixels (test::paintedAt (*panel, 1.0f, Palette::plotBackground),
                                      test::paintedAt (quiet, 1.0f, Palette::plotBackground)), 200);
}

TEST_F (SpectrumPanelTest, LevelsMovingOnlyBeyondTheScaleRepaintNothingThere)
{
    // Below -60 dB and above 0 dB every level draws on the plot's edge. An analysis that moves
    // only such levels changes no pixel and repaints nothing; one that moves a loud part and the
    // quiet top of the spectrum below the scale repaints around the loud part only.
    processor.prepareToPlay (48000.0, 512);
    analyser.sampleRate = 48000.0;
    panel->setVisible (true);
    // Bins below 4 kHz at one level, the rest at another.
    const auto analysis = [this] (float loud, float quiet)
    {
        for (auto& channel : analyser.spectraDb)
            for (int k = 0; k < (int) std::size (channel); ++k)
                channel[k] = k < 170 ? loud : quiet;
        ++analyser.frameCount;
    };

    struct Case
    {
        const char* what;
        float loudBefore, quietBefore, loud, quiet;
    };
    const Case cases[] = {
        { "every level above the top edge rises", 1.0f, 1.0f, 4.0f, 4.0f },
        { "the loud part falls, the quiet top of the spectrum falls below the scale", -20.0f, -62.0f, -26.0f, -65.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        analysis (c.loudBefore, c.quietBefore);
        // One tick takes the frame, and the rest give anything that changes over ticks time to
        // settle before the snapshot.
        for (int i = 0; i < 9; ++i)
            panel->tick();
        const auto before = test::snapshotOn (*panel, Palette::plotBackground);
        const auto curveBefore = state().inputCurve;

        analysis (c.loud, c.quiet);
        TickRepaints repaints;
        panel->setCachedComponentImage (new AreaRecorder (repaints));
        repaints = {};
        panel->tick();
        panel->setCachedComponentImage (nullptr);
        // Without a change in the curves, an empty repaint list would prove nothing.
        ASSERT_NE (state().inputCurve, curveBefore) << "the curves took the analysis";
        EXPECT_EQ (repaints.whole, 0);

        // From 1 to 4 dB every column stays on the top edge: the values change but no pixel does,
        // so no area may be asked for.
        if (c.loud > 0.0f)
        {
            EXPECT_EQ (test::differingPixels (test::snapshotOn (*panel, Palette::plotBackground), before), 0);
            EXPECT_TRUE (repaints.areas.empty());
        }
        else
        {
            // The quiet columns start near 4.3 kHz; the smoothing and the runs of columns reach
            // a little further, never to the top of the spectrum.
            const auto geo = panel->geometry();
            // Some area is expected, yet none may reach 9 kHz, well short of the quiet columns'
            // far end at 20 kHz.
            EXPECT_FALSE (repaints.areas.empty());
            for (const auto& area : repaints.areas)
                EXPECT_LT ((float) area.getRight(), geo.freqToX (9000.0f)) << area.toString();
        }
    }
}

// Every third bin gets the bad value and the rest -40 dB, at rates from unusable to far too high.
// The curves must stay finite and within -120..6 dB, the start value and the top clamp.
TEST_F (SpectrumPanelTest, BadSpectraAndRatesLeaveEveryCurveFinite)
{
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e30f };
    for (double rate : { 0.0, 384000.0, 44100.0, std::nan ("") })
        for (float v : values)
        {
            for (auto& channel : analyser.spectraDb)
                for (int k = 0; k < 1024; ++k)
                    channel[k] = k % 3 == 0 ? v : -40.0f;
            analyser.sampleRate = rate;
            ++analyser.frameCount;
            panel->readSources();
            for (const auto* curve : { &state().inputCurve, &state().outputCurve })
                for (float level : *curve)
                {
                    ASSERT_TRUE (std::isfinite (level)) << v << " at " << rate;
                    ASSERT_GE (level, -120.0f);
                    ASSERT_LE (level, 6.0f);
                }
        }

    // A NaN reading from the processor must not reach the shown reduction.
    ProcessorTestAccess::measuredReductionDb (processor) = std::numeric_limits<float>::quiet_NaN();
    panel->readSources();
    EXPECT_TRUE (std::isfinite (state().shownReduction));
}

TEST_F (SpectrumPanelTest, TinyPanelsAndHostOrderedBandsPaintWithoutTrouble)
{
    // Reading must cope with a zero size, but only panels with an area are painted.
    for (int width : { 0, 10, 40 })
    {
        panel->setBounds (0, 0, width, width);
        ++analyser.frameCount;
        panel->readSources();
        if (width > 0)
        {
            auto image = test::snapshotOn (*panel, Palette::plotBackground);
            EXPECT_EQ (image.getWidth(), width);
        }
    }

    // "frequency" above "bandTop" / 1.15, as a host or a preset may set it.
    panel->setBounds (0, 0, 852, 166);
    set (frequency, 12000.0f);
    set (bandTop, 6000.0f);
    // readSources takes the reversed values before the picture is painted.
    panel->readSources();
    auto image = test::snapshotOn (*panel, Palette::plotBackground);
    test::savePicture (image, "spectrum-reversed-band");
    const auto layout = panel->currentBandLayout();
    // Both edges are still drawn ...
    EXPECT_LE (test::nearestColourDistance (image, { layout.fx - 1, 60, 3, 1 }, Palette::amber), 8);
    // The band-top line is 1.2 px of amber at alpha 0.6, centred between two pixels.
    EXPECT_LE (test::nearestColourDistance (image, { layout.tx - 1, 60, 3, 1 }, Palette::plotBackground.overlaidWith (Palette::amber.withAlpha (0.36f))), 10);
    // ... and both can be grabbed and dragged back into order.
    EXPECT_EQ (panel->zoneAt (layout.bandTopLabel.getCentre()), (int) bandTopZone);
    EXPECT_EQ (panel->zoneAt (layout.frequencyLabel.getCentre()), (int) frequencyZone);
    EXPECT_EQ (panel->zoneAt (layout.bandTopHandle.getCentre()), (int) bandTopZone);
    EXPECT_EQ (panel->zoneAt (layout.frequencyHandle.getCentre()), (int) frequencyZone);

    // 30 px right of 6000 Hz would be only about 7750 Hz, yet band top ends at 1.15 × 12000 =
    // 13800, the lowest value the frequency allows.
    press (layout.bandTopLabel.getCentre());
    dragBy (30.0f, 0.0f);
    release (30.0f);
    EXPECT_NEAR (valueOf (bandTop), 13800.0f, 0.5f);

    set (bandTop, 6000.0f);
    // Likewise a 1 px drag sets the frequency to 6000 / 1.15, about 5217 Hz, the most the band top
    // allows.
    press (layout.frequencyLabel.getCentre());
    dragBy (-1.0f, 0.0f);
    release (-1.0f);
    EXPECT_NEAR (valueOf (frequency), 5217.0f, 0.5f);
}

struct DragCase
{
    const char* what;
    float frequency, bandTop, threshold;
    int zone;
    float dx, dy;
    float expectFrequency, expectBandTop, expectThreshold;
};

TEST_F (SpectrumPanelTest, DragsAndTheirClamps)
{
    const auto geo = panel->geometry();
    const float right50 = geo.xToFreq (geo.freqToX (3000.0f) + 50.0f);
    const float top50 = geo.xToFreq (geo.freqToX (11000.0f) - 50.0f);
    // k is the factor a 40 px move to the right applies to any frequency on the log axis, so a
    // band drag multiplies both edges by it.
    const float k = geo.xToFreq (geo.freqToX (3000.0f) + 40.0f) / 3000.0f;

    // The cases show these clamps. Frequency runs from 2 kHz up to band top / 1.15 (11000 / 1.15 ≈
    // 9565). Band top runs from 6 kHz to 20 kHz and is at least 1.15 × frequency (8000 × 1.15 =
    // 9200). A band drag keeps the edges' ratio, so stopping the top at 20 kHz puts frequency at
    // 20000 × 3000 / 11000 ≈ 5455.
    const DragCase cases[] = {
        { "frequency 50 px right", 3000, 11000, -12, frequencyZone, 50, 7, std::round (right50), 11000, -12 },
        { "frequency stops at band top / 1.15", 3000, 11000, -12, frequencyZone, 2000, 0, 9565, 11000, -12 },
        { "frequency stops at its range", 3000, 11000, -12, frequencyZone, -2000, 0, 2000, 11000, -12 },
        { "band top 50 px left", 3000, 11000, -12, bandTopZone, -50, -30, 3000, std::round (top50), -12 },
        { "band top stops at its range", 3000, 11000, -12, bandTopZone, -2000, 0, 3000, 6000, -12 },
        { "band top stops at 1.15 x frequency", 8000, 11000, -12, bandTopZone, -2000, 0, 8000, 9200, -12 },
        { "band top stops at 20 kHz", 3000, 11000, -12, bandTopZone, 5000, 0, 3000, 20000, -12 },
        { "band 40 px right", 3000, 11000, -12, bandZone, 40, 20, std::round (3000 * k), std::round (11000 * k), -12 },
        { "band stops when the top reaches 20 kHz", 3000, 11000, -12, bandZone, 2000, 0, 5455, 20000, -12 },
        { "band stops when the frequency reaches 2 kHz", 3000, 11000, -12, bandZone, -2000, 0, 2000, 7333, -12 },
        { "band stops when the top reaches 6 kHz", 4000, 6600, -12, bandZone, -2000, 0, 3636, 6000, -12 },
        { "threshold 10 px down", 3000, 11000, -12, thresholdZone, 40, 10, 3000, 11000, -15.7f },
        { "threshold stops at 0 dB", 3000, 11000, -12, thresholdZone, 0, -1000, 3000, 11000, 0 },
        { "threshold stops at -30 dB", 3000, 11000, -12, thresholdZone, 0, 1000, 3000, 11000, -30 },
    };

    for (const auto& c : cases)
    {
        set (frequency, c.frequency);
        set (bandTop, c.bandTop);
        set (threshold, c.threshold);
        const auto layout = panel->currentBandLayout();
        const juce::Point<float> grab = c.zone == frequencyZone ? layout.frequencyHandle.getCentre()
                                      : c.zone == bandTopZone   ? layout.bandTopLabel.getCentre()
                                      : c.zone == bandZone      ? juce::Point<float> ((float) (layout.fx + layout.tx) / 2.0f, 100.0f)
                                                                : layout.thresholdLabel.getCentre();
        // Each grab point must lie in the case's zone, or the drag would test another zone.
        ASSERT_EQ (panel->zoneAt (grab), c.zone) << c.what;

        press (grab);
        EXPECT_EQ (state().dragZone, c.zone) << c.what;
        // Both moves are offsets from the press, so the half-way move is overridden and only the
        // last one decides.
        dragBy (c.dx / 2.0f, c.dy / 2.0f);
        dragBy (c.dx, c.dy);
        release (c.dx, c.dy);

        // Releasing ends the drag, so no zone stays grabbed.
        EXPECT_EQ (state().dragZone, (int) noZone) << c.what;
        EXPECT_NEAR (valueOf (frequency), c.expectFrequency, 1.01f) << c.what;
        EXPECT_NEAR (valueOf (bandTop), c.expectBandTop, 1.01f) << c.what;
        // Ten pixels are 10 × 60 / 134 ≈ 4.48 dB of level, and the line's level moves 1.2 dB per
        // threshold dB, so the threshold falls 3.73 dB, from -12 to about -15.7.
        EXPECT_NEAR (valueOf (threshold), c.expectThreshold, 0.051f) << c.what;
        if (c.zone == bandZone)
        {
            // A band drag multiplies both edges by one factor, so their ratio is kept.
            EXPECT_NEAR (valueOf (bandTop) / valueOf (frequency), c.bandTop / c.frequency, 0.002f) << c.what;
        }
    }
}

struct GestureCase
{
    const char* what;
    int zone;
    int frequencyGestures, bandTopGestures, thresholdGestures;
    const char* transaction;
};

TEST_F (SpectrumPanelTest, OneGesturePerMovedParameterAndOneUndoStepPerDrag)
{
    const GestureCase cases[] = {
        { "frequency", frequencyZone, 1, 0, 0, "Frequency" },
        { "band top", bandTopZone, 0, 1, 0, "Frequency" },
        { "band", bandZone, 1, 1, 0, "Frequency" },
        { "threshold", thresholdZone, 0, 0, 1, "Threshold" },
    };

    for (const auto& c : cases)
    {
        // An empty undo history at the start, so each case sees only its own drag's transaction.
        processor.getUndoManager().clearUndoHistory();
        GestureCounter f (*frequency), t (*bandTop), th (*threshold);
        const auto layout = panel->currentBandLayout();
        const juce::Point<float> grab = c.zone == frequencyZone ? layout.frequencyLabel.getCentre()
                                      : c.zone == bandTopZone   ? layout.bandTopHandle.getCentre()
                                      : c.zone == bandZone      ? juce::Point<float> ((float) (layout.fx + layout.tx) / 2.0f, 110.0f)
                                                                : layout.thresholdLabel.getCentre();
        press (grab);
        // Five moves, each an offset from the press, ending at 30, 15; a whole drag must still
        // give one begin and one end per moved parameter.
        for (int step = 1; step <= 5; ++step)
            dragBy ((float) step * 6.0f, (float) step * 3.0f);
        release (30.0f, 15.0f);
        // copyState writes the parameter values into the state tree, which is where the undo
        // manager records the change.
        processor.getParameterTree().copyState();

        EXPECT_EQ (f.begins, c.frequencyGestures) << c.what;
        EXPECT_EQ (f.ends, c.frequencyGestures) << c.what;
        EXPECT_EQ (t.begins, c.bandTopGestures) << c.what;
        EXPECT_EQ (t.ends, c.bandTopGestures) << c.what;
        EXPECT_EQ (th.begins, c.thresholdGestures) << c.what;
        EXPECT_EQ (th.ends, c.thresholdGestures) << c.what;
        EXPECT_GT (f.changes + t.changes + th.changes, 0) << c.what;
        // The edges, alone or together, are one transaction named Frequency; the threshold has its
        // own.
        EXPECT_EQ (processor.getUndoManager().getUndoDescriptions(), juce::StringArray (c.transaction)) << c.what;

        // Undo must bring back 3000 Hz, 11000 Hz and -12 dB, the values a double-click resets to.
        processor.getUndoManager().undo();
        processor.getParameterTree().copyState();
        EXPECT_NEAR (valueOf (frequency), 3000.0f, 0.5f) << c.what;
        EXPECT_NEAR (valueOf (bandTop), 11000.0f, 0.5f) << c.what;
        EXPECT_NEAR (valueOf (threshold), -12.0f, 0.05f) << c.what;
    }
}

TEST_F (SpectrumPanelTest, ARightButtonPressNeverDrags)
{
    // A right press sets no drag zone, so the later drag and release neither open a gesture nor
    // change the value.
    GestureCounter f (*frequency);
    press (panel->currentBandLayout().frequencyLabel.getCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (state().dragZone, (int) noZone);
    dragBy (100.0f, 0.0f);
    release (100.0f);
    EXPECT_EQ (f.begins, 0);
    EXPECT_EQ (f.changes, 0);
}

TEST_F (SpectrumPanelTest, DestroyingThePanelMidDragEndsItsGestures)
{
    GestureCounter f (*frequency), t (*bandTop);
    const auto layout = panel->currentBandLayout();
    // A band drag touches both edges, so both gestures are open when the panel goes.
    press ({ (float) (layout.fx + layout.tx) / 2.0f, 110.0f });
    dragBy (20.0f, 0.0f);
    ASSERT_EQ (f.begins, 1);
    ASSERT_EQ (t.begins, 1);
    EXPECT_EQ (f.ends, 0);

    panel.reset();
    EXPECT_EQ (f.ends, 1) << "the host would otherwise keep the parameter touched";
    EXPECT_EQ (t.ends, 1);
}

TEST_F (SpectrumPanelTest, DoubleClickResetsWhatIsUnderTheMouse)
{
    auto moveAll = [this]
    {
        set (frequency, 5000.0f);
        set (bandTop, 15000.0f);
        set (threshold, -20.0f);
    };

    // A double-click resets the parameters of the zone under the mouse: both edges for the band,
    // nothing over empty spectrum.
    struct Case { const char* what; int zone; bool frequencyReset, bandTopReset, thresholdReset; };
    const Case cases[] = {
        { "frequency", frequencyZone, true, false, false },
        { "band top", bandTopZone, false, true, false },
        { "band: both edges", bandZone, true, true, false },
        { "threshold", thresholdZone, false, false, true },
        { "nothing", noZone, false, false, false },
    };

    for (const auto& c : cases)
    {
        moveAll();
        // The moved values are written into the state tree before the history is cleared, so they
        // are not part of the double-click's undo step.
        processor.getParameterTree().copyState();
        processor.getUndoManager().clearUndoHistory();
        const auto layout = panel->currentBandLayout();
        const juce::Point<float> at = c.zone == frequencyZone ? layout.frequencyLabel.getCentre()
                                    : c.zone == bandTopZone   ? layout.bandTopLabel.getCentre()
                                    : c.zone == bandZone      ? juce::Point<float> ((float) (layout.fx + layout.tx) / 2.0f, 110.0f)
                                    : c.zone == thresholdZone ? layout.thresholdLabel.getCentre()
                                                              : juce::Point<float> (100.0f, 100.0f);
        // Made after the values moved, so they count only the double-click's gestures.
        GestureCounter f (*frequency), t (*bandTop), th (*threshold);
        doubleClick (at);
        processor.getParameterTree().copyState();

        EXPECT_NEAR (valueOf (frequency), c.frequencyReset ? 3000.0f : 5000.0f, 0.5f) << c.what;
        EXPECT_NEAR (valueOf (bandTop), c.bandTopReset ? 11000.0f : 15000.0f, 0.5f) << c.what;
        EXPECT_NEAR (valueOf (threshold), c.thresholdReset ? -12.0f : -20.0f, 0.05f) << c.what;
        EXPECT_EQ (f.begins, c.frequencyReset ? 1 : 0) << c.what;
        EXPECT_EQ (f.ends, f.begins) << c.what;
        EXPECT_EQ (t.ends, t.begins) << c.what;
        EXPECT_EQ (th.ends, th.begins) << c.what;
        // Either an open transaction or a finished undo step shows the reset was recorded.
        EXPECT_EQ (processor.getUndoManager().getNumActionsInCurrentTransaction() > 0
                       || processor.getUndoManager().getUndoDescriptions().size() > 0,
                   c.zone != noZone) << c.what;
    }

    // Resetting the band is one undo step for both edges.
    moveAll();
    processor.getParameterTree().copyState();
    processor.getUndoManager().clearUndoHistory();
    const auto layout = panel->currentBandLayout();
    doubleClick ({ (float) (layout.fx + layout.tx) / 2.0f, 110.0f });
    processor.getParameterTree().copyState();
    processor.getUndoManager().undo();
    processor.getParameterTree().copyState();
    EXPECT_NEAR (valueOf (frequency), 5000.0f, 0.5f);
    EXPECT_NEAR (valueOf (bandTop), 15000.0f, 0.5f);
}

TEST_F (SpectrumPanelTest, DoubleClickDuringADragResetsInsideItsGestureAndTheDragGoesOnFromTheDefault)
{
    set (bandTop, 15000.0f);
    GestureCounter t (*bandTop);
    const auto grab = panel->currentBandLayout().bandTopLabel.getCentre();
    // The press opens the band-top gesture. The double-click resets inside it without closing it,
    // and the next drag starts from the default: 10 px right of 11000 Hz, not of 15000.
    press (grab);
    doubleClick (grab);
    EXPECT_NEAR (valueOf (bandTop), 11000.0f, 0.5f);
    EXPECT_EQ (t.begins, 1);
    EXPECT_EQ (t.ends, 0);

    const auto geo = panel->geometry();
    dragBy (10.0f, 0.0f);
    EXPECT_NEAR (valueOf (bandTop), std::round (geo.xToFreq (geo.freqToX (11000.0f) + 10.0f)), 1.01f);
    // The release closes the one gesture.
    release (10.0f);
    EXPECT_EQ (t.ends, 1);
}

TEST_F (SpectrumPanelTest, HoverCursorsHighlightsAndTooltips)
{
    const auto layout = panel->currentBandLayout();
    // SharedResourcePointer gives the same DragCursor instance the panel holds, so its cursor
    // compares equal.
    const juce::SharedResourcePointer<DragCursor> hand;
    const std::pair<juce::Point<float>, juce::MouseCursor> moves[] = {
        { layout.frequencyLabel.getCentre(), juce::MouseCursor::LeftRightResizeCursor },
        { layout.bandTopHandle.getCentre(), juce::MouseCursor::LeftRightResizeCursor },
        { layout.thresholdLabel.getCentre(), juce::MouseCursor::UpDownResizeCursor },
        { { (float) (layout.fx + layout.tx) / 2.0f, 110.0f }, hand->get() },
        { { 100.0f, 100.0f }, juce::MouseCursor::NormalCursor },
    };
    // After each move the hover zone is zoneAt's answer, and the cursor follows it: left-right for
    // the edges, up-down for the threshold, the DragCursor over the band, the normal one
    // elsewhere.
    for (const auto& [at, cursor] : moves)
    {
        panel->mouseMove (mouseEventAt (*panel, at, at, {}));
        EXPECT_EQ (state().hoverZone, panel->zoneAt (at));
        EXPECT_TRUE (panel->getMouseCursor() == cursor) << at.toString();
    }

    // Leaving the panel during a drag keeps the highlight; the tooltip names the dragged zone.
    press (layout.thresholdLabel.getCentre());
    panel->mouseExit (mouseEventAt (*panel, { -50.0f, -50.0f }, pressedAt, left, true));
    EXPECT_EQ (state().hoverZone, (int) thresholdZone);
    EXPECT_EQ (panel->getTooltip(), tr ("Threshold: sibilants louder than this are turned down. Drag the line up or down; double-click to reset."));
    release();
    // After the release an exit clears the zone, and the tooltip keeps some text.
    panel->mouseExit (mouseEventAt (*panel, { -50.0f, -50.0f }, { -50.0f, -50.0f }, {}));
    EXPECT_EQ (state().hoverZone, (int) noZone);
    EXPECT_TRUE (panel->getTooltip().isNotEmpty());
}

TEST_F (SpectrumPanelTest, LeavingThePanelResetsTheCursorWithTheZone)
{
    // Hover each zone, leave the panel, come back over empty spectrum: the normal cursor.
    // A drag that ends over another zone shows that zone's cursor.
    const auto layout = panel->currentBandLayout();
    const juce::Point<float> empty { 100.0f, 100.0f }, outside { -50.0f, -50.0f };
    const juce::Point<float> zones[] = { layout.frequencyHandle.getCentre(), layout.bandTopHandle.getCentre(),
                                         layout.thresholdLabel.getCentre(), { (float) (layout.fx + layout.tx) / 2.0f, 110.0f } };
    for (const auto& at : zones)
    {
        // Each zone's cursor must differ from the normal one first; otherwise the reset after
        // leaving would prove nothing.
        panel->mouseMove (mouseEventAt (*panel, at, at, {}));
        ASSERT_FALSE (panel->getMouseCursor() == juce::MouseCursor::NormalCursor) << at.toString();
        panel->mouseExit (mouseEventAt (*panel, outside, outside, {}));
        EXPECT_TRUE (panel->getMouseCursor() == juce::MouseCursor::NormalCursor) << "after leaving " << at.toString();
        panel->mouseMove (mouseEventAt (*panel, empty, empty, {}));
        EXPECT_EQ (state().hoverZone, (int) noZone);
        EXPECT_TRUE (panel->getMouseCursor() == juce::MouseCursor::NormalCursor) << "back in zone 0 after " << at.toString();
    }

    // A press and release on the threshold label ends with the threshold's up-down cursor.
    press (layout.thresholdLabel.getCentre());
    release (0.0f, 0.0f);
    EXPECT_TRUE (panel->getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
}
} // namespace
