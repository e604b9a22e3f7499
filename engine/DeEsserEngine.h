#pragma once

#include <cstdint>
#include <vector>

// The de-essing signal processor. Driven only from the audio thread; allocates only in prepare().
class DeEsserEngine
{
public:
    // Filled field by field by the processor, so the order is part of the interface.
    struct Parameters
    {
        int32_t mode = 0;              // 0 Split, 1 Wide
        int32_t phase = 0;             // 0 Auto, 1 Fast, 2 Linear
        int32_t absoluteDetection = 0; // 0 relative, 1 absolute
        float threshold = -12.0f;
        float absoluteThreshold = -40.0f;
        float ratio = 4.0f;
        float range = 6.0f;
        float frequency = 3000.0f;
        float bandTop = 11000.0f;
        float attack = 0.5f;
        float hold = 0.0f;
        float release = 50.0f;
        int32_t stereo = 0;            // 0 Linked, 1 Mid, 2 Side
        float stereoLink = 1.0f;
        int32_t listen = 0;            // 0 Off, 1 Band, 2 Removed
    };

    DeEsserEngine();

    bool prepare (double sampleRate, int maxBlockSize, int numChannels, double lookaheadMs);
    void setParameters (const Parameters& p);
    static Parameters sanitise (Parameters p);
    void process (float* const* channels, int numChannels, int numSamples);
    void reset();

    bool isPrepared() const noexcept            { return prepared; }
    double getSampleRate() const noexcept       { return sampleRate; }
    int getLatencySamples() const noexcept      { return latencySamples; }
    float getGainReductionDb() const noexcept   { return gainReductionDb; }
    float getDetectorLevelDb() const noexcept   { return detectorLevelDb; }
    bool isSibilanceActive() const noexcept     { return sibilanceActive; }
    float getMeasuredReductionDb() const noexcept { return measuredReductionDb; }

private:
    double sampleRate = 48000.0;
    double lookaheadMs = 1.5;
    int numChannels = 2;
    int maxBlockSize = 512;
    bool prepared = false;
    int latencySamples = 72;

    Parameters targetParameters;

    std::vector<float> ring[2];
    int writePos = 0;

    float gainReductionDb = 0.0f;
    float detectorLevelDb = -200.0f;
    bool sibilanceActive = false;
    float measuredReductionDb = 0.0f;
};
