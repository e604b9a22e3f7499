#pragma once

#include "processor/TemolanAudioProcessor.h"

/** Makes the interface of one processor. The processor cannot name its editor (the editor is
    built on it), so the deliverables hand this to every processor they create. */
juce::AudioProcessorEditor* createTemolanEditor (temolan::TemolanAudioProcessor& processor);
