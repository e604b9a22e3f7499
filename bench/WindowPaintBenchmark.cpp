// What the window costs to paint while a voice plays through the processor, at the opening
// size (1296 x 810) and the largest (2880 x 1800): each panel's area painted through the
// whole component tree as a repaint of that panel paints it (the canvas under it, then the
// panel; the source bar also with a file playing), the whole window, a tick's repaint, what
// that repaint would cost if every pixel were one copy from a finished picture (the floor of
// any cache in JUCE's software renderer), and the time from constructing an editor to its first
// full paint, for the first opening and for a reopening on the same processor.
//
// The voice is the test rig's synthetic one (vowels with a burst of hiss every 300 ms); with
// TEMOLAN_BENCH_VOICE naming an audio file, that file plays instead, looped: the voice the
// standalone program's live figures are taken with.

#include "support/EditorTestSupport.h"
#include "ui/editor/EditorFactory.h"
#include "ui/editor/SourceBarTestAccess.h"
#include "ui/toolkit/OpaqueImage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
using temolan::EditorTestAccess;
using Editor = temolan::TemolanAudioProcessorEditor;

int heightFor (int width) { return width * temolan::canvasHeight / temolan::canvasWidth; }

/** An image as the window's peer paints an opaque window into. */
juce::Image windowImage (int width)
{
    return temolan::makeOpaqueImage (width, heightFor (width));
}

/** The file TEMOLAN_BENCH_VOICE names, its first channel, read once; empty without one. */
const juce::AudioBuffer<float>& fileVoice()
{
    static const juce::AudioBuffer<float> voice = []
    {
        juce::AudioBuffer<float> read;
        const auto path = juce::SystemStats::getEnvironmentVariable ("TEMOLAN_BENCH_VOICE", {});
        if (path.isEmpty())
            return read;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
        if (reader == nullptr || reader->lengthInSamples <= 0)
        {
            std::fprintf (stderr, "TEMOLAN_BENCH_VOICE: cannot read %s\n", path.toRawUTF8());
            std::exit (1);
        }
        read.setSize (1, (int) juce::jmin (reader->lengthInSamples, (juce::int64) 1 << 26));
        reader->read (&read, 0, read.getNumSamples(), 0, true, false);
        return read;
    }();
    return voice;
}

/** Seconds of the voice through the processor, as the audio thread would pass it. */
void feedVoice (temolan::test::EditorRig& rig, double seconds)
{
    const auto& voice = fileVoice();
    if (voice.getNumSamples() == 0)
    {
        rig.feedVoice (seconds);
        return;
    }
    static int position = 0;
    rig.feed (seconds, [&voice]
    {
        const float sample = voice.getSample (0, position);
        position = (position + 1) % voice.getNumSamples();
        return sample;
    });
}

/** The editor at the given width with a voice playing and the background settled at it. */
void settle (temolan::test::EditorRig& rig, int width)
{
    rig.editor->setSize (width, heightFor (width));
    for (int i = 0; i < 12; ++i)
    {
        feedVoice (rig, 0.033);
        rig.tick();
    }
}

/** The component's area in the editor's pixels. */
juce::Rectangle<int> areaInEditor (Editor& editor, juce::Component& component)
{
    return editor.getLocalArea (&component, component.getLocalBounds().toFloat()).getSmallestIntegerContainer()
        .getIntersection (editor.getLocalBounds());
}

/** The standalone's source bar with a minute of voice-like sound loaded and playing, its
    waveform fully read: what the bar shows while a file plays. */
void playFile (temolan::test::EditorRig& rig)
{
    const double rate = rig.processor->getSampleRate();
    juce::AudioBuffer<float> sound (1, (int) (60.0 * rate));
    for (int i = 0; i < sound.getNumSamples(); ++i)
    {
        const double t = (double) i / rate;
        const double syllable = 0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * t);
        sound.setSample (0, i, (float) (0.4 * syllable * std::sin (juce::MathConstants<double>::twoPi * 150.0 * t)));
    }
    const auto file = rig.home.getFolder().getChildFile ("voice.wav");
    {
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), rate, 1, 16, {}, 0));
        if (writer != nullptr)
        {
            out.release();
            writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples());
        }
    }
    auto& bar = EditorTestAccess::sourceBar (*rig.editor);
    bar.openFile (file);
    temolan::SourceBarTestAccess parts (bar);
    for (int turn = 0; turn < 5000 && ! parts.thumbnail->isFullyLoaded(); ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

enum class Source { none, liveInput, filePlaying };

/** An editor of the given source, the file loaded and playing where there is one, at the
    benchmark's width with a voice playing. */
std::unique_ptr<temolan::test::EditorRig> playingRig (Source source, int width)
{
    temolan::test::EditorOptions options;
    options.standalone = source != Source::none;
    auto rig = std::make_unique<temolan::test::EditorRig> (options);
    if (source == Source::filePlaying)
        playFile (*rig);
    settle (*rig, width);
    return rig;
}

void paintArea (benchmark::State& state, juce::Component& (*componentOf) (Editor&), Source source = Source::none)
{
    const int width = (int) state.range (0);
    const auto rigHolder = playingRig (source, width);
    auto& rig = *rigHolder;
    const auto area = areaInEditor (*rig.editor, componentOf (*rig.editor));
    auto image = windowImage (width);

    for (auto _ : state)
    {
        state.PauseTiming();
        feedVoice (rig, 0.033);
        rig.tick();
        state.ResumeTiming();

        juce::Graphics g (image);
        g.reduceClipRegion (area);
        rig.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (area.getCentreX(), area.getCentreY()));
    }
}

