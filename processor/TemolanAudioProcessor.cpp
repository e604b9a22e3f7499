#include "processor/TemolanAudioProcessor.h"

#include "processor/ParameterLayout.h"

#include <cmath>

namespace
{
constexpr const char* parameterIds[TemolanAudioProcessor::numParameters] = {
    "threshold", "frequency", "bandTop", "range", "mode", "listen", "ratio",
    "attack", "release", "hold", "stereo", "phase", "output", "bypass"
};

int choiceIndex (float raw, int maximum) noexcept
{
    const auto rounded = std::isfinite (raw) ? std::nearbyint (raw) : 0.0f;
    return juce::jlimit (0, maximum, (int) juce::jlimit (-1.0f, 1000.0f, rounded));
}

float magnitude (const float* samples, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = juce::jmax (peak, std::abs (samples[i]));
    return peak;
}

void replaceNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}
} // namespace

TemolanAudioProcessor::TemolanAudioProcessor (bool enableStandaloneFeatures)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "TEMOLAN", temolan::createParameterLayout())
{
    presetManager = std::make_unique<PresetManager> (parameters, &undoManager);

    if (enableStandaloneFeatures && wrapperType == wrapperType_Standalone)
    {
        createStandaloneSources();
        resetOnFirstState = true;
    }

    for (int i = 0; i < numParameters; ++i)
    {
        rawParameterValues[(size_t) i] = parameters.getRawParameterValue (parameterIds[i]);
        jassert (rawParameterValues[(size_t) i] != nullptr);
    }

    startTimer (100);
}

TemolanAudioProcessor::~TemolanAudioProcessor()
{
    stopTimer();
}

const juce::String TemolanAudioProcessor::getName() const
{
    return "TEMOLAN";
}

void TemolanAudioProcessor::createStandaloneSources()
{
    if (filePlayer != nullptr)
        return;

    filePlayer = std::make_unique<FilePlayer>();
    recorder = std::make_unique<Recorder>();

    if (getSampleRate() > 0.0)
        filePlayer->prepareToPlay (juce::jmax (512, getBlockSize()), getSampleRate());
}

void TemolanAudioProcessor::timerCallback()
{
    startupWindowOver = true;
    stopTimer();
}

DeEsserEngine::Parameters TemolanAudioProcessor::makeEngineParameters() const noexcept
{
    auto raw = [this] (int index) { return rawParameterValues[(size_t) index]->load(); };

    DeEsserEngine::Parameters p;
    p.mode = choiceIndex (raw (pMode), 1);
    p.phase = choiceIndex (raw (pPhase), 2);
    p.absoluteDetection = 0;
    p.threshold = raw (pThreshold);
    p.absoluteThreshold = -40.0f;
    p.ratio = raw (pRatio);
    p.range = raw (pRange);
    p.frequency = raw (pFrequency);
    p.bandTop = raw (pBandTop);
    p.attack = raw (pAttack);
    p.hold = raw (pHold);
    p.release = raw (pRelease);
    p.stereo = choiceIndex (raw (pStereo), 2);
    p.stereoLink = 1.0f;
    p.listen = choiceIndex (raw (pListen), 2);
    return p;
}

float TemolanAudioProcessor::outputGainTarget() const noexcept
{
    return juce::Decibels::decibelsToGain (rawParameterValues[pOutput]->load());
}

float TemolanAudioProcessor::bypassTarget() const noexcept
{
    return rawParameterValues[pBypass]->load() >= 0.5f ? 1.0f : 0.0f;
}

void TemolanAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    if (filePlayer != nullptr)
        filePlayer->prepareToPlay (samplesPerBlock, sampleRate);

    int channels = 1;
    if (auto* bus = getBus (false, 0))
        channels = juce::jlimit (1, 2, bus->getNumberOfChannels());

    const int maxBlock = juce::jmax (1024, samplesPerBlock);
    const bool ok = engine.prepare (sampleRate, maxBlock, channels, 1.5);
    engineEnabled.exchange (ok);

    if (ok)
        engine.setParameters (makeEngineParameters());

    const int latency = ok ? engine.getLatencySamples() : 0;
    latencySamples.exchange (latency);
    setLatencySamples (latency);

    dryDelayBuffer.setSize (2, latency + 1);
    dryDelayBuffer.clear();
    dryDelayWritePos = 0;

    alignedDryBuffer.setSize (2, maxBlock);
    analysisBuffer.setSize (2, maxBlock);

    bandMeter.prepare (sampleRate);

    // A stale peak from another device or rate must not decide which channel is the microphone.
    monoCheckPeak[0] = monoCheckPeak[1] = 0.0f;

    const int rampSamples = (sampleRate > 0.0 && std::isfinite (sampleRate))
                                ? (int) std::floor (0.02 * juce::jmin (sampleRate, 1.0e7))
                                : 0;
    outputGain.reset (rampSamples);
    outputGain.setCurrentAndTargetValue (outputGainTarget());
    bypassMix.reset (rampSamples);
    bypassMix.setCurrentAndTargetValue (bypassTarget());
}

void TemolanAudioProcessor::releaseResources()
{
    if (filePlayer != nullptr)
        filePlayer->releaseResources();
}

void TemolanAudioProcessor::duplicateMonoInput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (getTotalNumInputChannels() < 2 || buffer.getNumChannels() < 2)
        return;

    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    const auto d = (float) std::exp (-numSamples / (0.5 * rate));

    for (int c = 0; c < 2; ++c)
        monoCheckPeak[c] = juce::jmax (d * monoCheckPeak[c], magnitude (buffer.getReadPointer (c), numSamples));

    if (monoCheckPeak[1] < 0.01f * monoCheckPeak[0])
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
    else if (monoCheckPeak[0] < 0.01f * monoCheckPeak[1])
        buffer.copyFrom (0, 0, buffer, 1, 0, numSamples);
}

void TemolanAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    auto main = getBusBuffer (buffer, false, 0);
    const int N = buffer.getNumSamples();
    const int n = juce::jmin (2, main.getNumChannels());

    for (int c = main.getNumChannels() - 1; c >= 2; --c)
        main.clear (c, 0, N);

    if (filePlayer != nullptr)
    {
        if (inputSource.load() == 1)
        {
            filePlayer->renderNextBlock (buffer, juce::jmin (buffer.getNumChannels(), 2), N);
        }
        else
        {
            // The mono check keeps decaying peaks: one NaN would poison them for good.
            for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
                replaceNonFinite (buffer.getWritePointer (c), N);
            duplicateMonoInput (buffer, N);
        }
    }

    if (n == 0 || N == 0)
        return;

    for (int c = 0; c < n; ++c)
        replaceNonFinite (main.getWritePointer (c), N);

    const float inPeak0 = magnitude (main.getReadPointer (0), N);
    const float inPeak1 = magnitude (main.getReadPointer (juce::jmin (1, n - 1)), N);
    levels.inputPeak[0].exchange (inPeak0);
    levels.inputPeak[1].exchange (inPeak1);

    // Without a prepareToPlay there is no piece length to work in: pass the block unchanged.
    if (! engineEnabled.load() || ! engine.isPrepared() || alignedDryBuffer.getNumSamples() == 0)
    {
        levels.outputPeak[0].exchange (inPeak0);
        levels.outputPeak[1].exchange (inPeak1);

        // The user hears the unchanged sound, so that is what a recording must hold.
        if (recorder != nullptr)
        {
            const float* channels[2] = { main.getReadPointer (0), main.getReadPointer (n > 1 ? 1 : 0) };
            recorder->write (channels, N);
        }
        return;
    }

    engine.setParameters (makeEngineParameters());
    outputGain.setTargetValue (outputGainTarget());
    bypassMix.setTargetValue (bypassTarget());

    bool clipped = false;
    processPieces (main, n, N, clipped);

    if (clipped)
        levels.clipped.store (true);

    measuredReductionDb.store (engine.getMeasuredReductionDb());
    gainReductionDb.store (engine.getGainReductionDb());
    sibilanceActive.store (engine.isSibilanceActive());

    levels.outputPeak[0].exchange (magnitude (main.getReadPointer (0), N));
    levels.outputPeak[1].exchange (magnitude (main.getReadPointer (juce::jmin (1, n - 1)), N));

    if (recorder != nullptr)
    {
        const float* channels[2] = { main.getReadPointer (0), main.getReadPointer (n > 1 ? 1 : 0) };
        recorder->write (channels, N);
    }
}

