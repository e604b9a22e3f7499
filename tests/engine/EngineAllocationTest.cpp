#include "engine/DeEsserEngine.h"
#include "tests/engine/EngineTestHelpers.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations while a test has switched counting on. The replacement is global for
// this test program, which is why it lives in a file of its own.
namespace
{
std::atomic<bool> countingAllocations { false };
std::atomic<int> allocationCount { 0 };

void* countedAllocation (std::size_t size)
{
    if (countingAllocations.load (std::memory_order_relaxed))
        allocationCount.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace temolan::test;

namespace
{
TEST (EngineAudioThread, ProcessAllocatesNothingInAnyMode)
{
    const int total = 20000;
    auto voice = makeSine (180.0, 48000.0, total, 0.3f);
    const auto hiss = makeNoise (total, 0.3f);
    for (int i = 0; i < total; ++i)
        voice[(size_t) i] += (i / 2000) % 2 == 1 ? hiss[(size_t) i] : 0.0f;

    for (int mode = 0; mode < 2; ++mode)
        for (int phase = 0; phase < 3; ++phase)
            for (int stereo = 0; stereo < 3; ++stereo)
                for (int listen = 0; listen < 3; ++listen)
                {
                    DeEsserEngine engine;
                    DeEsserEngine::Parameters p;
                    p.mode = mode;
                    p.phase = phase;
                    p.stereo = stereo;
                    p.listen = listen;
                    p.stereoLink = 0.5f;
                    p.hold = 50.0f;
                    prepareEngine (engine, p);
                    Channels signal { voice, voice };
                    std::reverse (signal[1].begin(), signal[1].end());

                    const int numSamples = (int) signal[0].size();
                    allocationCount = 0;
                    countingAllocations = true;
                    for (int offset = 0; offset < numSamples; offset += 500)
                    {
                        DeEsserEngine::Parameters q = p;
                        q.listen = (listen + offset / 5000) % 3;
                        q.frequency = 3000.0f + (float) offset / 10.0f;
                        engine.setParameters (q);
                        float* channels[2] = { signal[0].data() + offset, signal[1].data() + offset };
                        engine.process (channels, 2, std::min (500, numSamples - offset));
                    }
                    countingAllocations = false;
                    EXPECT_EQ (allocationCount.load(), 0) << mode << phase << stereo << listen;
                }
}
} // namespace

#include "processor/TemolanAudioProcessor.h"

namespace
{
void setChoice (juce::AudioProcessor& processor, const juce::String& id, int index)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) index));
}

TEST (EngineAudioThread, TheAudioCallbackAllocatesNothingWithTheEngineInAnyMode)
{
    const int blockSize = 512;
    const auto voice = makeSine (180.0, 48000.0, 48000, 0.3f);
    const auto hiss = makeNoise (48000, 0.3f);

    TemolanAudioProcessor processor (false);
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int mode = 0; mode < 2; ++mode)
        for (int stereo = 0; stereo < 3; ++stereo)
            for (int listen = 0; listen < 3; ++listen)
            {
                setChoice (processor, "mode", mode);
                setChoice (processor, "stereo", stereo);
                setChoice (processor, "listen", listen);

                allocationCount = 0;
                countingAllocations = true;
                for (int offset = 0; offset + blockSize <= 48000; offset += blockSize)
                {
                    for (int c = 0; c < 2; ++c)
                    {
                        float* out = buffer.getWritePointer (c);
                        for (int i = 0; i < blockSize; ++i)
                            out[i] = voice[(size_t) (offset + i)] + ((offset / 4096) % 2 == 1 ? hiss[(size_t) (offset + i)] : 0.0f);
                    }
                    processor.processBlock (buffer, midi);
                }
                countingAllocations = false;
                EXPECT_EQ (allocationCount.load(), 0) << mode << stereo << listen;
            }
}
} // namespace
