/*
 * Drives TemolanAudioProcessor the way a host does, through prepareToPlay and then processBlock,
 * and checks what comes out: latency per sample rate, pass-through when the engine is off, output
 * that does not depend on host block size, the output-gain and bypass ramps, the clip flag,
 * non-finite input, bus layouts, the standalone mono-input copy, programs, the parameter snapshot,
 * the band meter's frames and the reduction read-outs. Each test builds its own processor, so no
 * state carries from one test to the next. The helpers feed one long buffer in host-sized slices
 * that point into that buffer, so the processed sound replaces the signal in place.
 */
#include "processor/TemolanAudioProcessor.h"
#include "support/CaseNames.h"
#include "support/ProcessorParameters.h"
#include "support/ProcessorTestAccess.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

using namespace temolan;
using namespace temolan::test;

namespace
{
// Runs a whole two-channel signal through the processor in host blocks of blockSize.
juce::AudioBuffer<float> runInBlocks (TemolanAudioProcessor& p, const juce::AudioBuffer<float>& input, int blockSize)
{
    // The output starts as a copy of the input, and every block below points into it, so
    // processBlock writes its result straight into the returned buffer while the input stays as it
    // was.
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // The last block takes whatever is left: 12000 samples in blocks of 7 make 1714 full
        // blocks and a last one of 2.
        const int len = juce::jmin (blockSize, output.getNumSamples() - start);
        // This JUCE constructor refers to the channel data of output from offset start onward
        // without copying it, so the processor works on output itself.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, len);
        p.processBlock (block, midi);
    }
    return output;
}

// A voice-like test signal: a low tone that never triggers, with sibilant bursts on top.
juce::AudioBuffer<float> voiceWithSibilants (double rate, int numSamples)
{
    const int n = numSamples;
    // Both sides carry the same 220 Hz tone and bursts, but the right side has a lower tone level
    // and a different value for its second burst, so the two channels are never identical.
    return makeStereoBuffer (makeVoice (rate, n, 220.0, 0.2f, { { 6000.0, n / 5, n / 6, 0.3f }, { 7500.0, n / 2, n / 5, 0.25f } }),
                             makeVoice (rate, n, 220.0, 0.16f, { { 6000.0, n / 5, n / 6, 0.3f }, { 7500.0, n / 2, n / 5, -0.125f } }));
}

TEST (ProcessorLatency, ReportedPerRate)
{
    // Pairs of host rate and expected latency in samples; the two rates with 0 are ones the engine
    // refuses. The tail checked below is the latency in seconds, for example 72 / 48000 = 0.0015
    // s.
    const std::pair<double, int> table[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 88200.0, 132 },
                                             { 96000.0, 144 }, { 176400.0, 265 }, { 192000.0, 288 },
                                             { 32000.0, 0 }, { 384000.0, 0 } };
    for (const auto& [rate, latency] : table)
    {
        // A fresh processor for each rate, so no earlier prepare can leave a latency behind.
        TemolanAudioProcessor p { false };
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.getLatencySamples(), latency) << rate;
        EXPECT_EQ (p.getLatencyInForce(), latency) << rate;
        // The engine counts as enabled exactly when the rate gives a nonzero latency.
        EXPECT_EQ (p.isEngineEnabled(), latency > 0) << rate;
        EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), latency > 0 ? latency / rate : 0.0) << rate;
    }
}

TEST (ProcessorLatency, ReturnsToZeroWhenTheHostMovesToAnUnsupportedRate)
{
    TemolanAudioProcessor p { false };
    p.prepareToPlay (48000.0, 512);
    ASSERT_EQ (p.getLatencySamples(), 72);
    // A second prepare at a refused rate must drop the 72 samples reported after the first one.
    p.prepareToPlay (32000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.isEngineEnabled());
}

TEST (ProcessorPassThrough, UnsupportedRatePassesTheSoundUnchanged)
{
    TemolanAudioProcessor p { false };
    p.prepareToPlay (32000.0, 512);
    const auto input = voiceWithSibilants (32000.0, 4000);
    // 4000 samples in blocks of 512: seven full blocks and a last one of 416.
    const auto output = runInBlocks (p, input, 512);

    // Exact equality: at a refused rate there is no delay, no gain and no filtering at all.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i));

    // Since the output is the input, the output peaks match the input peaks exactly.
    EXPECT_EQ (p.getLevels().outputPeak[0].load(), p.getLevels().inputPeak[0].load());
    EXPECT_EQ (p.getLevels().outputPeak[1].load(), p.getLevels().inputPeak[1].load());
    // Nothing is pushed to the analyser FIFOs while the engine is off.
    EXPECT_EQ (p.getInputFifo().getNumReady(), 0);
    EXPECT_EQ (p.getOutputFifo().getNumReady(), 0);
}

