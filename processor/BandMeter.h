#pragma once

#include "processor/LockFreeFifo.h"
#include "processor/MeterFrame.h"

#include <atomic>

namespace temolan
{
/** Turns the audio thread's view of each processed piece into material for the history
    panels: one MeterFrame per 5 ms, and running statistics of sibilance events.

    prepare, reset and process run on the audio thread. The interface drains `frames`,
    reads the three statistics and may raise `resetRequested`; nothing else is shared.
*/
class BandMeter
{
public:
    static constexpr int frameFifoCapacity = 4096;

    BandMeter() = default;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    /** output is the processed voice; listening says that it is not (a listen mode replaced it
        and the voice could not be recovered, or nothing was processed), so that no frame reads
        a cut from it. */
    void process (const float* dry, const float* output, int numSamples, float frequency,
                  float gainReductionDb, float detectorDb, bool active, bool listening = false) noexcept;

    static float gainToDb (float x) noexcept;
    float getAverageCutDb() const noexcept { return averageCutDb.load (std::memory_order_relaxed); }

    int getFrameLength() const noexcept { return frameLength; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getDesignedFrequency() const noexcept { return designedFrequency; }

    // Published for the interface: each a single atomic value, with no ordering between them.
    std::atomic<int> eventCount { 0 };
    std::atomic<float> averageCutDb { 0.0f };
    std::atomic<float> deepestCutDb { 0.0f };

    // Raised by the interface; the audio thread clears the statistics at its next call.
    std::atomic<bool> resetRequested { false };

    // Finished frames; the audio thread produces, the editor's timer consumes.
    LockFreeFifo<MeterFrame, frameFifoCapacity> frames;

private:
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        double processSample (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        void clearState() noexcept { z1 = z2 = 0.0; }
    };

    friend struct BandMeterPaths;

    void updateFilters (float frequency) noexcept;
    void append (const float* dry, const float* output, int n) noexcept;
    void filterPending() noexcept;
    void processStretch (const float* dry, const float* output, int n) noexcept;
    void pushFrame() noexcept;
    void clearFrame() noexcept;

    double sampleRate = 48000.0;
    int frameLength = 240;
    int frameSamples = 0;
    float designedFrequency = 0.0f;
    Biquad dryHighPass, outputHighPass;

    // Samples wait here until their frame ends (or this is full), so the filters run over whole
    // frames rather than over every host call's few samples; what a frame reads is the same.
    static constexpr int pendingCapacity = 256;
    float pendingDry[pendingCapacity] {};
    float pendingOutput[pendingCapacity] {};
    int pendingCount = 0;

    float dryPeak = 0.0f, bandPeak = 0.0f, outputBandPeak = 0.0f;
    float minGainReductionDb = 0.0f;
    float maxDetectorDb = -120.0f;
    bool frameActive = false;
    bool frameListening = false;

    bool inEvent = false;
    float eventDeepestDb = 0.0f;
    double totalCutDb = 0.0;
};
} // namespace temolan
