#include "processor/TemolanAudioProcessor.h"

#include "engine/DspMath.h"
#include "engine/LevelDb.h"
#include "engine/ScopedFlushDenormals.h"
#include "processor/BlockStages.h"
#include "processor/ParameterLayout.h"

#include <cmath>

namespace temolan
{
namespace
{
int choiceIndex (float raw, int maximum) noexcept
{
    return juce::jlimit (0, maximum, (int) juce::jlimit (-1.0, 1000.0, temolan::roundHalfEven (raw)));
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
        rawParameterValues[(size_t) i] = parameters.getRawParameterValue (temolan::parameterTable[i].id);
        jassert (rawParameterValues[(size_t) i] != nullptr);
        parameters.addParameterListener (temolan::parameterTable[i].id, this);
    }
    bypassParameter = parameters.getParameter (temolan::parameterTable[temolan::pBypass].id);
    jassert (bypassParameter != nullptr);

    // Until an editor opens, the tree is copied when something changed (see TreeCopy).
    parameterTreeTimer().stopTimer();

    startTimer (100);
}

TemolanAudioProcessor::~TemolanAudioProcessor()
{
    stopTimer();
    treeCopy.stopTimer();
    cancelPendingUpdate();
    if (openEditor != nullptr)
        openEditor->removeComponentListener (this);
    for (int i = 0; i < numParameters; ++i)
        parameters.removeParameterListener (temolan::parameterTable[i].id, this);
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

juce::Timer& TemolanAudioProcessor::parameterTreeTimer() noexcept
{
    // The tree's timer is a private base of JUCE's class, with no call to stop it; a C-style
    // cast is the one conversion the language allows to an inaccessible base.
    return *(juce::Timer*) &parameters;
}

void TemolanAudioProcessor::copyParameterTree()
{
    treeCopyPending = false;
    parameters.copyState();
}

void TemolanAudioProcessor::TreeCopy::timerCallback()
{
    stopTimer();
    owner.copyParameterTree();
}

void TemolanAudioProcessor::parameterChanged (const juce::String&, float)
{
    noteRawValueWritten();

    // The audio thread only raises a flag here: starting a timer takes a lock.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        treeCopyPending.store (true);
    else if (! parameterTreeTimer().isTimerRunning() && ! treeCopy.isTimerRunning())
        treeCopy.startTimer (treeCopyDelayMs);
}

void TemolanAudioProcessor::setEditorOnScreen (bool onScreen)
{
    if (openEditor == nullptr || onScreen == parameterTreeTimer().isTimerRunning())
        return;

    // Either way the history holds every change so far: the editor shows it, or it is complete
    // before the tree's timer stops.
    copyParameterTree();
    if (onScreen)
    {
        treeCopy.stopTimer();
        parameterTreeTimer().startTimerHz (10);
    }
    else
    {
        parameterTreeTimer().stopTimer();
    }
}

void TemolanAudioProcessor::componentBeingDeleted (juce::Component& component)
{
    if (&component != openEditor)
        return;

    openEditor = nullptr;
    // What changed while it was open is in the history before the tree's timer stops.
    copyParameterTree();
    parameterTreeTimer().stopTimer();
}

TemolanAudioProcessor::RawValues TemolanAudioProcessor::loadRawValues() const noexcept
{
    RawValues raw;
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = rawParameterValues[i]->load (std::memory_order_relaxed);
    return raw;
}

DeEsserEngine::Parameters TemolanAudioProcessor::makeEngineParameters() const noexcept
{
    return makeEngineParameters (loadRawValues());
}

DeEsserEngine::Parameters TemolanAudioProcessor::makeEngineParameters (const RawValues& raw) noexcept
{
    DeEsserEngine::Parameters p;
    p.mode = choiceIndex (raw[pMode], parameterTable[pMode].highestChoice());
    p.phase = choiceIndex (raw[pPhase], parameterTable[pPhase].highestChoice());
    p.absoluteDetection = 0;
    p.threshold = raw[pThreshold];
    p.absoluteThreshold = DeEsserEngine::absoluteThresholdDb;
    p.ratio = raw[pRatio];
    p.range = raw[pRange];
    p.frequency = raw[pFrequency];
    p.bandTop = raw[pBandTop];
    p.attack = raw[pAttack];
    p.hold = raw[pHold];
    p.release = raw[pRelease];
    p.stereo = choiceIndex (raw[pStereo], parameterTable[pStereo].highestChoice());
    p.stereoLink = 1.0f;
    p.listen = choiceIndex (raw[pListen], parameterTable[pListen].highestChoice());
    return p;
}

float TemolanAudioProcessor::outputGainTarget (float outputDb) noexcept
{
    return juce::Decibels::decibelsToGain (outputDb);
}

float TemolanAudioProcessor::bypassTarget (float bypass) noexcept
{
    return bypass >= 0.5f ? 1.0f : 0.0f;
}

void TemolanAudioProcessor::takeParameterSnapshot() noexcept
{
    // No write since the last snapshot: the raw values are the ones it holds. The count is read
    // before the values, so a write that lands in between is counted again at the next block.
    const uint32_t writes = rawValueWrites.load (std::memory_order_acquire);
    if (snapshotTaken && writes == snapshotWrites)
        return;
    snapshotWrites = writes;

    const RawValues raw = loadRawValues();

    // Everything below is a function of the raw values alone, so while their bits stand still
    // (nearly every block) the engine record, its repair and the ramp targets stay as they are.
    uint32_t moved = 0;
    for (size_t i = 0; i < raw.size(); ++i)
        moved |= temolan::dsp::floatBits (raw[i]) ^ temolan::dsp::floatBits (snapshotValues[i]);
    if (snapshotTaken && moved == 0)
        return;

    snapshotValues = raw;
    snapshotTaken = true;
    engine.setParameters (makeEngineParameters (raw));
    // A new target starts a ramp from where the value is; an unchanged one changes nothing.
    outputGain.setTargetValue (outputGainTarget (raw[pOutput]));
    bypassMix.setTargetValue (bypassTarget (raw[pBypass]));
}

void TemolanAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    if (filePlayer != nullptr)
        filePlayer->prepareToPlay (samplesPerBlock, sampleRate);

    int channels = 1;
    if (auto* bus = getBus (false, 0))
        channels = juce::jlimit (1, 2, bus->getNumberOfChannels());

    const int maxBlock = juce::jmax (1024, samplesPerBlock);
    const bool ok = engine.prepare (sampleRate, maxBlock, channels, DeEsserEngine::defaultLookaheadMs);
    engineEnabled.exchange (ok);

    snapshotWrites = rawValueWrites.load (std::memory_order_acquire);
    const RawValues raw = loadRawValues();
    if (ok)
        engine.setParameters (makeEngineParameters (raw));
    // The ramps below restart from these values; the next block compares against them.
    snapshotValues = raw;
    snapshotTaken = ok;

    const int latency = ok ? engine.getLatencySamples() : 0;
    latencySamples.exchange (latency);
    setLatencySamples (latency);

    alignedDryBuffer.setSize (2, maxBlock);
    analysisBuffer.setSize (3, maxBlock);

    bandMeter.prepare (sampleRate);

    // A stale peak from another device or rate must not decide which channel is the microphone.
    monoCheckPeak[0] = monoCheckPeak[1] = 0.0f;

    const int rampSamples = (sampleRate > 0.0 && std::isfinite (sampleRate))
                                ? (int) std::floor (0.02 * juce::jmin (sampleRate, 1.0e7))
                                : 0;
    outputGain.reset (rampSamples);
    outputGain.setCurrentAndTargetValue (outputGainTarget (raw[pOutput]));
    bypassMix.reset (rampSamples);
    bypassMix.setCurrentAndTargetValue (bypassTarget (raw[pBypass]));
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
        monoCheckPeak[c] = juce::jmax (d * monoCheckPeak[c], block::magnitude (buffer.getReadPointer (c), numSamples));

    if (monoCheckPeak[1] < 0.01f * monoCheckPeak[0])
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
    else if (monoCheckPeak[0] < 0.01f * monoCheckPeak[1])
        buffer.copyFrom (0, 0, buffer, 1, 0, numSamples);
}

void TemolanAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const ScopedFlushDenormals noDenormals;

