// The spectrum panel's work per new analysis (both curves rebuilt), the analyser's work for
// one tick of sound, and one paint of the panel with a voice on it, at the widest well
// (plug-in, preset column hidden).

#include "support/EditorTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

void SpectrumAnalysis (benchmark::State& state)
{
    // One tick's worth of noise at 48 kHz on both sides (1600 pairs): three analyses.
    auto input = std::make_unique<temolan::SpectrumAnalyser::SampleFifo>();
    auto output = std::make_unique<temolan::SpectrumAnalyser::SampleFifo>();
    auto analyser = std::make_unique<temolan::SpectrumAnalyser>();
    juce::Random random (7);
    std::vector<float> in (1600), out (1600);
    for (size_t i = 0; i < in.size(); ++i)
    {
        in[i] = random.nextFloat() - 0.5f;
        out[i] = 0.5f * in[i];
    }

    for (auto _ : state)
    {
        input->push (in.data(), (int) in.size());
        output->push (out.data(), (int) out.size());
        benchmark::DoNotOptimize (analyser->pull (*input, *output, 48000.0));
    }
    state.counters["analyses"] = benchmark::Counter ((double) analyser->frameCount, benchmark::Counter::kIsRate);
}
BENCHMARK (SpectrumAnalysis)->Unit (benchmark::kMicrosecond);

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
