// The spectrum panel's work per new analysis (both curves rebuilt) and one paint of the
// panel with a voice on it, at the widest well (plug-in, preset column hidden).

#include "support/EditorTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using temolan::EditorTestAccess;

void SpectrumCurveRebuild (benchmark::State& state)
{
    temolan::test::EditorRig rig ({ false, false });
    rig.feedVoice (1.0);
    rig.tick (3);
    auto& panel = EditorTestAccess::spectrumPanel (*rig.editor);
    auto& analyser = EditorTestAccess::analyser (*rig.editor);

    float wobble = 0.0f;
    for (auto _ : state)
    {
        // A new analysis that moves every bin, so both curves are rebuilt and taken.
        wobble = wobble > 0.0f ? -0.5f : 0.5f;
        for (auto& channel : analyser.spectraDb)
            for (auto& bin : channel)
                bin += wobble;
        ++analyser.frameCount;
        benchmark::DoNotOptimize (panel.readSources());
    }
}
BENCHMARK (SpectrumCurveRebuild)->Unit (benchmark::kMicrosecond);

void SpectrumPanelPaint (benchmark::State& state)
{
    temolan::test::EditorRig rig ({ false, false });
    rig.feedVoice (1.0);
    rig.tick (3);
    auto& panel = EditorTestAccess::spectrumPanel (*rig.editor);
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (100, 100));
    }
}
BENCHMARK (SpectrumPanelPaint)->Unit (benchmark::kMicrosecond);
} // namespace