juce::Component& spectrum (Editor& e) { return EditorTestAccess::spectrumPanel (e); }
juce::Component& ribbon (Editor& e) { return EditorTestAccess::ribbonPanel (e); }
juce::Component& detector (Editor& e) { return EditorTestAccess::detectorPanel (e); }
juce::Component& reduction (Editor& e) { return EditorTestAccess::reductionPanel (e); }
juce::Component& inputMeter (Editor& e) { return EditorTestAccess::meter (e, 0); }
juce::Component& outputMeter (Editor& e) { return EditorTestAccess::meter (e, 1); }
juce::Component& sourceBar (Editor& e) { return EditorTestAccess::sourceBar (e); }
juce::Component& wholeWindow (Editor& e) { return e; }

void WindowSpectrumPaint (benchmark::State& state) { paintArea (state, spectrum); }
void WindowRibbonPaint (benchmark::State& state) { paintArea (state, ribbon); }
void WindowDetectorPaint (benchmark::State& state) { paintArea (state, detector); }
void WindowReductionPaint (benchmark::State& state) { paintArea (state, reduction); }
void WindowInputMeterPaint (benchmark::State& state) { paintArea (state, inputMeter); }
void WindowOutputMeterPaint (benchmark::State& state) { paintArea (state, outputMeter); }
void WindowSourceBarPaint (benchmark::State& state) { paintArea (state, sourceBar, Source::liveInput); }
void WindowSourceBarFilePaint (benchmark::State& state) { paintArea (state, sourceBar, Source::filePlaying); }
void WindowFullRepaint (benchmark::State& state) { paintArea (state, wholeWindow); }
void WindowFullRepaintStandalone (benchmark::State& state) { paintArea (state, wholeWindow, Source::liveInput); }

/** Collects, in the editor's space, every repaint the editor and its children ask for. */
class RepaintCollector : public juce::CachedComponentImage
{
public:
    RepaintCollector (juce::RectangleList<int>& list, juce::Component& owner) : areas (list), component (owner) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.add (component.getLocalBounds()); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}

private:
    juce::RectangleList<int>& areas;
    juce::Component& component;
};

enum class TickPaint { editor, copyOfFinishedPicture, editorPaced };

/** One tick of a voice playing, then a paint of what the tick asked to repaint, clipped to
    those areas as the window's repaint does (which clears them first only for a component that
    is not opaque). With copyOfFinishedPicture the areas are filled by copying the same window
    painted once beforehand instead: the cost of the repainted area alone. With editorPaced the
    thread sleeps a tick's 33 ms before each paint (untimed), as the window's thread waits
    between frames. On the virtual machines measured the same paint then costs about twice as
    much: that is what the program pays live. Reports the share of the window repainted. */
void tickRepaint (benchmark::State& state, Source source, TickPaint paint = TickPaint::editor)
{
    const int width = (int) state.range (0);
    const auto rigHolder = playingRig (source, width);
    auto& rig = *rigHolder;
    rig.editor->setVisible (true);
    auto image = windowImage (width);
    auto picture = windowImage (width);
    {
        juce::Graphics g (picture);
        rig.editor->paintEntireComponent (g, true);
    }
    juce::RectangleList<int> dirty;
    double repaintedShare = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        if (paint == TickPaint::editorPaced)
            std::this_thread::sleep_for (std::chrono::milliseconds (Editor::timerIntervalMs));
        feedVoice (rig, 0.033);
        rig.editor->setCachedComponentImage (new RepaintCollector (dirty, *rig.editor));
        dirty.clear();
        rig.tick();
        rig.editor->setCachedComponentImage (nullptr);
        dirty.clipTo (rig.editor->getLocalBounds());
        double area = 0.0;
        for (const auto& r : dirty)
            area += (double) r.getWidth() * r.getHeight();
        repaintedShare += area / ((double) width * heightFor (width));
        state.ResumeTiming();

        if (! rig.editor->isOpaque())
            for (const auto& r : dirty)
                image.clear (r);
        juce::Graphics g (image);
        if (g.reduceClipRegion (dirty))
        {
            if (paint != TickPaint::copyOfFinishedPicture)
                rig.editor->paintEntireComponent (g, true);
            else
                g.drawImageAt (picture, 0, 0);
        }
        benchmark::DoNotOptimize (image.getPixelAt (width / 2, heightFor (width) / 2));
    }
    state.counters["repainted"] = repaintedShare / (double) juce::jmax ((juce::int64) 1, (juce::int64) state.iterations());
}

