#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Plays an audio file into the standalone program in place of the live input.
class FilePlayer
{
public:
    FilePlayer();
    ~FilePlayer();

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate);
    void releaseResources();
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
};