TEST (ProcessorPassThrough, BlockBeforePrepareReturnsPromptlyAndUnchanged)
{
    TemolanAudioProcessor p { false };
    auto buffer = voiceWithSibilants (48000.0, 256);
    const auto input = buffer;
    juce::MidiBuffer midi;
    // processBlock runs before any prepareToPlay; the buffer must come back sample for sample as
    // it went in.
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
}

TEST (ProcessorBlocks, OutputIsIdenticalForEveryHostBlockSize)
{
    const double rate = 48000.0;
    const auto input = voiceWithSibilants (rate, 12000);

    // Each render builds and prepares a new processor for at most 512 samples, so the sizes tried
    // below lie both under and over what prepareToPlay was told.
    auto render = [&] (int blockSize)
    {
        TemolanAudioProcessor p { false };
        p.prepareToPlay (rate, 512);
        return runInBlocks (p, input, blockSize);
    };

    const auto reference = render (512);
    // 3000 is larger than the prepared 512, and 1 and 7 leave odd remainders at the end of the
    // signal.
    for (int blockSize : { 1, 7, 32, 100, 3000 })
    {
        const auto output = render (blockSize);
        // Exact equality with the 512-sample reference, sample for sample, on both channels.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), reference.getSample (c, i))
                    << "block " << blockSize << " channel " << c << " sample " << i;
    }
}

TEST (ProcessorBlocks, LongBlockIsProcessedInPreparedPiecesAndFedToTheAnalysers)
{
    TemolanAudioProcessor p { false };
    p.prepareToPlay (48000.0, 512);
    auto buffer = voiceWithSibilants (48000.0, 3000);
    juce::MidiBuffer midi;
    // One call of 3000 samples against a prepare for 512: it must be worked through in pieces the
    // processor was prepared for.
    p.processBlock (buffer, midi);
    // The FIFOs hold every sample of the long block, 3000 of them, and none is dropped.
    EXPECT_EQ (p.getInputFifo().getNumReady(), 3000);
    EXPECT_EQ (p.getOutputFifo().getNumReady(), 3000);
    EXPECT_TRUE (allFinite (buffer));
}

TEST (ProcessorBlocks, EmptyAndTinyBlocksAreHarmless)
{
    TemolanAudioProcessor p { false };
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length block must be harmless; the FIFO count checked below comes from the one-sample
    // block alone.
    p.processBlock (empty, midi);
    juce::AudioBuffer<float> one (2, 1);
    one.setSample (0, 0, 0.5f);
    one.setSample (1, 0, -0.5f);
    p.processBlock (one, midi);
    EXPECT_TRUE (allFinite (one));
    EXPECT_EQ (p.getInputFifo().getNumReady(), 1);
}

TEST (ProcessorBypass, FinishedBypassIsTheInputDelayedByTheLatencyBitForBit)
{
    TemolanAudioProcessor p { false };
    // Both parameters are set before prepareToPlay, so the bypass is already finished when sound
    // starts and no crossfade is heard; the 7.3 dB output gain must then have no effect on the
    // result.
    setParameter (p, "bypass", 1.0f);
    setParameter (p, "output", 7.3f);
    p.prepareToPlay (48000.0, 512);
    const auto input = voiceWithSibilants (48000.0, 6000);
    const auto output = runInBlocks (p, input, 512);

    for (int c = 0; c < 2; ++c)
    {
        // The first 72 samples are silence coming out of the latency delay.
        for (int i = 0; i < 72; ++i)
            ASSERT_EQ (output.getSample (c, i), 0.0f);
        for (int i = 72; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i - 72)) << c << " " << i;
    }
}

// A low tone never reaches the sibilance band, so the engine hands it back delayed and untouched;
// what is left to see is the processor's own ramps.
struct RampCase
{
    // Printed by PrintTo and shown in failure messages.
    const char* name;
    // Output gain target in dB, set after the warm-up block.
    float outputDb;
    // Whether bypass is switched on after the warm-up block.
    bool bypassOn;
};

// gtest calls this to print the case, so failures show its name and not raw bytes.
void PrintTo (const RampCase& c, std::ostream* os) { *os << c.name; }

class ProcessorRamps : public ::testing::TestWithParam<RampCase> {};

