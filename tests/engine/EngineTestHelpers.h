#pragma once

#include "engine/DeEsserEngine.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace temolan::test
{
using Channels = std::vector<std::vector<float>>;

/** The choices a table of engine cases makes; every other setting keeps its default. */
struct EngineChoices
{
    int mode, phase, stereo, listen, absoluteDetection;
    float stereoLink;

    DeEsserEngine::Parameters parameters (float threshold) const
    {
        DeEsserEngine::Parameters p;
        p.mode = mode;
        p.phase = phase;
        p.stereo = stereo;
        p.listen = listen;
        p.absoluteDetection = absoluteDetection;
        p.stereoLink = stereoLink;
        p.threshold = threshold;
        return p;
    }
};

/** Prepares an engine with the given settings and hands them over. */
inline void prepareEngine (DeEsserEngine& engine, const DeEsserEngine::Parameters& parameters, double rate = 48000.0,
                           int numChannels = 2, double lookaheadMs = 1.5)
{
    engine.prepare (rate, 1024, numChannels, lookaheadMs);
    engine.setParameters (parameters);
}

/** Runs the engine in place over copies of the input in blocks of blockSize; beforeBlock(offset)
    runs before each block. Returns the output. */
inline Channels runEngine (DeEsserEngine& engine, Channels signal, int blockSize,
                           const std::function<void (int)>& beforeBlock = {})
{
    const int total = (int) signal[0].size();
    for (int offset = 0; offset < total; offset += blockSize)
    {
        if (beforeBlock)
            beforeBlock (offset);
        float* pointers[2] = { signal[0].data() + offset, signal.size() > 1 ? signal[1].data() + offset : nullptr };
        engine.process (pointers, (int) signal.size(), std::min (blockSize, total - offset));
    }
    return signal;
}

/** Amplitude of the component at frequencyHz over a stretch, by correlation with a sine and cosine. */
inline double toneAmplitude (const float* samples, int numSamples, double frequencyHz, double rate)
{
    double s = 0.0, c = 0.0;
    const double step = 2.0 * 3.14159265358979323846 * frequencyHz / rate;
    for (int i = 0; i < numSamples; ++i)
    {
        s += samples[i] * std::sin (step * i);
        c += samples[i] * std::cos (step * i);
    }
    return 2.0 * std::sqrt (s * s + c * c) / numSamples;
}
} // namespace temolan::test
