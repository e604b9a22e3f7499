/*
 * Writes a minute-long synthetic voice file into a fresh temp folder, then times whole offline
 * exports of it. Each timed pass builds a new processor and renders the file through
 * OfflineRenderer with the registered formats, writing beside the source. Building and destroying
 * the processor fall outside the timing. The folder is removed at the end, and also when the
 * source cannot be written.
 */
#include "processor/AudioFileFormats.h"
#include "processor/OfflineRenderer.h"
#include "processor/TemolanAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace temolan;

// The export of a minute of 48 kHz stereo through the default setting, reading and writing
// included, on the calling thread: reported as the real-time factor.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double sourceSeconds = 60.0;

/** A minute of a voice-like tone with 5 to 9 kHz noise bursts, as a 24-bit stereo WAV. */
bool writeSource (const juce::File& file)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    // The writer takes the stream over only once it exists, so the stream is released after the
    // null check. On failure the unique_ptr still deletes it.
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    // 60 s × 48000 = 2,880,000 frames, which is exactly 600 blocks of 4800, so no partial block is
    // ever written.
    const int total = (int) (sourceSeconds * sampleRate);
    const int block = 4800;
    juce::AudioBuffer<float> buffer (2, block);
    uint32_t seed = 12345u;
    double lowState = 0.0, highState = 0.0;
    const double pi = 3.14159265358979323846;
    for (int start = 0; start < total; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const int n = start + i;
            const double t = n / sampleRate;
            double voice = 0.25 * std::sin (2.0 * pi * 160.0 * t) + 0.12 * std::sin (2.0 * pi * 320.0 * t + 0.3);
            // Each 4800-frame tenth of a second with index 2, 5, 8 and so on gets noise, so one
            // tenth in every three is sibilant.
            if ((n / 4800) % 3 == 2)
            {
                seed = seed * 1664525u + 1013904223u;
                // The top 24 bits, 0 to 16777215, are divided by 2^23 and reduced by 1, which
                // gives roughly -1 to 1.
                const double white = (double) (seed >> 8) / 8388608.0 - 1.0;
                highState += 0.55 * (white - highState);
                lowState += 0.5 * (highState - lowState);
                voice += 0.3 * (highState - lowState);
            }
            buffer.setSample (0, i, (float) voice);
            // The right channel is the left one scaled by 0.9, so the two sides are not identical.
            buffer.setSample (1, i, (float) (0.9 * voice));
        }
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, block))
            return false;
    }
    return true;
}

void exportBenchmark (benchmark::State& state)
{
    // Only a unique name is taken here; the next line makes it a directory.
    const auto folder = juce::File::createTempFile ("temolan-export-bench");
    folder.createDirectory();
    const auto source = folder.getChildFile ("source.wav");
    if (! writeSource (source))
    {
        state.SkipWithError ("could not write the source file");
        folder.deleteRecursively();
        return;
    }

    juce::AudioFormatManager formats;
    temolan::registerAudioFileFormats (formats);

    ExportJob job;
    job.source = source;
    job.target = folder.getChildFile ("export.wav");

    for (auto _ : state)
    {
        state.PauseTiming();
        // Every render starts from a newly built processor, so no state carries over from the
        // previous pass.
        auto processor = std::make_unique<TemolanAudioProcessor> (false);
        state.ResumeTiming();

        juce::String message;
        if (! OfflineRenderer::render (job, *processor, formats, nullptr, {}, message))
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }

    // Seconds of audio per second of wall-clock time.
    state.counters["realtime_factor"] = benchmark::Counter (sourceSeconds, benchmark::Counter::kIsIterationInvariantRate);
    folder.deleteRecursively();
}

// UseRealTime bases the rate on wall-clock time, and MinTime keeps runs going for at least 2 s.
BENCHMARK (exportBenchmark)->Name ("Export/60s-48k-stereo-Default")->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
} // namespace