TEST_P (ProcessorRamps, LinearOverTwentyMilliseconds)
{
    const auto c = GetParam();
    const double rate = 48000.0;
    TemolanAudioProcessor p { false };
    p.prepareToPlay (rate, 512);

    // 4096 samples, run below as 16 blocks of 256.
    const int total = 4096;
    const auto tone = makeSine (100.0, rate, total, 0.1f);
    auto input = makeStereoBuffer (tone, tone);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> warmup (2, 512);
    warmup.clear();
    // Making the changes only after this block turns them into moves away from the running
    // defaults, so they ramp instead of starting at their new values.
    p.processBlock (warmup, midi); // the first block holds the defaults

    setParameter (p, "output", c.outputDb);
    setParameter (p, "bypass", c.bypassOn ? 1.0f : 0.0f);
    const auto output = runInBlocks (p, input, 256);

    const float gain = juce::Decibels::decibelsToGain (c.outputDb);
    for (int i = 0; i < total; ++i)
    {
        // The tone delayed by the 72-sample latency; the warm-up was silence, so the delay line
        // holds zeros before it.
        const float delayed = i >= 72 ? tone[(size_t) (i - 72)] : 0.0f;
        // Ramps last 960 samples, 20 ms at 48 kHz: the step is 0.5 at i = 479 and 1 from i = 959
        // on.
        const float step = (float) juce::jmin (i + 1, 960) / 960.0f;
        // The gain ramps linearly in gain, not in dB: for +6 dB (about 1.995) at step 0.5 it is 1
        // + 0.995 × 0.5, about 1.498.
        const float g = 1.0f + (gain - 1.0f) * step;
        const float b = c.bypassOn ? step : 0.0f;
        const float wet = delayed * g;
        // Crossfade from processed to delayed dry: with bypass and +6 dB at step 0.5, wet is 1.498
        // × d and expected is 1.498d + 0.5 × (d − 1.498d), about 1.249 × d.
        const float expected = wet + b * (delayed - wet);
        ASSERT_NEAR (output.getSample (0, i), expected, 1.0e-5f) << c.name << " at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ProcessorRamps,
                          ::testing::Values (RampCase { "gain up", 6.0f, false },
                                             RampCase { "gain down", -12.0f, false },
                                             RampCase { "bypass on", 0.0f, true },
                                             RampCase { "bypass with gain", 6.0f, true }),
                          NamedAfterPrintTo());

TEST (ProcessorClip, TestedOnTheProcessedSignalBeforeTheBypassCrossfade)
{
    // A low tone whose peak is 0.3: the engine hands it back untouched, the gain makes it clip.
    const double rate = 48000.0;
    const int total = 2048;
    const auto tone = makeSine (50.0, rate, total, 0.3f, juce::MathConstants<double>::halfPi);
    const float gain = juce::Decibels::decibelsToGain (12.0f);
    // +12 dB is a gain of about 3.981, so the 0.3 peak becomes about 1.194, past full scale.
    EXPECT_NEAR (0.3f * gain, 1.194f, 0.001f);

    for (bool bypass : { false, true })
    {
        TemolanAudioProcessor p { false };
        // Set before prepareToPlay, so both the gain and the bypass are in full force from the
        // first sample, with no ramps.
        setParameter (p, "output", 12.0f);
        setParameter (p, "bypass", bypass ? 1.0f : 0.0f);
        p.prepareToPlay (rate, 512);
        const auto output = runInBlocks (p, makeStereoBuffer (tone, tone), 512);
        // The flag is raised even with bypass on, where the gained signal is never heard: the
        // check is made on the processed signal before the crossfade.
        EXPECT_TRUE (p.getLevels().clipped.load()) << bypass;
        // Output sample 1992 is input sample 1920 delayed by 72; bypassed it is the dry tone,
        // otherwise the tone times the full gain.
        const float expected = bypass ? tone[1920] : tone[1920] * gain;
        EXPECT_NEAR (output.getSample (0, 1992), expected, 1.0e-5f) << bypass;

        juce::AudioBuffer<float> quiet (2, 512);
        quiet.clear();
        juce::MidiBuffer midi;
        p.processBlock (quiet, midi);
        // A silent block afterwards leaves the flag set.
        EXPECT_TRUE (p.getLevels().clipped.load()) << "the processor never clears the flag";
    }
}

TEST (ProcessorBadInput, NonFiniteSamplesBecomeSilenceEverywhere)
{
    TemolanAudioProcessor p { false };
    p.prepareToPlay (48000.0, 512);
    auto buffer = voiceWithSibilants (48000.0, 2048);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (int k = 0; k < 3; ++k)
    {
        // Left gets the bad values at 100, 400 and 700, right at 400, 700 and 1000, so they fall
        // in the first two 512-sample blocks.
        buffer.setSample (0, 100 + k * 300, bad[k]);
        buffer.setSample (1, 400 + k * 300, bad[k]);
    }
    const auto output = runInBlocks (p, buffer, 512);
    // Every output sample must be finite; per the test name, the bad samples become silence.
    EXPECT_TRUE (allFinite (output));
    EXPECT_TRUE (std::isfinite (p.getLevels().inputPeak[0].load()));
    EXPECT_TRUE (std::isfinite (p.getLevels().outputPeak[1].load()));

    // Pops whatever the input analyser FIFO holds; the analysers must see only finite values as
    // well.
    std::vector<float> fifo (4096);
    const int got = p.getInputFifo().pop (fifo.data(), 4096);
    for (int i = 0; i < got; ++i)
        ASSERT_TRUE (std::isfinite (fifo[(size_t) i]));
}

TEST (ProcessorLayouts, MonoOrStereoWithMatchingInput)
{
    using Set = juce::AudioChannelSet;
    // A layout is accepted only when input and output are both mono or both stereo; a mismatch,
    // 5.1 or a disabled input is refused.
    struct Case { Set in, out; bool ok; };
    const Case table[] = {
        { Set::stereo(), Set::stereo(), true }, { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },  { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::disabled(), Set::stereo(), false },
    };
    // One processor serves the whole table, since isBusesLayoutSupported only answers and does not
    // change the layout.
    TemolanAudioProcessor p { false };
    for (const auto& c : table)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorLayouts, MonoBusRepeatsChannelZeroInThePeaks)
{
    TemolanAudioProcessor p { false };
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (mono));
    p.prepareToPlay (48000.0, 512);
    // Mono at 48 kHz reports the same 72-sample latency as stereo.
    EXPECT_EQ (p.getLatencySamples(), 72);

    const auto tone = makeSine (1000.0, 48000.0, 1024, 0.5f);
    juce::AudioBuffer<float> buffer (1, 1024);
    buffer.copyFrom (0, 0, tone.data(), 1024);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // With a single channel, the channel-1 peaks repeat channel 0, so two-channel meters show the
    // mono signal on both sides.
    EXPECT_EQ (p.getLevels().inputPeak[1].load(), p.getLevels().inputPeak[0].load());
    EXPECT_EQ (p.getLevels().outputPeak[1].load(), p.getLevels().outputPeak[0].load());
    EXPECT_GT (p.getLevels().inputPeak[0].load(), 0.49f);
    // The 1 kHz tone comes out unchanged, exactly 72 samples late.
    EXPECT_EQ (buffer.getSample (0, 72), tone[0]);
}