void TemolanAudioProcessor::processPieces (juce::AudioBuffer<float>& main, int n, int N, bool& clipped) noexcept
{
    const int L = latencySamples.load();
    const int R = dryDelayBuffer.getNumSamples();
    const int C = alignedDryBuffer.getNumSamples();
    const float channelScale = 1.0f / (float) n;

    for (int offset = 0; offset < N; offset += C)
    {
        const int len = juce::jmin (N - offset, C);

        int position = dryDelayWritePos;
        for (int c = 0; c < n; ++c)
        {
            position = dryDelayWritePos;
            const float* in = main.getReadPointer (c, offset);
            float* ring = dryDelayBuffer.getWritePointer (c);
            float* aligned = alignedDryBuffer.getWritePointer (c);
            for (int i = 0; i < len; ++i)
            {
                const float x = in[i];
                ring[position] = x;
                if (++position == R)
                    position = 0;
                aligned[i] = L > 0 ? ring[position] : x;
            }
        }
        dryDelayWritePos = position;

        float* pieceChannels[2] = { main.getWritePointer (0, offset), n > 1 ? main.getWritePointer (1, offset) : nullptr };
        engine.process (pieceChannels, n, len);

        float* dryMean = analysisBuffer.getWritePointer (0);
        float* outMean = analysisBuffer.getWritePointer (1);
        for (int i = 0; i < len; ++i)
        {
            float drySum = 0.0f, outSum = 0.0f;
            for (int c = 0; c < n; ++c)
            {
                drySum += alignedDryBuffer.getSample (c, i);
                outSum += pieceChannels[c][i];
            }
            dryMean[i] = drySum * channelScale;
            outMean[i] = outSum * channelScale;
        }

        inputFifo.push (dryMean, len);
        outputFifo.push (outMean, len);

        bandMeter.process (dryMean, outMean, len, rawParameterValues[pFrequency]->load(),
                           engine.getGainReductionDb(), engine.getDetectorLevelDb(), engine.isSibilanceActive());

        for (int i = 0; i < len; ++i)
        {
            const float g = outputGain.getNextValue();
            const float b = bypassMix.getNextValue();
            for (int c = 0; c < n; ++c)
            {
                const float w = pieceChannels[c][i] * g;
                clipped = clipped || std::abs (w) > 1.0f;
                const float a = alignedDryBuffer.getSample (c, i);
                // A finished bypass must hand back the aligned input bit for bit, which
                // w + 1 * (a - w) does not guarantee in floating point.
                pieceChannels[c][i] = b >= 1.0f ? a : (b <= 0.0f ? w : w + b * (a - w));
            }
        }
    }
}

double TemolanAudioProcessor::getTailLengthSeconds() const
{
    return engine.isPrepared() ? engine.getLatencySamples() / engine.getSampleRate() : 0.0;
}

void TemolanAudioProcessor::reset()
{
    engine.reset();
    dryDelayBuffer.clear();
    dryDelayWritePos = 0;
    bandMeter.reset();
}

juce::AudioProcessorParameter* TemolanAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter ("bypass");
}

juce::AudioProcessorEditor* TemolanAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

int TemolanAudioProcessor::getNumPrograms()
{
    return juce::jmax (1, presetManager->getNumPresets());
}

int TemolanAudioProcessor::getCurrentProgram()
{
    return juce::jmax (0, presetManager->getCurrentIndex());
}

void TemolanAudioProcessor::setCurrentProgram (int index)
{
    if (index >= 0 && index < presetManager->getNumPresets())
        presetManager->loadPreset (index);
}

const juce::String TemolanAudioProcessor::getProgramName (int index)
{
    if (index < 0 || index >= presetManager->getNumPresets())
        return "Init";
    const auto name = presetManager->getPresetName (index);
    // Hosts and validators reject programs without a name.
    return name.isNotEmpty() ? name : juce::String ("Init");
}

bool TemolanAudioProcessor::isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

bool TemolanAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return isMonoOrStereo (out) && layouts.getMainInputChannelSet() == out;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TemolanAudioProcessor (true);
}
