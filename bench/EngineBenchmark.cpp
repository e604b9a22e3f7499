#include "engine/DeEsserEngine.h"
#include "processor/TemolanAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

using namespace temolan;

// Cost of the de-esser at 48 kHz stereo in host blocks of 32 and 512 (the benchmark's argument),
// reported as ns per stereo frame.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int signalLength = 375 * 512; // 4 s: whole blocks and whole periods, so the loop has no seam

struct Setting
{
    const char* name;
    int mode, phase, stereo, listen;
};

const Setting settings[] = {
    { "Default-SplitAutoLinked", 0, 0, 0, 0 },
    { "SplitLinear", 0, 2, 0, 0 },
    { "Fast", 0, 1, 0, 0 },
    { "Wide", 1, 0, 0, 0 },
    { "Mid", 0, 0, 1, 0 },
    { "Side", 0, 0, 2, 0 },
    { "ListenBand", 0, 0, 0, 1 },
};

/** A voice-like tone with 5 to 9 kHz noise bursts, or of the tone alone. */
std::vector<float> makeSignal (bool sibilant, int channel)
{
    std::vector<float> samples ((size_t) signalLength);
    uint32_t seed = 12345u + (uint32_t) channel;
    double lowState = 0.0, highState = 0.0;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < signalLength; ++i)
    {
        const double t = i / sampleRate;
        double voice = 0.25 * std::sin (2.0 * pi * 160.0 * t) + 0.12 * std::sin (2.0 * pi * 320.0 * t + 0.3)
                       + 0.06 * std::sin (2.0 * pi * 640.0 * t + 1.1);
        if (sibilant && (i / 4800) % 3 == 2)
        {
            seed = seed * 1664525u + 1013904223u;
            const double white = (double) (seed >> 8) / 8388608.0 - 1.0;
            // A crude band-pass (two one-poles) that keeps the noise mostly between 5 and 9 kHz.
            highState += 0.55 * (white - highState);
            const double belowNine = highState;
            lowState += 0.5 * (belowNine - lowState);
            voice += 0.3 * (belowNine - lowState);
        }
        samples[(size_t) i] = (float) voice;
    }
    return samples;
}

void reportNsPerFrame (benchmark::State& state, int64_t frames)
{
    // A rate of frames per nanosecond, inverted: nanoseconds per stereo frame.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) frames * 1.0e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void engineBenchmark (benchmark::State& state, Setting setting, bool sibilant)
{
    const int blockSize = (int) state.range (0);
    const auto left = makeSignal (sibilant, 0);
    const auto right = makeSignal (sibilant, 1);
    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);

    DeEsserEngine engine;
    engine.prepare (sampleRate, 1024, 2, 1.5);
    DeEsserEngine::Parameters p;
    p.mode = setting.mode;
    p.phase = setting.phase;
    p.stereo = setting.stereo;
    p.listen = setting.listen;
    engine.setParameters (p);

    int position = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        if (position + blockSize > signalLength)
            position = 0;
        std::copy (left.begin() + position, left.begin() + position + blockSize, l.begin());
        std::copy (right.begin() + position, right.begin() + position + blockSize, r.begin());
        float* channels[2] = { l.data(), r.data() };
        engine.setParameters (p);
        engine.process (channels, 2, blockSize);
        benchmark::DoNotOptimize (l.data());
        position += blockSize;
        frames += blockSize;
    }
    reportNsPerFrame (state, frames);
}

/** Prepares the processor for blocks up to blockSize at the benchmark's rate, in the setting. */
void prepareProcessor (TemolanAudioProcessor& processor, Setting setting, int blockSize)
{
    processor.prepareToPlay (sampleRate, blockSize);
    auto setChoice = [&processor] (const char* id, int index) {
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->getParameterID() == id)
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) index));
    };
    setChoice ("mode", setting.mode);
    setChoice ("phase", setting.phase);
    setChoice ("stereo", setting.stereo);
    setChoice ("listen", setting.listen);
}