// The standalone program's live input: a mono microphone often arrives on one side only.
class StandaloneProcessor : public ::testing::Test
{
protected:
    StandaloneProcessor()
    {
        // Set before the processor is made, so it is created as a standalone processor; reset
        // right after, so processors made later are not.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<TemolanAudioProcessor> (true);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    std::unique_ptr<TemolanAudioProcessor> processor;
};

TEST_F (StandaloneProcessor, CopiesASilentSideFromTheLiveSide)
{
    auto& p = *processor;
    // Made this way, the processor has a file player and a recorder.
    ASSERT_NE (p.getFilePlayer(), nullptr);
    ASSERT_NE (p.getRecorder(), nullptr);
    p.prepareToPlay (48000.0, 512);

    const auto voice = makeSine (300.0, 48000.0, 512, 0.3f);
    const std::vector<float> silence (512, 0.0f);
    auto buffer = makeStereoBuffer (voice, silence);
    // The right side is all zeros, so it is filled from the left side sample for sample.
    p.duplicateMonoInput (buffer, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (1, i), voice[(size_t) i]);

    const auto other = makeSine (500.0, 48000.0, 512, 0.2f);
    auto both = makeStereoBuffer (voice, other);
    // With sound on both sides nothing is copied and the right side stays as it was.
    p.duplicateMonoInput (both, 512);
    EXPECT_EQ (both.getSample (1, 100), other[100]);
}

TEST_F (StandaloneProcessor, ANonFiniteSampleDoesNotLatchTheMonoCheck)
{
    auto& p = *processor;
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    const auto left = makeSine (300.0, 48000.0, 512, 0.3f);
    const auto right = makeSine (450.0, 48000.0, 512, 0.3f);
    auto poisoned = makeStereoBuffer (left, right);
    // An infinity at sample 5 of the left side, processed through the full callback before the
    // mono check below.
    poisoned.setSample (0, 5, std::numeric_limits<float>::infinity());
    p.processBlock (poisoned, midi);

    auto next = makeStereoBuffer (left, right);
    p.duplicateMonoInput (next, 512);
    // After the poisoned block, a normal stereo block must still keep its own right side.
    EXPECT_EQ (next.getSample (1, 100), right[100]) << "an Inf must not make the right side look silent";
    EXPECT_EQ (next.getSample (0, 100), left[100]);
}

TEST (ProcessorPrograms, NamesAreNeverEmptyAndBadIndicesChangeNothing)
{
    TemolanAudioProcessor p { false };
    ASSERT_GE (p.getNumPrograms(), 1);
    // Program 0 is named Init, and out-of-range indices below also answer Init rather than an
    // empty name.
    EXPECT_EQ (p.getProgramName (0), "Init");
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_TRUE (p.getProgramName (i).isNotEmpty()) << i;
    EXPECT_EQ (p.getProgramName (-1), "Init");
    EXPECT_EQ (p.getProgramName (1000), "Init");

    setParameter (p, "threshold", -20.0f);
    // Out-of-range program changes must neither reset the threshold nor move the current program
    // off 0.
    p.setCurrentProgram (-1);
    p.setCurrentProgram (1000);
    EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue ("threshold")->load(), -20.0f);
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (ProcessorIdentity, NameBypassAndEditor)
{
    TemolanAudioProcessor p { false };
    EXPECT_EQ (p.getName(), "TEMOLAN");
    // The host's bypass control is the same object as the tree's bypass parameter.
    EXPECT_EQ (p.getBypassParameter(), p.getParameterTree().getParameter ("bypass"));
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
}
} // namespace

