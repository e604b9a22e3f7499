#pragma once

#include "processor/TemolanAudioProcessor.h"

namespace temolan
{
/** The processor's own state that tests set up or look into: the read-outs that the audio
    thread would publish (set here to drive the panels), the start-up flags, and the engine
    record and ramps that a block was made from. */
struct ProcessorTestAccess
{
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    static std::atomic<bool>& engineEnabled (TemolanAudioProcessor& p) { return p.engineEnabled; }
    static MeasuredReadingCell& measuredReductionDb (TemolanAudioProcessor& p) { return p.measuredReductionDb; }
    static std::atomic<float>& gainReductionDb (TemolanAudioProcessor& p) { return p.gainReductionDb; }
    static std::atomic<bool>& sibilanceActive (TemolanAudioProcessor& p) { return p.sibilanceActive; }
    static const std::atomic<bool>& resetOnFirstState (const TemolanAudioProcessor& p) { return p.resetOnFirstState; }
    static const std::atomic<bool>& startupWindowOver (const TemolanAudioProcessor& p) { return p.startupWindowOver; }
    static const DeEsserEngine& engine (const TemolanAudioProcessor& p) { return p.engine; }
    static const Ramp& outputGain (const TemolanAudioProcessor& p) { return p.outputGain; }
    static const Ramp& bypassMix (const TemolanAudioProcessor& p) { return p.bypassMix; }
    // The timers that may wake the message thread: the processor's start-up timer, JUCE's
    // parameter tree's own and the tree's one-off copy.
    static bool startupTimerRunning (TemolanAudioProcessor& p) { return static_cast<juce::Timer&> (p).isTimerRunning(); }
    static bool treeTimerRunning (TemolanAudioProcessor& p) { return p.parameterTreeTimer().isTimerRunning(); }
    static bool treeCopyRunning (const TemolanAudioProcessor& p) { return p.treeCopy.isTimerRunning(); }
};
} // namespace temolan
