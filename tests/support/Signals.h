#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <vector>

namespace temolan::test
{
/** A sine of the given frequency and amplitude, numSamples long. */
std::vector<float> makeSine (double frequencyHz, double sampleRate, int numSamples, float amplitude,
                             double phaseRadians = 0.0);

/** A sine whose frequency rises exponentially from startHz to endHz over numSamples. */
std::vector<float> makeSweep (double startHz, double endHz, double sampleRate, int numSamples, float amplitude);

/** Silence, then a sine burst of burstSamples, then silence up to numSamples. */
std::vector<float> makeBurst (double frequencyHz, double sampleRate, int numSamples, int burstStart,
                              int burstSamples, float amplitude);

/** A sibilant-like stretch of a high tone. */
struct Burst
{
    double frequencyHz;
    int start, length;
    float amplitude;
};

/** A stand-in for a voice: a low tone that never reaches the sibilance band, with the bursts
    added on top in the order given. */
std::vector<float> makeVoice (double sampleRate, int numSamples, double toneHz, float toneAmplitude,
                              std::initializer_list<Burst> bursts);

/** A single sample of the given height at position, zero elsewhere. */
std::vector<float> makeImpulse (int numSamples, int position, float height = 1.0f);

/** Deterministic white noise in -amplitude..amplitude. */
std::vector<float> makeNoise (int numSamples, float amplitude, juce::int64 seed = 1234);

/** A two-channel buffer whose channels are copies of the given signals. */
juce::AudioBuffer<float> makeStereoBuffer (const std::vector<float>& left, const std::vector<float>& right);

/** The largest absolute sample of a range. */
float peakOf (const float* samples, int numSamples);

/** RMS level in dB of a range. */
double rmsDb (const float* samples, int numSamples);

/** True when no sample of the buffer is a NaN or an infinity. */
bool allFinite (const juce::AudioBuffer<float>& buffer);
} // namespace temolan::test