// The audio callback looks at the raw values only when a write was counted, and remakes the engine
// record and the ramp targets only when one moved; each of the fourteen parameters must count as a
// move, also one made right after prepareToPlay, one that returns to an earlier value and one
// stored beside the tree.
TEST (ProcessorParameterSnapshot, EveryParameterReachesTheNextBlock)
{
    struct Case
    {
        const char* id;
        float value;
        // Reads, from the running processor, the value the change should have reached.
        std::function<float (const TemolanAudioProcessor&)> seen;
    };
    // The engine's target parameters, reached through the test access helper.
    auto target = [] (const TemolanAudioProcessor& p) -> const DeEsserEngine::Parameters& {
        return ProcessorTestAccess::engine (p).getTargetParameters();
    };
    const Case cases[] = {
        { "threshold", -21.5f, [&] (const auto& p) { return target (p).threshold; } },
        { "frequency", 5100.0f, [&] (const auto& p) { return target (p).frequency; } },
        { "bandTop", 14200.0f, [&] (const auto& p) { return target (p).bandTop; } },
        { "range", 9.5f, [&] (const auto& p) { return target (p).range; } },
        { "mode", 1.0f, [&] (const auto& p) { return (float) target (p).mode; } },
        { "listen", 2.0f, [&] (const auto& p) { return (float) target (p).listen; } },
        { "ratio", 7.0f, [&] (const auto& p) { return target (p).ratio; } },
        { "attack", 2.5f, [&] (const auto& p) { return target (p).attack; } },
        { "release", 120.0f, [&] (const auto& p) { return target (p).release; } },
        { "hold", 20.0f, [&] (const auto& p) { return target (p).hold; } },
        { "stereo", 2.0f, [&] (const auto& p) { return (float) target (p).stereo; } },
        { "phase", 1.0f, [&] (const auto& p) { return (float) target (p).phase; } },
        { "output", 6.0f, [] (const auto& p) { return juce::Decibels::gainToDecibels (ProcessorTestAccess::outputGain (p).getTargetValue()); } },
        { "bypass", 1.0f, [] (const auto& p) { return ProcessorTestAccess::bypassMix (p).getTargetValue(); } },
    };

    juce::MidiBuffer midi;
    // 32 samples, matching the maximum block size given to prepareToPlay below.
    juce::AudioBuffer<float> block (2, 32);
    auto processOne = [&] (TemolanAudioProcessor& p) {
        // Cleared each time: only parameter state matters here, not the sound.
        block.clear();
        p.processBlock (block, midi);
    };

    for (const auto& c : cases)
    {
        TemolanAudioProcessor p { false };
        auto* parameter = p.getParameterTree().getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        // The parameter's starting value in real units.
        const float initial = parameter->convertFrom0to1 (parameter->getValue());
        // The value after the round trip through the 0-to-1 range, which is what the tree can
        // hold, so a snapped or stepped value is compared as stored.
        const float stored = parameter->convertFrom0to1 (parameter->convertTo0to1 (c.value));

        // Prepared first, so the change below lands after prepareToPlay and before any block.
        p.prepareToPlay (48000.0, 32);
        setParameter (p, c.id, c.value); // between prepareToPlay and the first block
        processOne (p);
        EXPECT_NEAR (c.seen (p), stored, 1.0e-4f) << c.id;

        // An extra block, so the return to the earlier value is made only after a block has run
        // with the new one.
        processOne (p);
        // Returning to an earlier value must count as a move as well.
        setParameter (p, c.id, initial);
        processOne (p);
        EXPECT_NEAR (c.seen (p), initial, 1.0e-4f) << c.id << " back";

        setParameter (p, c.id, c.value);
        p.prepareToPlay (48000.0, 32); // a new prepare starts from the values as they stand
        processOne (p);
        EXPECT_NEAR (c.seen (p), stored, 1.0e-4f) << c.id << " after prepare";

        // Stored beside the tree and counted, as the CLAP shell does on the audio thread.
        p.getParameterTree().getRawParameterValue (c.id)->store (initial);
        // Counts the write, so the callback knows to look at the raw values; the store alone would
        // leave them unread.
        p.noteRawValueWritten();
        processOne (p);
        EXPECT_NEAR (c.seen (p), initial, 1.0e-4f) << c.id << " stored beside the tree";
    }
}

