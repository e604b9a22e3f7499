#pragma once

#include <atomic>

// Sibilance statistics and history frames of the band, fed once per processed piece.
class BandMeter
{
public:
    void prepare (double sampleRate);
    void reset();
    void process (const float* dry, const float* output, int numSamples, float frequency,
                  float gainReductionDb, float detectorDb, bool active);

    std::atomic<int> eventCount { 0 };
    std::atomic<float> averageCutDb { 0.0f };
    std::atomic<float> deepestCutDb { 0.0f };
    std::atomic<bool> resetRequested { false };

private:
    double sampleRate = 48000.0;
};