void WindowTickRepaint (benchmark::State& state) { tickRepaint (state, Source::none); }
void WindowTickRepaintStandalone (benchmark::State& state) { tickRepaint (state, Source::liveInput); }
void WindowTickRepaintFilePlaying (benchmark::State& state) { tickRepaint (state, Source::filePlaying); }
void WindowTickCopyFloorFilePlaying (benchmark::State& state) { tickRepaint (state, Source::filePlaying, TickPaint::copyOfFinishedPicture); }
void WindowTickRepaintFilePlayingPaced (benchmark::State& state) { tickRepaint (state, Source::filePlaying, TickPaint::editorPaced); }

#define TEMOLAN_WINDOW_BENCHMARK(name) \
    BENCHMARK (name)->Arg (1296)->Arg (2880)->Unit (benchmark::kMillisecond)->MinTime (0.5)

TEMOLAN_WINDOW_BENCHMARK (WindowSpectrumPaint);
TEMOLAN_WINDOW_BENCHMARK (WindowRibbonPaint);
TEMOLAN_WINDOW_BENCHMARK (WindowDetectorPaint);
TEMOLAN_WINDOW_BENCHMARK (WindowReductionPaint);
TEMOLAN_WINDOW_BENCHMARK (WindowInputMeterPaint);
TEMOLAN_WINDOW_BENCHMARK (WindowOutputMeterPaint);
TEMOLAN_WINDOW_BENCHMARK (WindowSourceBarPaint);
TEMOLAN_WINDOW_BENCHMARK (WindowSourceBarFilePaint);
TEMOLAN_WINDOW_BENCHMARK (WindowFullRepaint);
TEMOLAN_WINDOW_BENCHMARK (WindowFullRepaintStandalone);
TEMOLAN_WINDOW_BENCHMARK (WindowTickRepaint);
TEMOLAN_WINDOW_BENCHMARK (WindowTickRepaintStandalone);
TEMOLAN_WINDOW_BENCHMARK (WindowTickRepaintFilePlaying);
TEMOLAN_WINDOW_BENCHMARK (WindowTickCopyFloorFilePlaying);
TEMOLAN_WINDOW_BENCHMARK (WindowTickRepaintFilePlayingPaced);

/** As a host opens the window: the processor's createEditor, the size the host restores
    (when it is not the opening size), the message loop turning until the background is
    rendered for that size, and the first paint of the whole window. Reopen makes a first
    editor on the same processor and times only the second. */
void openToFirstPaint (benchmark::State& state, bool reopen)
{
    temolan::test::EditorRig rig;
    rig.processor->setEditorFactory (createTemolanEditor);
    feedVoice (rig, 1.0);
    const int width = (int) state.range (0);
    auto image = windowImage (width);

    auto openAndPaint = [&]
    {
        rig.editor.reset (dynamic_cast<Editor*> (rig.processor->createEditor()));
        if (rig.editor->getWidth() != width)
            rig.editor->setSize (width, heightFor (width));
        const auto& canvas = EditorTestAccess::canvas (*rig.editor);
        for (int turn = 0; turn < 1000 && canvas.staticLayersScale() != rig.editor->backgroundRenderScale(); ++turn)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        juce::Graphics g (image);
        rig.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (width / 2, heightFor (width) / 2));
    };

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.editor.reset();
        // A first opening finds no background the process kept from an earlier editor.
        temolan::forgetCanvasBackgrounds();
        if (reopen)
        {
            openAndPaint();
            rig.editor.reset();
        }
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        openAndPaint();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
}

void EditorOpenToFirstPaint (benchmark::State& state) { openToFirstPaint (state, false); }
void EditorReopenToFirstPaint (benchmark::State& state) { openToFirstPaint (state, true); }

BENCHMARK (EditorOpenToFirstPaint)->Arg (1296)->Arg (2880)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (EditorReopenToFirstPaint)->Arg (1296)->Arg (2880)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
} // namespace