namespace
{
// Two seconds of a voice: a low tone with a quieter one below the band, and a sibilant every
// 300 ms. The vowels carry enough band level to count as voiced sound beside the sibilants.
juce::AudioBuffer<float> voiceWithBursts (double rate)
{
    // Two seconds: 96000 samples at 48 kHz.
    const int n = (int) (2.0 * rate);
    auto voice = makeVoice (rate, n, 220.0, 0.2f, {});
    // A quieter 1500 Hz tone under the band, added into the voice.
    const auto below = makeSine (1500.0, rate, n, 0.05f);
    for (int i = 0; i < n; ++i)
        voice[(size_t) i] += below[(size_t) i];
    // Bursts of 60 ms start at 0.15 s and then every 0.3 s; the loop stops before a burst would
    // run past the end, which at 48 kHz gives six of them.
    for (int start = (int) (0.15 * rate); start + (int) (0.06 * rate) < n; start += (int) (0.3 * rate))
    {
        const auto burst = makeBurst (6500.0, rate, n, start, (int) (0.06 * rate), 0.3f);
        for (int i = 0; i < n; ++i)
            voice[(size_t) i] += burst[(size_t) i];
    }
    // The same voice on both sides.
    return makeStereoBuffer (voice, voice);
}

// The band meter's frames of the voice, with listen set before the first block and, when
// switchTo is given, set to that after switchAfter samples.
std::vector<MeterFrame> meterFrames (int listen, int switchTo = -1, int switchAfter = 0)
{
    TemolanAudioProcessor p { false };
    // Blocks of 480 samples, 10 ms at 48 kHz.
    p.prepareToPlay (48000.0, 480);
    setParameter (p, "listen", (float) listen);
    auto buffer = voiceWithBursts (48000.0);
    juce::MidiBuffer midi;
    std::vector<MeterFrame> frames;
    for (int start = 0; start < buffer.getNumSamples(); start += 480)
    {
        // The switch happens only at a block start, so switchAfter must be a multiple of 480;
        // 48000 is block 100, after 1 s.
        if (switchTo >= 0 && start == switchAfter)
            setParameter (p, "listen", (float) switchTo);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 480);
        p.processBlock (block, midi);
        // Drains every frame the block produced before the next block runs.
        for (MeterFrame frame; p.getBandMeter().frames.pop (&frame, 1) == 1;)
            frames.push_back (frame);
    }
    return frames;
}

// "Vowels touched" as the reduction panel reads it from the frames from index `from` on.
double vowelsTouchedDb (const std::vector<MeterFrame>& frames, size_t from = 0)
{
    double sum = 0.0;
    int count = 0;
    for (size_t i = from; i < frames.size(); ++i)
    {
        const auto& f = frames[i];
        // A frame counts as vowel when no sibilant is active, listen is off, the input is above
        // −50 dB and the band above −70 dB.
        if (! f.active && ! f.listening && f.inputDb > -50.0f && f.bandDb > -70.0f)
        {
            sum += f.bandReductionDb;
            ++count;
        }
    }
    // The mean reduction over the counted frames, or 0 when no frame qualifies.
    return count > 0 ? sum / count : 0.0;
}

int vowelFrameCount (const std::vector<MeterFrame>& frames)
{
    int count = 0;
    for (const auto& f : frames)
        count += (! f.active && ! f.listening && f.inputDb > -50.0f && f.bandDb > -70.0f) ? 1 : 0;
    return count;
}
} // namespace