    // The main output bus starts at the buffer's first channel; its channels are taken straight
    // from the buffer rather than through a view object built on every call.
    const int N = buffer.getNumSamples();
    const int busChannels = juce::jmin (getMainBusNumOutputChannels(), buffer.getNumChannels());
    float* const* io = buffer.getArrayOfWritePointers();
    const int n = juce::jmin (2, busChannels);

    for (int c = busChannels - 1; c >= 2; --c)
        juce::FloatVectorOperations::clear (io[c], N);

    if (filePlayer != nullptr)
    {
        if (inputSource.load() == audioFile)
        {
            filePlayer->renderNextBlock (buffer, juce::jmin (buffer.getNumChannels(), 2), N);
        }
        else
        {
            // The mono check keeps decaying peaks: one NaN would poison them for good.
            for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
                block::replaceNonFinite (buffer.getWritePointer (c), N);
            duplicateMonoInput (buffer, N);
        }
    }

    if (n == 0 || N == 0)
        return;

    float inPeak[2];
    block::scrubAndMeasure (io, n, N, inPeak);
    const float inPeak0 = inPeak[0];
    const float inPeak1 = n > 1 ? inPeak[1] : inPeak0;
    levels.setInputPeaks (inPeak0, inPeak1);

    const float* recorded[2] = { io[0], io[n > 1 ? 1 : 0] };

