#include "processor/FilePlayer.h"

FilePlayer::FilePlayer() = default;
FilePlayer::~FilePlayer() = default;

void FilePlayer::prepareToPlay (int, double) {}
void FilePlayer::releaseResources() {}

void FilePlayer::renderNextBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    // No file loaded: the file source is silence.
    for (int c = 0; c < juce::jmin (numChannels, buffer.getNumChannels()); ++c)
        buffer.clear (c, 0, juce::jmin (numSamples, buffer.getNumSamples()));
}
