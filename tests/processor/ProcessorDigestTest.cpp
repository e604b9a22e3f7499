// Pins every sample and read-out of the processor over many settings and signals to one digest, so
// that work on the speed of the audio path cannot change a single bit unnoticed.

#include "processor/TemolanAudioProcessor.h"
#include "support/Digest.h"
#include "support/InstructionPaths.h"
#include "support/ProcessorParameters.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace temolan;
using namespace temolan::test;

namespace
{
// Adds every read-out to the digest after a block: peaks, clip flag, reduction figures and
// sibilance state. It then drains both sample queues in chunks of up to 1024 and every band-meter
// frame, and finally adds the meter's counters. Draining means each block's share of the digest
// holds only what that block produced.
void addReadOuts (Digest& d, TemolanAudioProcessor& p)
{
    for (int c = 0; c < 2; ++c)
    {
        d.add (p.getLevels().inputPeak[c].load());
        d.add (p.getLevels().outputPeak[c].load());
    }
    d.add (p.getLevels().clipped.load());
    d.add (p.getMeasuredReductionDb());
    d.add (p.getGainReductionDb());
    d.add (p.isSibilanceActive());

    float samples[1024];
    for (auto* fifo : { &p.getInputFifo(), &p.getOutputFifo() })
        for (int got; (got = fifo->pop (samples, 1024)) > 0;)
            d.add (samples, sizeof (float) * (size_t) got);

    MeterFrame frame;
    while (p.getBandMeter().frames.pop (&frame, 1) == 1)
    {
        d.add (frame.inputDb);
        d.add (frame.bandDb);
        d.add (frame.outputBandDb);
        d.add (frame.bandReductionDb);
        d.add (frame.gainReductionDb);
        d.add (frame.detectorDb);
        d.add (frame.active);
        d.add (frame.listening);
    }
    d.add (p.getBandMeter().eventCount.load());
    d.add (p.getBandMeter().averageCutDb.load());
    d.add (p.getBandMeter().deepestCutDb.load());
}

std::vector<float> mix (std::initializer_list<std::vector<float>> parts)
{
    // The result takes its length from the first part, and every other part is read up to that
    // length.
    std::vector<float> sum (parts.begin()->size(), 0.0f);
    for (const auto& part : parts)
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += part[i];
    return sum;
}

// Kind 0 is sibilant bursts over a low tone, with a quiet 7 kHz sine on the right. Kind 1 mixes
// noise with a tone on one side and bursts on the other. Kind 2 is two low sines. Any other kind
// is loud and holds a NaN and an infinity.
juce::AudioBuffer<float> makeSignal (int kind, double rate, int numSamples)
{
    const auto low = makeSine (180.0, rate, numSamples, 0.25f);
    const auto burstA = makeBurst (6500.0, rate, numSamples, numSamples / 6, numSamples / 4, 0.4f);
    const auto burstB = makeBurst (8200.0, rate, numSamples, numSamples / 2, numSamples / 3, 0.3f);
    const auto noiseL = makeNoise (numSamples, 0.3f, 11);
    const auto noiseR = makeNoise (numSamples, 0.2f, 29);
    switch (kind)
    {
        case 0: return makeStereoBuffer (mix ({ low, burstA, burstB }), mix ({ low, burstA, makeSine (7000.0, rate, numSamples, 0.05f) }));
        case 1: return makeStereoBuffer (mix ({ low, noiseL }), mix ({ burstB, noiseR }));
        case 2: return makeStereoBuffer (low, makeSine (190.0, rate, numSamples, 0.2f));
        default:
        {
            // Loud enough to clip after gain, with broken samples sprinkled in.
            auto left = mix ({ low, burstA, noiseL, noiseL, noiseL });
            auto right = mix ({ burstB, burstB, burstB, noiseR });
            left[(size_t) numSamples / 3] = std::numeric_limits<float>::quiet_NaN();
            right[(size_t) numSamples / 2] = std::numeric_limits<float>::infinity();
            return makeStereoBuffer (left, right);
        }
    }
}

// Cuts the signal into blocks that cycle through blockSizes, with the last block shortened to what
// remains. For example, sizes {512, 1, 7} over 1000 samples give 512, 1, 7, 480. Each block refers
// to the signal's own samples, which are processed in place and hashed along with the read-outs.
// beforeBlock receives the block's index before the block is processed.
void run (Digest& d, TemolanAudioProcessor& p, juce::AudioBuffer<float> signal, const std::vector<int>& blockSizes,
          const std::function<void (int)>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    int blockIndex = 0;
    for (int start = 0; start < signal.getNumSamples(); ++blockIndex)
    {
        if (beforeBlock)
            beforeBlock (blockIndex);
        const int len = juce::jmin (blockSizes[(size_t) blockIndex % blockSizes.size()], signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, len);
        p.processBlock (block, midi);
        for (int c = 0; c < block.getNumChannels(); ++c)
            d.add (block.getReadPointer (c), sizeof (float) * (size_t) len);
        addReadOuts (d, p);
        start += len;
    }
}
} // namespace

