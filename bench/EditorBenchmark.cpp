// The editor's refresh tick with nothing new, and a full software repaint of the whole
// window at its opening size while audio keeps arriving.

#include "support/EditorTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using temolan::EditorTestAccess;

void EditorIdleTick (benchmark::State& state)
{
    temolan::test::EditorRig rig;
    rig.feedVoice (1.0);
    rig.tick (12);  // the FIFOs drained and the background settled

    for (auto _ : state)
        EditorTestAccess::tick (*rig.editor);
}
BENCHMARK (EditorIdleTick)->Unit (benchmark::kMicrosecond);

void EditorFullRepaint (benchmark::State& state)
{
    temolan::test::EditorRig rig;
    rig.editor->setSize (1296, 810);
    rig.tick (12);
    juce::Image image (juce::Image::ARGB, 1296, 810, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.feedVoice (0.033);
        EditorTestAccess::tick (*rig.editor);
        state.ResumeTiming();

        juce::Graphics g (image);
        rig.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (648, 405));
    }
}
BENCHMARK (EditorFullRepaint)->Unit (benchmark::kMillisecond);
} // namespace