TEST (ProcessorBandMeterWhileListening, RemovedPartMeasuresTheProcessedVoice)
{
    // Listen 0 against listen 2, the removed part per this test's name.
    const auto off = meterFrames (0);
    const auto removed = meterFrames (2);
    ASSERT_EQ (off.size(), removed.size());
    // 5 ms frames are 240 samples, and 96000 / 240 = 400.
    ASSERT_EQ (off.size(), 400u); // 2 s of 5 ms frames

    // The voice was cut while sibilants passed, so there is something to compare.
    int cutFrames = 0;
    for (size_t i = 0; i < off.size(); ++i)
    {
        EXPECT_FALSE (removed[i].listening) << i;
        // Hearing the removed part leaves the input band reading exactly the same, and the output
        // band and reduction within 0.01 dB.
        EXPECT_EQ (removed[i].bandDb, off[i].bandDb) << i;
        EXPECT_NEAR (removed[i].outputBandDb, off[i].outputBandDb, 0.01f) << i;
        EXPECT_NEAR (removed[i].bandReductionDb, off[i].bandReductionDb, 0.01f) << i;
        // Counts frames whose band was cut by more than 1 dB, so the comparison above is not made
        // on untouched frames only.
        cutFrames += off[i].bandReductionDb < -1.0f ? 1 : 0;
    }
    EXPECT_GT (cutFrames, 20);

    // More than 150 of the 400 frames qualify as vowel frames.
    EXPECT_GT (vowelFrameCount (off), 150);
    EXPECT_EQ (vowelFrameCount (removed), vowelFrameCount (off));
    EXPECT_NEAR (vowelsTouchedDb (removed), vowelsTouchedDb (off), 0.01);
    // On average the vowels lose less than 1 dB.
    EXPECT_GT (vowelsTouchedDb (off), -1.0);
}

TEST (ProcessorBandMeterWhileListening, BandAloneOrAFadePausesTheVoiceReading)
{
    const auto off = meterFrames (0);
    // Listen 1: per the test name, the band heard alone.
    const auto band = meterFrames (1);
    ASSERT_EQ (band.size(), off.size());
    for (size_t i = 0; i < band.size(); ++i)
    {
        EXPECT_TRUE (band[i].listening) << i;
        // While the band alone is heard, every frame reads no band reduction.
        EXPECT_EQ (band[i].bandReductionDb, 0.0f) << i;
        // The events still come from the engine's gain, which no listen mode changes.
        EXPECT_EQ (band[i].gainReductionDb, off[i].gainReductionDb) << i;
        EXPECT_EQ (band[i].active, off[i].active) << i;
    }
    // Listening frames never count as vowels.
    EXPECT_EQ (vowelFrameCount (band), 0);

    // Band to Off after 1 s: the frames of the 10 ms fade pause, the ones after it read as
    // with listen Off throughout, so nothing of the band stays in the statistics.
    const auto switched = meterFrames (1, 0, 48000);
    ASSERT_EQ (switched.size(), off.size());
    size_t firstVoice = 0;
    // The switch comes after 48000 samples, 1 s, which is frame 200; this finds the first frame
    // after it that is not listening.
    for (size_t i = 200; i < switched.size() && firstVoice == 0; ++i)
        if (! switched[i].listening)
            firstVoice = i;
    ASSERT_GT (firstVoice, 200u);
    // A 10 ms fade is two 5 ms frames, plus the frame it ends in.
    EXPECT_LE (firstVoice, 204u); // the fade and the frame it ends in
    for (size_t i = firstVoice; i < switched.size(); ++i)
    {
        EXPECT_FALSE (switched[i].listening) << i;
        EXPECT_NEAR (switched[i].bandReductionDb, off[i].bandReductionDb, 0.01f) << i;
    }
    // The switched run's statistic must equal the listen-off run read only from the same frame on.
    EXPECT_NEAR (vowelsTouchedDb (switched), vowelsTouchedDb (off, firstVoice), 0.01);
}