namespace
{
uint64_t digestOfEverything()
{
    Digest d;

    // Each fixed combination of the choices, on a sibilant and on a noisy signal.
    for (int mode = 0; mode < 2; ++mode)
        for (int phase = 0; phase < 3; ++phase)
            for (int stereo = 0; stereo < 3; ++stereo)
                for (int listen = 0; listen < 3; ++listen)
                {
                    // That makes 54 fresh processors, with the choices set before prepareToPlay.
                    // The parity of the four choices picks signal kind 0 or 1, and 9000 samples
                    // make 17 full blocks plus 296.
                    TemolanAudioProcessor p { false };
                    setParameter (p, "mode", (float) mode);
                    setParameter (p, "phase", (float) phase);
                    setParameter (p, "stereo", (float) stereo);
                    setParameter (p, "listen", (float) listen);
                    p.prepareToPlay (48000.0, 512);
                    run (d, p, makeSignal ((mode + phase + stereo + listen) % 2, 48000.0, 9000), { 512 });
                }

    // Settings, bypass and output gain moving between blocks of awkward sizes, on every signal and
    // at three rates.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (int kind = 0; kind < 4; ++kind)
        {
            TemolanAudioProcessor p { false };
            p.prepareToPlay (rate, 512);
            // Each parameter changes on its own period (9, 11, 13, 17, 7, 5, 6 and 10 blocks), so
            // changes land together only now and then. k shifts the chosen values per signal kind.
            // For kind 0, block 4 sets mode 4/9%2 = 0 and block 13 sets mode 1. Output cycles -6,
            // -2, 2, 6, threshold steps from -30 to -6 by 4, and frequency from 2500 to 8500 by
            // 1500.
            run (d, p, makeSignal (kind, rate, 40000), { 512, 1, 7, 300, 1500, 3000, 64, 33 }, [&p, kind] (int block) {
                const int k = block + kind;
                if (block % 9 == 4)
                    setParameter (p, "mode", (float) (k / 9 % 2));
                if (block % 11 == 6)
                    setParameter (p, "phase", (float) (k / 11 % 3));
                if (block % 13 == 2)
                    setParameter (p, "stereo", (float) (k / 13 % 3));
                if (block % 17 == 8)
                    setParameter (p, "listen", (float) (k / 17 % 3));
                if (block % 7 == 3)
                    setParameter (p, "bypass", (float) (k / 7 % 2));
                if (block % 5 == 1)
                    setParameter (p, "output", (float) (k % 4) * 4.0f - 6.0f);
                if (block % 6 == 0)
                    setParameter (p, "threshold", -30.0f + (float) (k % 7) * 4.0f);
                if (block % 10 == 5)
                    setParameter (p, "frequency", 2500.0f + (float) (k % 5) * 1500.0f);
            });
        }

    // A mono bus.
    {
        TemolanAudioProcessor p { false };
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        // The processor must accept a mono in and out layout. Its input is the left channel of
        // signal kind 0.
        EXPECT_TRUE (p.setBusesLayout (mono));
        p.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> signal (1, 20000);
        signal.copyFrom (0, 0, makeSignal (0, 48000.0, 20000), 0, 0, 20000);
        // Blocks of 256 and 100 alternate, so the mode switch at block 40 falls after 20 pairs,
        // that is 7120 samples.
        run (d, p, signal, { 256, 100 }, [&p] (int block) {
            if (block == 40)
                setParameter (p, "mode", 1.0f);
        });
    }

    return d.value;
}
} // namespace

// A single digest spans every case, so a mismatch shows only that some sample or read-out changed,
// not which one.
TEST (ProcessorDigest, EverySettingAndSignal)
{
    expectDigestOnEveryPath (digestOfEverything, 0x82873a8f6292d0bdull, 0x962a2ccbeaaeb107ull);
}
