#include "engine/DeEsserEngine.h"

#include <algorithm>
#include <cmath>

DeEsserEngine::DeEsserEngine() = default;

DeEsserEngine::Parameters DeEsserEngine::sanitise (Parameters p)
{
    auto fix = [] (float v, float lo, float hi, float def) { return std::isfinite (v) ? std::clamp (v, lo, hi) : def; };
    auto fixInt = [] (int32_t v, int32_t hi) { return (v < 0 || v > hi) ? 0 : v; };
    p.mode = fixInt (p.mode, 1);
    p.phase = fixInt (p.phase, 2);
    p.absoluteDetection = fixInt (p.absoluteDetection, 1);
    p.threshold = fix (p.threshold, -30.0f, 0.0f, -12.0f);
    p.absoluteThreshold = fix (p.absoluteThreshold, -60.0f, 0.0f, -40.0f);
    p.ratio = fix (p.ratio, 1.5f, 20.0f, 4.0f);
    p.range = fix (p.range, 0.0f, 12.0f, 6.0f);
    p.frequency = fix (p.frequency, 2000.0f, 12000.0f, 3000.0f);
    p.bandTop = fix (p.bandTop, 6000.0f, 20000.0f, 11000.0f);
    p.attack = fix (p.attack, 0.05f, 5.0f, 0.5f);
    p.hold = fix (p.hold, 0.0f, 50.0f, 0.0f);
    p.release = fix (p.release, 20.0f, 200.0f, 50.0f);
    p.stereo = fixInt (p.stereo, 2);
    p.stereoLink = fix (p.stereoLink, 0.0f, 1.0f, 1.0f);
    p.listen = fixInt (p.listen, 2);
    return p;
}

bool DeEsserEngine::prepare (double newRate, int newMaxBlock, int newChannels, double newLookaheadMs)
{
    prepared = false;
    if (! (newRate >= 44100.0 && newRate <= 192000.0) || newChannels < 1 || newChannels > 2 || newMaxBlock < 1)
        return false;

    sampleRate = newRate;
    numChannels = newChannels;
    maxBlockSize = newMaxBlock;
    lookaheadMs = std::isfinite (newLookaheadMs) ? std::clamp (newLookaheadMs, 0.0, 5.0) : 0.0;
    latencySamples = (int) std::lround (lookaheadMs * 0.001 * sampleRate);

    for (auto& r : ring)
        r.assign ((size_t) latencySamples + 1, 0.0f);

    prepared = true;
    reset();
    return true;
}

void DeEsserEngine::setParameters (const Parameters& p)
{
    targetParameters = sanitise (p);
}

void DeEsserEngine::reset()
{
    if (! prepared)
        return;
    for (auto& r : ring)
        std::fill (r.begin(), r.end(), 0.0f);
    writePos = 0;
    gainReductionDb = 0.0f;
    detectorLevelDb = -200.0f;
    sibilanceActive = false;
    measuredReductionDb = 0.0f;
}

void DeEsserEngine::process (float* const* channels, int channelsGiven, int numSamples)
{
    if (! prepared || channels == nullptr || numSamples <= 0 || channelsGiven < 1)
        return;

    const int n = std::min (channelsGiven, numChannels);
    const int size = (int) ring[0].size();
    int pos = writePos;
    for (int c = 0; c < n; ++c)
    {
        if (channels[c] == nullptr)
            continue;
        pos = writePos;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = std::isfinite (channels[c][i]) ? channels[c][i] : 0.0f;
            ring[c][(size_t) pos] = x;
            pos = (pos + 1 == size) ? 0 : pos + 1;
            channels[c][i] = ring[c][(size_t) pos];
        }
    }
    writePos = pos;
}