    // Without a prepareToPlay there is no piece length to work in: pass the block unchanged.
    if (! engineEnabled.load (std::memory_order_relaxed) || ! engine.isPrepared() || alignedDryBuffer.getNumSamples() == 0)
    {
        levels.setOutputPeaks (inPeak0, inPeak1);
        publishNothingRemoved();
        feedUnprocessedFrames (io, n, N);

        // The user hears the unchanged sound, so that is what a recording must hold.
        if (recorder != nullptr)
            recorder->write (recorded, N);
        return;
    }

    takeParameterSnapshot();

    const BlockResult result = processPieces (io, n, N);

    if (result.clipped)
        levels.markClipped();

    // Single values that the interface reads one by one, with no order between them. While
    // bypassed the engine keeps running (so that turning bypass off is seamless), but what it
    // takes away reaches nobody.
    if (isBypassed())
    {
        publishNothingRemoved();
    }
    else
    {
        measuredReductionDb.publish (engine.getMeasuredReading());
        gainReductionDb.store (engine.getGainReductionDb(), std::memory_order_relaxed);
        sibilanceActive.store (engine.isSibilanceActive(), std::memory_order_relaxed);
    }

    levels.setOutputPeaks (result.peak[0], result.peak[n > 1 ? 1 : 0]);

    if (recorder != nullptr)
        recorder->write (recorded, N);
}

TemolanAudioProcessor::BlockResult TemolanAudioProcessor::processPieces (float* const* io, int n, int N) noexcept
{
    BlockResult result;
    const int C = alignedDryBuffer.getNumSamples();
    float* const* alignedDry = alignedDryBuffer.getArrayOfWritePointers();

    for (int offset = 0; offset < N; offset += C)
    {
        const int len = juce::jmin (N - offset, C);
        float* piece[2] = { io[0] + offset, n > 1 ? io[1] + offset : nullptr };

        // Before its first update the engine's routing is not yet the settings' one.
        const bool started = engine.getSampleCounter() > 0;
        const ListenedSignal before = listenedSignal (engine.getRoutingFade());
        engine.processWithDenormalsFlushed (piece, n, len, alignedDry);
        applyOutputStage (piece, n, len, result);
        const ListenedSignal after = listenedSignal (engine.getRoutingFade());
        feedAnalysis (len, before == after || ! started ? after : ListenedSignal::other);
    }
    return result;
}

void TemolanAudioProcessor::applyOutputStage (float* const* piece, int n, int len, BlockResult& result) noexcept
{
    float* dryMean = analysisBuffer.getWritePointer (0);
    float* outMean = analysisBuffer.getWritePointer (1);
    const float* const* aligned = alignedDryBuffer.getArrayOfReadPointers();

    const float b = bypassMix.getTargetValue();
    if (! outputGain.isSmoothing() && ! bypassMix.isSmoothing() && (b >= 1.0f || b <= 0.0f))
    {
        // Neither value moves in this piece: every sample sees the targets.
        block::steadyOutputWithMeansInto (piece, aligned, n, len, outputGain.getTargetValue(), b >= 1.0f, dryMean,
                                          outMean, result);
        return;
    }

    // The means are of the engine's output, before the gain and the bypass mix.
    block::takeMeans (piece, aligned, n, len, dryMean, outMean);

    for (int i = 0; i < len; ++i)
    {
        const float g = outputGain.getNextValue();
        const float mix = bypassMix.getNextValue();
        for (int c = 0; c < n; ++c)
        {
            const float w = piece[c][i] * g;
            result.clipped = result.clipped || std::abs (w) > 1.0f;
            const float a = aligned[c][i];
            // A finished bypass must hand back the aligned input bit for bit, which
            // w + 1 * (a - w) does not guarantee in floating point.
            piece[c][i] = mix >= 1.0f ? a : (mix <= 0.0f ? w : w + mix * (a - w));
            result.peak[c] = juce::jmax (result.peak[c], std::abs (piece[c][i]));
        }
    }
}

TemolanAudioProcessor::ListenedSignal TemolanAudioProcessor::listenedSignal (const RoutingFade& fade) noexcept
{
    bool allOff = true, allRemoved = true;
    for (int slot = 0; slot < RoutingFade::numSlots; ++slot)
    {
        if (! fade.sounds (slot))
            continue;
        const int listen = routing::listenOf (fade.getCode (slot));
        allOff = allOff && listen == routing::listenOff;
        allRemoved = allRemoved && listen == routing::listenRemoved;
    }
    return allOff ? ListenedSignal::voice : (allRemoved ? ListenedSignal::removed : ListenedSignal::other);
}

void TemolanAudioProcessor::publishNothingRemoved() noexcept
{
    measuredReductionDb.publish ({});
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
    sibilanceActive.store (false, std::memory_order_relaxed);
}

