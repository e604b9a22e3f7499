#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/DeEsserEngine.h"
#include "processor/BandMeter.h"
#include "processor/BlockStages.h"
#include "processor/FilePlayer.h"
#include "processor/LevelMeterSource.h"
#include "processor/LockFreeFifo.h"
#include "processor/MeasuredReadingCell.h"
#include "processor/PresetManager.h"
#include "processor/Recorder.h"

#include <array>
#include <atomic>
#include <memory>

namespace temolan
{
// The one audio processor of every deliverable.
class TemolanAudioProcessor : public juce::AudioProcessor,
                              private juce::AudioProcessorValueTreeState::Listener,
                              private juce::Timer,
                              private juce::AsyncUpdater,
                              private juce::ComponentListener
{
public:
    explicit TemolanAudioProcessor (bool enableStandaloneFeatures);
    ~TemolanAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The open editor's window went off screen (hidden, minimised) or came back: the parameter
        tree's timer rests with it, as it does with no editor open. Message thread only. */
    void setEditorOnScreen (bool onScreen);

    /** The raw values of the fourteen parameters, in the order of rawParameterValues. */
    using RawValues = std::array<float, temolan::numParameters>;

    DeEsserEngine::Parameters makeEngineParameters() const noexcept;
    static DeEsserEngine::Parameters makeEngineParameters (const RawValues& raw) noexcept;
    void duplicateMonoInput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    static bool isMonoOrStereo (const juce::AudioChannelSet& set);
    void createStandaloneSources();
    void resetToInitialState();

    static constexpr int numParameters = temolan::numParameters;
    static constexpr int fifoCapacity = 16384;

    // The interface is built on this processor, so this layer cannot name it: the deliverables
    // hand over its maker when they create the processor. Without one (tests, the offline
    // renderer) JUCE's generic editor stands in.
    using EditorFactory = juce::AudioProcessorEditor* (*) (TemolanAudioProcessor&);
    void setEditorFactory (EditorFactory maker) noexcept { editorFactory = maker; }

    // What the standalone program processes: the audio input or the file player.
    enum InputSource { liveInput = 0, audioFile = 1 };

    using SampleFifo = LockFreeFifo<float, fifoCapacity>;

    // What the editor and the shells reach of the processor, and nothing more. The message
    // thread works the tree, the undo history, the presets and the standalone sources; the
    // audio thread publishes the rest once per block, and the interface reads it or drains it.
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    PresetManager& getPresetManager() noexcept { return *presetManager; }

    // Only the standalone instance has a file player and a recorder; elsewhere both are null.
    FilePlayer* getFilePlayer() noexcept { return filePlayer.get(); }
    Recorder* getRecorder() noexcept { return recorder.get(); }
    int getInputSource() const noexcept { return inputSource.load(); }
    void setInputSource (int source) noexcept { inputSource.exchange (source); }

    bool isEngineEnabled() const noexcept { return engineEnabled.load(); }
    /** The latency in force: the engine's while it runs, else 0. */
    int getLatencyInForce() const noexcept { return latencySamples.load(); }
    float getMeasuredReductionDb() const noexcept { return measuredReductionDb.load(); }
    float getGainReductionDb() const noexcept { return gainReductionDb.load(); }
    bool isSibilanceActive() const noexcept { return sibilanceActive.load(); }
    /** The peaks to read; the output meter also clears the clip flag. */
    LevelMeterSource& getLevels() noexcept { return levels; }
    // The consumer sides: the editor's timer drains these.
    SampleFifo& getInputFifo() noexcept { return inputFifo; }
    SampleFifo& getOutputFifo() noexcept { return outputFifo; }
    BandMeter& getBandMeter() noexcept { return bandMeter; }

    /** Counts writes of the raw values. The tree's listeners count its own; whatever stores a raw
        value behind the tree's back (the CLAP shell on the audio thread) counts it here. */
    void noteRawValueWritten() noexcept { rawValueWrites.fetch_add (1, std::memory_order_release); }

private:
    friend struct ProcessorTestAccess;

    EditorFactory editorFactory = nullptr;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<PresetManager> presetManager;
    std::array<std::atomic<float>*, numParameters> rawParameterValues {};
    // JUCE's VST3 wrapper asks for it on every audio block: looked up once, not by its id each time.
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    DeEsserEngine engine;
    std::atomic<bool> engineEnabled { true };
    std::atomic<int> latencySamples { 0 };
    LevelMeterSource levels;
    // Written once per block by the audio thread, read by the interface.
    MeasuredReadingCell measuredReductionDb;
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<bool> sibilanceActive { false };
    SampleFifo inputFifo;
    SampleFifo outputFifo;
    BandMeter bandMeter;
    // The input lined up with the output, handed out by the engine piece by piece.
    juce::AudioBuffer<float> alignedDryBuffer;
    juce::AudioBuffer<float> analysisBuffer;
    std::unique_ptr<FilePlayer> filePlayer;
    std::unique_ptr<Recorder> recorder;
    std::atomic<int> inputSource { liveInput };
    float monoCheckPeak[2] { 0.0f, 0.0f };
    std::atomic<bool> resetOnFirstState { false };
    std::atomic<bool> startupWindowOver { false };
    // A program change made off the message thread whose undo step that thread still has to open.
    std::atomic<bool> programUndoStepPending { false };

    // JUCE's parameter tree copies the values into its value tree (and so into the undo history)
    // on a timer of its own that never stops. It runs only while an editor is open and on
    // screen, the one reader of that history. Without one, a change made on the message thread is copied once,
    // a moment later; a change from another thread (a host's automation or program change) is
    // copied when the message thread next works the history: the program's undo step, an editor
    // opening. So a closed plug-in has nothing ticking.
    struct TreeCopy final : juce::Timer
    {
        explicit TreeCopy (TemolanAudioProcessor& p) : owner (p) {}
        void timerCallback() override;
        TemolanAudioProcessor& owner;
    };
    static constexpr int treeCopyDelayMs = 50;
    TreeCopy treeCopy { *this };
    std::atomic<bool> treeCopyPending { false };
    juce::Component* openEditor = nullptr; // message thread only
    juce::Timer& parameterTreeTimer() noexcept;
    void copyParameterTree();
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassMix { 0.0f };
    // The raw values that the engine record and the ramp targets were last made from.
    RawValues snapshotValues {};
    bool snapshotTaken = false;
    std::atomic<uint32_t> rawValueWrites { 0 };
    uint32_t snapshotWrites = 0; // the count the snapshot was taken at

    void parameterChanged (const juce::String&, float) override;
    void componentBeingDeleted (juce::Component& component) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;
    RawValues loadRawValues() const noexcept;
    static float outputGainTarget (float outputDb) noexcept;
    static float bypassTarget (float bypass) noexcept;
    void takeParameterSnapshot() noexcept;
    // What the pieces of one block leave for the meters: the clip test and the output peaks.
    using BlockResult = block::OutputStretch;

    BlockResult processPieces (float* const* io, int numChannels, int numSamples) noexcept;
    // The output stage also leaves the means of the piece that the analysis takes after it.
    void applyOutputStage (float* const* piece, int numChannels, int length, BlockResult& result) noexcept;
    // What the engine's output holds as far as the band meter is concerned.
    enum class ListenedSignal { voice, removed, other };
    static ListenedSignal listenedSignal (const RoutingFade& fade) noexcept;
    void feedAnalysis (int length, ListenedSignal listened) noexcept;
    /** Bypass is on (its fade may still run): nothing the engine takes away is heard. */
    bool isBypassed() const noexcept { return bypassMix.getTargetValue() >= 1.0f; }
    /** The read-outs of a block from which nothing was taken away. */
    void publishNothingRemoved() noexcept;
    /** The band meter's frames of a block that passed unprocessed (a rate the engine refused). */
    void feedUnprocessedFrames (const float* const* io, int numChannels, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemolanAudioProcessor)
};
} // namespace temolan