/** A working copy of the signal that the processor takes in place, block by block, through a
    buffer that refers to it, as a plug-in wrapper hands the host's channels on: a copy into the
    buffer on every call would be timed with the processor. */
struct WorkingSignal
{
    explicit WorkingSignal (bool sibilant)
        : left (makeSignal (sibilant, 0)), right (makeSignal (sibilant, 1)), workLeft (left), workRight (right)
    {
    }

    void refresh()
    {
        workLeft = left;
        workRight = right;
    }

    void process (TemolanAudioProcessor& processor, int position, int length)
    {
        float* channels[2] = { workLeft.data() + position, workRight.data() + position };
        juce::AudioBuffer<float> buffer (channels, 2, length);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const std::vector<float> left, right;
    std::vector<float> workLeft, workRight;
    juce::MidiBuffer midi;
};

void processBlockBenchmark (benchmark::State& state, Setting setting, bool sibilant)
{
    const int blockSize = (int) state.range (0);
    WorkingSignal signal (sibilant);
    TemolanAudioProcessor processor (false);
    prepareProcessor (processor, setting, blockSize);

    // The working copy is refreshed, untimed, once a pass through the signal.
    int position = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        if (position + blockSize > signalLength)
        {
            state.PauseTiming();
            signal.refresh();
            state.ResumeTiming();
            position = 0;
        }
        signal.process (processor, position, blockSize);
        position += blockSize;
        frames += blockSize;
    }
    reportNsPerFrame (state, frames);
}

/** The cost of small host blocks against large ones, measured side by side: the processor takes
    512 frames as sixteen calls of 32, then the next 512 as one call, and so on, each group timed
    on its own. Slow phases of a shared machine then fall on both sizes alike, and the ratio of the
    two is what the host sees. */
void blockSizeCostBenchmark (benchmark::State& state, Setting setting, bool sibilant)
{
    constexpr int small = 32, large = 512;
    WorkingSignal signal (sibilant);
    TemolanAudioProcessor processor (false);
    prepareProcessor (processor, setting, large);

    using Clock = std::chrono::steady_clock;
    int position = 0;
    double smallNs = 0.0, largeNs = 0.0;
    int64_t groups = 0;
    for (auto _ : state)
    {
        if (position + 2 * large > signalLength)
        {
            signal.refresh();
            position = 0;
        }
        const auto start = Clock::now();
        for (int i = 0; i < large; i += small)
            signal.process (processor, position + i, small);
        const auto middle = Clock::now();
        signal.process (processor, position + large, large);
        const auto end = Clock::now();

        const double smallGroup = std::chrono::duration<double, std::nano> (middle - start).count();
        const double largeGroup = std::chrono::duration<double, std::nano> (end - middle).count();
        smallNs += smallGroup;
        largeNs += largeGroup;
        state.SetIterationTime ((smallGroup + largeGroup) * 1.0e-9);
        position += 2 * large;
        ++groups;
    }
    state.counters["ns_per_frame_32"] = smallNs / (double) (groups * large);
    state.counters["ns_per_frame_512"] = largeNs / (double) (groups * large);
    state.counters["ratio_32_to_512"] = largeNs > 0.0 ? smallNs / largeNs : 0.0;
}

struct Registration
{
    Registration()
    {
        for (const auto& setting : settings)
            for (const bool sibilant : { true, false })
            {
                const std::string signal = sibilant ? "sibilant" : "idle";
                benchmark::RegisterBenchmark ((std::string ("Engine/") + setting.name + "/" + signal).c_str(),
                                              engineBenchmark, setting, sibilant)
                    ->Arg (32)
                    ->Arg (512);
                benchmark::RegisterBenchmark ((std::string ("ProcessBlock/") + setting.name + "/" + signal).c_str(),
                                              processBlockBenchmark, setting, sibilant)
                    ->Arg (32)
                    ->Arg (512);
                benchmark::RegisterBenchmark ((std::string ("BlockSizeCost/") + setting.name + "/" + signal).c_str(),
                                              blockSizeCostBenchmark, setting, sibilant)
                    ->UseManualTime();
            }
    }
};

const Registration registration;
} // namespace
