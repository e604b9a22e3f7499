#pragma once

#include "engine/BandFilter.h"
#include "engine/DspMath.h"
#include "engine/Envelope.h"
#include "engine/FilterPairs.h"

namespace temolan
{
// One detector: the sibilance band and a wide reference (everything above 80 Hz) of its input,
// each followed by a power envelope whose peak is sampled at the 8-sample steps of a chunk.
class DetectorSet
{
public:
    static constexpr int maxStepsPerChunk = 4;

    void prepare (double sampleRate) noexcept;

    /** Moves the band edges; the filters skip designs that did not change. */
    void setBand (const BandEdges& edges) noexcept;

    void clear() noexcept;
    void flushDenormals() noexcept;

    /** Runs the set over n input samples. stepPositions lists the chunk positions after which the
        envelope peaks are recorded. When bandOut is given, the band signal is stored there.
        perSample(i) runs inside the same loop after sample i, so another filter can share the pass. */
    template <typename PerSample>
    TEMOLAN_INLINE_LOOP inline void process (const double* input, int n, const int* stepPositions, int numSteps, float* bandOut,
                  PerSample&& perSample) noexcept
    {
        // The band's first high-pass and the reference high-pass see the same input, and the two
        // envelopes the same arithmetic: each pair runs as two lanes.
        TptFilterPair front (bandFilter.firstHighPass(), referenceHighPass);
        EnvelopePair envelopes (bandEnvelope, referenceEnvelope);
        TptFilter& secondHighPass = bandFilter.secondHighPass();
        TptFilter& lowPass = bandFilter.lowPassStage();

        int step = 0;
        for (int i = 0; i < n; ++i)
        {
            const Double2 highPassed = front.processHighPass (Double2::broadcast (input[i]));
            const double band = lowPass.processLowPass (secondHighPass.processHighPass (highPassed[0]));
            envelopes.processSample (Double2::of (band, highPassed[1]));
            if (bandOut != nullptr)
                bandOut[i] = (float) band;
            perSample (i);
            if (step < numSteps && stepPositions[step] == i)
            {
                const Double2 peaks = envelopes.getPeak();
                bandPeaks[step] = peaks[0];
                referencePeaks[step] = peaks[1];
                ++step;
            }
        }
    }

    void process (const double* input, int n, const int* stepPositions, int numSteps, float* bandOut) noexcept
    {
        process (input, n, stepPositions, numSteps, bandOut, [] (int) {});
    }

    /** Runs this set over input and other over otherInput in one loop: each filter and envelope of
        this set steps in lane 0 of a pair, the same one of the other set in lane 1, so both sets
        get exactly what two process calls give them while their chains wait side by side. */
    template <typename PerSample>
    TEMOLAN_INLINE_LOOP inline void processWith (DetectorSet& other, const double* input, const double* otherInput, int n,
                      const int* stepPositions, int numSteps, float* bandOut, float* otherBandOut,
                      PerSample&& perSample) noexcept
    {
        TptFilterPair highPass1 (bandFilter.firstHighPass(), other.bandFilter.firstHighPass());
        TptFilterPair highPass2 (bandFilter.secondHighPass(), other.bandFilter.secondHighPass());
        TptFilterPair lowPass (bandFilter.lowPassStage(), other.bandFilter.lowPassStage());
        TptFilterPair reference (referenceHighPass, other.referenceHighPass);
        EnvelopePair bandEnvelopes (bandEnvelope, other.bandEnvelope);
        EnvelopePair referenceEnvelopes (referenceEnvelope, other.referenceEnvelope);

        int step = 0;
        for (int i = 0; i < n; ++i)
        {
            const Double2 x = Double2::of (input[i], otherInput[i]);
            const Double2 band = lowPass.processLowPass (highPass2.processHighPass (highPass1.processHighPass (x)));
            bandEnvelopes.processSample (band);
            referenceEnvelopes.processSample (reference.processHighPass (x));
            if (bandOut != nullptr)
                bandOut[i] = (float) band[0];
            if (otherBandOut != nullptr)
                otherBandOut[i] = (float) band[1];
            perSample (i);
            if (step < numSteps && stepPositions[step] == i)
            {
                const Double2 bandPeak = bandEnvelopes.getPeak();
                const Double2 referencePeak = referenceEnvelopes.getPeak();
                bandPeaks[step] = bandPeak[0];
                other.bandPeaks[step] = bandPeak[1];
                referencePeaks[step] = referencePeak[0];
                other.referencePeaks[step] = referencePeak[1];
                ++step;
            }
        }
    }

    // The parts of the set, for a loop that steps several sets in the lanes of one vector.
    BandFilter& getBandFilter() noexcept { return bandFilter; }
    TptFilter& getReferenceHighPass() noexcept { return referenceHighPass; }
    Envelope& getBandEnvelope() noexcept { return bandEnvelope; }
    Envelope& getReferenceEnvelope() noexcept { return referenceEnvelope; }
    void recordPeaks (int step, double bandPeak, double referencePeak) noexcept
    {
        bandPeaks[step] = bandPeak;
        referencePeaks[step] = referencePeak;
    }

    /** Converts the recorded peaks of numSteps steps to dB; silence reads -200 dB. */
    void computeLevels (int numSteps) noexcept;

    double getBandDb (int step) const noexcept { return bandDb[step]; }
    double getReferenceDb (int step) const noexcept { return referenceDb[step]; }


private:
    // filters and envelopes
    BandFilter bandFilter;
    TptFilter referenceHighPass { true };
    Envelope bandEnvelope, referenceEnvelope;

    // settings
    double rate = 48000.0;

    // per chunk
    double bandPeaks[maxStepsPerChunk] {};
    double referencePeaks[maxStepsPerChunk] {};
    double bandDb[maxStepsPerChunk] { -200.0, -200.0, -200.0, -200.0 };
    double referenceDb[maxStepsPerChunk] { -200.0, -200.0, -200.0, -200.0 };
};
} // namespace temolan
