/*
 * Builds test signals as float vectors (sines, exponential sweeps, tone bursts, impulses, seeded
 * noise) and measures buffers by peak, RMS in decibels and finiteness. makeVoice is a sine with
 * bursts added on top, and makeStereoBuffer copies two vectors into a two-channel JUCE buffer.
 */
#include "support/Signals.h"

#include <cmath>

namespace temolan::test
{
std::vector<float> makeSine (double frequencyHz, double sampleRate, int numSamples, float amplitude,
                             double phaseRadians)
{
    std::vector<float> samples ((size_t) numSamples);
    // The phase step is in radians per sample; 1000 Hz at 48000 Hz gives about 0.131.
    const double step = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = (float) (amplitude * std::sin (phaseRadians + step * i));
    return samples;
}

std::vector<float> makeSweep (double startHz, double endHz, double sampleRate, int numSamples, float amplitude)
{
    std::vector<float> samples ((size_t) numSamples);
    const double duration = numSamples / sampleRate;
    const double logRatio = std::log (endHz / startHz);
    // The phase is 2π·startHz·T/ln(endHz/startHz)·(e^(t·ln(endHz/startHz)/T) − 1). Its rate of
    // change is startHz at t = 0 and grows exponentially to endHz at t = T, the duration.
    const double scale = juce::MathConstants<double>::twoPi * startHz * duration / logRatio;
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        samples[(size_t) i] = (float) (amplitude * std::sin (scale * (std::exp (t * logRatio / duration) - 1.0)));
    }
    return samples;
}

std::vector<float> makeBurst (double frequencyHz, double sampleRate, int numSamples, int burstStart,
                              int burstSamples, float amplitude)
{
    std::vector<float> samples ((size_t) numSamples, 0.0f);
    const double step = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    // The burst's phase starts at zero at burstStart, and samples past numSamples are dropped.
    for (int i = 0; i < burstSamples && burstStart + i < numSamples; ++i)
        samples[(size_t) (burstStart + i)] = (float) (amplitude * std::sin (step * i));
    return samples;
}

std::vector<float> makeVoice (double sampleRate, int numSamples, double toneHz, float toneAmplitude,
                              std::initializer_list<Burst> bursts)
{
    auto voice = makeSine (toneHz, sampleRate, numSamples, toneAmplitude);
    for (const auto& b : bursts)
    {
        const auto burst = makeBurst (b.frequencyHz, sampleRate, numSamples, b.start, b.length, b.amplitude);
        for (size_t i = 0; i < voice.size(); ++i)
            voice[i] += burst[i];
    }
    return voice;
}

std::vector<float> makeImpulse (int numSamples, int position, float height)
{
    std::vector<float> samples ((size_t) numSamples, 0.0f);
    // A position outside the buffer leaves plain silence.
    if (position >= 0 && position < numSamples)
        samples[(size_t) position] = height;
    return samples;
}

std::vector<float> makeNoise (int numSamples, float amplitude, juce::int64 seed)
{
    // The same seed gives the same noise, with values in [−amplitude, amplitude).
    juce::Random random (seed);
    std::vector<float> samples ((size_t) numSamples);
    for (auto& s : samples)
        s = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return samples;
}

juce::AudioBuffer<float> makeStereoBuffer (const std::vector<float>& left, const std::vector<float>& right)
{
    // The buffer takes the shorter length, so neither copy reads past its vector.
    const int n = (int) juce::jmin (left.size(), right.size());
    juce::AudioBuffer<float> buffer (2, n);
    buffer.copyFrom (0, 0, left.data(), n);
    buffer.copyFrom (1, 0, right.data(), n);
    return buffer;
}

float peakOf (const float* samples, int numSamples)
{
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

double rmsDb (const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];
    // The max(1, …) stops an empty input from dividing by zero.
    const double rms = std::sqrt (sum / std::max (1, numSamples));
    // The 1e-30 floor makes silence read −600 dB instead of minus infinity.
    return 20.0 * std::log10 (std::max (rms, 1e-30));
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace temolan::test