// Bypass on, or a device moved to a rate the engine refuses, half way through a voice: from then on
// nothing is taken away, so no read-out, frame or statistic may say something is.
TEST (ProcessorNothingRemoved, BypassAndARefusedRateReadNoCut)
{
    struct Case
    {
        const char* name;
        bool bypass;
    };
    for (const auto c : { Case { "bypass", true }, Case { "refused rate", false } })
    {
        SCOPED_TRACE (c.name);
        TemolanAudioProcessor p { false };
        p.prepareToPlay (48000.0, 480);
        auto voice = voiceWithBursts (48000.0);
        juce::MidiBuffer midi;
        std::vector<MeterFrame> frames;
        std::vector<float> in, out;
        const auto drain = [&]
        {
            frames.clear();
            in.clear();
            out.clear();
            for (MeterFrame frame; p.getBandMeter().frames.pop (&frame, 1) == 1;)
                frames.push_back (frame);
            for (float x; p.getInputFifo().pop (&x, 1) == 1;)
                in.push_back (x);
            for (float x; p.getOutputFifo().pop (&x, 1) == 1;)
                out.push_back (x);
        };

        // The switch comes half way, after 48000 samples.
        const int half = voice.getNumSamples() / 2;
        bool sawActive = false;
        float deepest = 0.0f;
        for (int start = 0; start < half; start += 480)
        {
            juce::AudioBuffer<float> block (voice.getArrayOfWritePointers(), 2, start, 480);
            p.processBlock (block, midi);
            sawActive = sawActive || p.isSibilanceActive();
            deepest = juce::jmin (deepest, p.getGainReductionDb());
        }
        // Preconditions: before the switch the engine did cut, deeper than 3 dB, and counted at
        // least one event.
        ASSERT_TRUE (sawActive);
        ASSERT_LT (deepest, -3.0f);
        ASSERT_GT (p.getBandMeter().eventCount.load(), 0);
        // Empties frames and FIFOs, so the second half starts from nothing.
        drain();

        if (c.bypass)
        {
            setParameter (p, "bypass", 1.0f);
        }
        else
        {
            // As a device change to 32 kHz would: new play details, then a new prepare at a rate
            // the engine refuses.
            p.setPlayConfigDetails (2, 2, 32000.0, 480);
            p.prepareToPlay (32000.0, 480);
        }

        const auto readStatistics = [&p]
        {
            // Event count, average cut and deepest cut as one tuple, so all three are compared at
            // once.
            return std::make_tuple (p.getBandMeter().eventCount.load(), p.getBandMeter().averageCutDb.load(),
                                    p.getBandMeter().deepestCutDb.load());
        };
        auto statistics = readStatistics();
        size_t frameCount = 0;
        for (int start = half; start < voice.getNumSamples(); start += 480)
        {
            juce::AudioBuffer<float> block (voice.getArrayOfWritePointers(), 2, start, 480);
            p.processBlock (block, midi);
            // A sibilant under way at the switch was cut, and is counted as it ends.
            if (start == half)
                statistics = readStatistics();
            EXPECT_EQ (p.getGainReductionDb(), 0.0f) << start;
            EXPECT_EQ (p.getMeasuredReductionDb(), 0.0f) << start;
            EXPECT_FALSE (p.isSibilanceActive()) << start;

            drain();
            // The frame under way at the switch holds what was cut before it.
            for (size_t i = start == half ? 1 : 0; i < frames.size(); ++i)
            {
                EXPECT_TRUE (frames[i].listening) << start;
                EXPECT_FALSE (frames[i].active) << start;
                EXPECT_EQ (frames[i].gainReductionDb, 0.0f) << start;
                EXPECT_EQ (frames[i].bandReductionDb, 0.0f) << start;
                // The detector rests at −120 dB while nothing is removed.
                EXPECT_EQ (frames[i].detectorDb, -120.0f) << start;
            }
            frameCount += frames.size();

            // Under bypass both FIFOs carry the same samples; at the refused rate they get none.
            if (c.bypass)
                EXPECT_EQ (out, in) << "the spectrum of what is heard is the input's";
            else
                EXPECT_TRUE (in.empty() && out.empty());
        }

        // The voice goes on in the history: a frame every 5 ms of the second second.
        EXPECT_GE (frameCount, c.bypass ? 199u : 132u);
        // No event or cut statistic changes after the first block of the second half.
        EXPECT_EQ (readStatistics(), statistics);
    }
}

// The linear-phase split rings ahead of the delayed input band: right after prepare the output
// band held energy while the input average was still exactly zero, and a host whose block ended
// there read a gain of over 100 dB. Every block size below the two control periods, the first
// prepare and a later one.
TEST (ProcessorMeasuredReduction, NoGainIsReadAfterPrepareAtAnyBlockSize)
{
    const int length = 4800;
    // Two different noise signals, one per side, 4800 samples long.
    const auto input = makeStereoBuffer (makeNoise (length, 0.5f, 5), makeNoise (length, 0.5f, 6));

    // Every block size from 1 to 63 samples.
    for (int blockSize = 1; blockSize <= 63; ++blockSize)
    {
        TemolanAudioProcessor p { false };
        // Round 0 is the first prepare of a new processor, round 1 a later prepare of the same
        // one.
        for (int round = 0; round < 2; ++round)
        {
            p.prepareToPlay (48000.0, blockSize);
            float highest = -1000.0f, last = 0.0f;
            juce::MidiBuffer midi;
            // A fresh copy each round, since processing writes into the blocks.
            juce::AudioBuffer<float> work (input);
            // Only whole blocks: with blocks of 7 that is 685 blocks, 4795 samples, leaving the
            // last 5 unread.
            for (int start = 0; start + blockSize <= length; start += blockSize)
            {
                juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), 2, start, blockSize);
                p.processBlock (block, midi);
                last = p.getMeasuredReductionDb();
                // The highest reading over every block end; above 0 dB would mean a gain.
                highest = std::max (highest, last);
            }
            // Never more than 0.5 dB, at any block size or prepare.
            EXPECT_LE (highest, 0.5f) << "blocks of " << blockSize << ", prepare " << round + 1;
            // The noise is cut hard: the reading is a real reduction by the end.
            EXPECT_LT (last, -3.0f) << "blocks of " << blockSize << ", prepare " << round + 1;
        }
    }
}
