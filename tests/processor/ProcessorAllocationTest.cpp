/*
 * Checks that processBlock makes no heap allocation once the processor is prepared. Each of the 18
 * combinations of mode, stereo and listen is set, and then one second of 48 kHz audio is fed in
 * 512-sample blocks while allocations are counted.
 */
#include "processor/TemolanAudioProcessor.h"
#include "support/AllocationCounting.h"
#include "support/ProcessorParameters.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace temolan;
using namespace temolan::test;

namespace
{
TEST (ProcessorAudioThread, TheAudioCallbackAllocatesNothingWithTheEngineInAnyMode)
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
                // The choices are set before counting starts. The first counted block then picks
                // up the change on the audio path.
                setParameter (processor, "mode", (float) mode);
                setParameter (processor, "stereo", (float) stereo);
                setParameter (processor, "listen", (float) listen);

                startCountingAllocations();
                // 48000 / 512 gives 93 whole blocks (47616 samples), and the last 384 samples are
                // never fed.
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
                // The message prints the three choice values run together.
                EXPECT_EQ (stopCountingAllocations(), 0) << mode << stereo << listen;
            }
}
} // namespace
