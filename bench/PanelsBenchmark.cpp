// One paint of each history panel with a full eight-second window, and one of the
// reduction panel, as the editor's refresh asks for them while a voice plays.

#include "support/EditorTestSupport.h"
#include "ui/editor/DetectorPanel.h"
#include "ui/editor/ReductionPanel.h"
#include "ui/editor/RibbonPanel.h"

#include <benchmark/benchmark.h>

namespace
{
using temolan::EditorTestAccess;

template <typename Panel>
void paintPanel (benchmark::State& state, Panel& (*panelOf) (temolan::TemolanAudioProcessorEditor&))
{
    temolan::test::EditorRig rig;
    rig.feedVoice (9.0);
    rig.tick (2);
    auto& panel = panelOf (*rig.editor);
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void DetectorPaint (benchmark::State& state) { paintPanel (state, &EditorTestAccess::detectorPanel); }
void RibbonPaint (benchmark::State& state) { paintPanel (state, &EditorTestAccess::ribbonPanel); }
void ReductionPaint (benchmark::State& state) { paintPanel (state, &EditorTestAccess::reductionPanel); }

BENCHMARK (DetectorPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (RibbonPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (ReductionPaint)->Unit (benchmark::kMicrosecond);
} // namespace