void TemolanAudioProcessor::feedUnprocessedFrames (const float* const* io, int n, int N) noexcept
{
    // No prepareToPlay yet: nothing is sized to take the means in.
    const int C = analysisBuffer.getNumSamples();
    if (C == 0 || analysisBuffer.getNumChannels() < 1)
        return;

    // The history panels go on showing the voice as it passes, with nothing taken from it.
    const float frequency = rawParameterValues[pFrequency]->load (std::memory_order_relaxed);
    float* mean = analysisBuffer.getWritePointer (0);
    for (int offset = 0; offset < N; offset += C)
    {
        const int len = juce::jmin (N - offset, C);
        for (int i = 0; i < len; ++i)
            mean[i] = n > 1 ? 0.5f * (io[0][offset + i] + io[1][offset + i]) : io[0][offset + i];
        bandMeter.process (mean, mean, len, frequency, 0.0f, silenceDb, false, true);
    }
}

void TemolanAudioProcessor::feedAnalysis (int len, ListenedSignal listened) noexcept
{
    const float* dryMean = analysisBuffer.getReadPointer (0);
    const float* outMean = analysisBuffer.getReadPointer (1);

    if (isBypassed())
    {
        // What is heard is the input: the spectrum shows nothing taken away, and the frames
        // read no cut, no sibilant treated and nothing about the processed voice.
        inputFifo.push (dryMean, len);
        outputFifo.push (dryMean, len);
        bandMeter.process (dryMean, dryMean, len, snapshotValues[pFrequency], 0.0f, silenceDb, false, true);
        return;
    }

    inputFifo.push (dryMean, len);
    outputFifo.push (outMean, len);

    // The statistics describe what the de-esser does to the voice, not what a listen mode lets
    // the user hear. The removed part is the aligned input less the processed voice, so the voice
    // comes back from it; the band alone (or a fade between listen modes) hides the voice: the
    // meter then hears the input in its place, which reads no cut and keeps its output filter
    // close to the voice for when the voice returns.
    const float* voice = outMean;
    if (listened == ListenedSignal::removed)
    {
        float* recovered = analysisBuffer.getWritePointer (2);
        for (int i = 0; i < len; ++i)
            recovered[i] = dryMean[i] - outMean[i];
        voice = recovered;
    }
    else if (listened == ListenedSignal::other)
    {
        voice = dryMean;
    }

    bandMeter.process (dryMean, voice, len, snapshotValues[pFrequency],
                       engine.getGainReductionDb(), engine.getDetectorLevelDb(), engine.isSibilanceActive(),
                       listened == ListenedSignal::other);
}

double TemolanAudioProcessor::getTailLengthSeconds() const
{
    return engine.isPrepared() ? engine.getLatencySamples() / engine.getSampleRate() : 0.0;
}

void TemolanAudioProcessor::reset()
{
    engine.reset();
    bandMeter.reset();
}

juce::AudioProcessorParameter* TemolanAudioProcessor::getBypassParameter() const
{
    return bypassParameter;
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
    if (index < 0 || index >= presetManager->getNumPresets())
        return;

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        presetManager->loadPreset (index);
        return;
    }

    // Hosts change programs from their own threads (JUCE's VST3 wrapper does it from
    // setParamNormalized, before an editor gives it the host's run loop) and read the state or
    // the parameters right after, also in offline renders: the values, the preset's name and
    // index and the modified flag change here, before returning. Those all tolerate any thread;
    // only the undo step belongs to the message thread, which opens it as soon as it can.
    // Asked for before the values change, it comes ahead of the parameter tree's next copy of
    // them, unless that copy was already waiting on the message thread.
    programUndoStepPending.store (true);
    triggerAsyncUpdate();
    presetManager->loadPreset (index, false);
}

void TemolanAudioProcessor::handleAsyncUpdate()
{
    if (programUndoStepPending.exchange (false))
        undoManager.beginNewTransaction ("Load Preset");

    // Without an editor the tree's own timer does not run: the program's values go into its
    // undo step now.
    if (openEditor == nullptr && treeCopyPending.load())
        copyParameterTree();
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

juce::AudioProcessorEditor* TemolanAudioProcessor::createEditor()
{
    // What changed while no editor was open goes into the history before the editor shows it.
    copyParameterTree();

    auto* editor = editorFactory != nullptr ? editorFactory (*this) : new juce::GenericAudioProcessorEditor (*this);
    if (editor != nullptr)
    {
        if (openEditor != nullptr)
            openEditor->removeComponentListener (this);
        openEditor = editor;
        editor->addComponentListener (this);
        treeCopy.stopTimer();
        parameterTreeTimer().startTimerHz (10);
    }
    return editor;
}

bool TemolanAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return isMonoOrStereo (out) && layouts.getMainInputChannelSet() == out;
}
} // namespace temolan
