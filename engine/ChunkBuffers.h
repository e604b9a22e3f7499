#pragma once

#include "engine/DspMath.h"

#include <algorithm>

namespace temolan
{
// The samples of the chunk in flight (at most one control period of 32): the scrubbed input, the
// dry signal delayed by the latency, the detector inputs, the bands that the routings cut from,
// the listen band and the gains of each 8-sample step ramped sample by sample. Written and read
// within one chunk; nothing here outlives it but what the next chunk overwrites.
class ChunkBuffers
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int maxLength = 32;

    /** The gain arrays: one for linked (and mid) stereo, one per channel, one for the side. */
    enum GainArray { linkedGain = 0, leftGain = 1, rightGain = 2, sideGain = 3, numGainArrays = 4 };

    /** The channels of the call this chunk belongs to (the prepared ones may be more). */
    void setNumChannels (int n) noexcept      { channels = n; }
    int getNumChannels() const noexcept       { return channels; }

    /** Whether every gain of the chunk's sounding arrays is 1, so the wet signal is the dry one. */
    void setUnityGain (bool unity) noexcept   { unityGain = unity; }
    bool isUnityGain() const noexcept         { return unityGain; }

    /** Copies the caller's samples, non-finite ones as silence; prepared channels beyond the
        call's take silence, so that every delay ring stays in step. */
    TEMOLAN_INLINE_LOOP inline void scrub (const float* const* input, int offset, int n, int numPrepared) noexcept
    {
        for (int c = 0; c < channels; ++c)
        {
            const float* in = input[c] + offset;
            for (int i = 0; i < n; ++i)
                scrubbedSamples[c][i] = dsp::isNonFinite (in[i]) ? 0.0f : in[i];
        }
        for (int c = channels; c < numPrepared; ++c)
            std::fill (scrubbedSamples[c], scrubbedSamples[c] + n, 0.0f);
    }

    /** The detectors' inputs: the middle of the scrubbed channels and, when side is set, their side. */
    TEMOLAN_INLINE_LOOP inline void mixDetectorInputs (int n, bool side) noexcept
    {
        if (channels == 1)
        {
            for (int i = 0; i < n; ++i)
                detectorSamples[i] = (double) scrubbedSamples[0][i];
        }
        else
        {
            for (int i = 0; i < n; ++i)
                detectorSamples[i] = ((double) scrubbedSamples[0][i] + (double) scrubbedSamples[1][i]) / 2.0;
            if (side)
                for (int i = 0; i < n; ++i)
                    sideSamples[i] = ((double) scrubbedSamples[0][i] - (double) scrubbedSamples[1][i]) / 2.0;
        }
        if (side && channels == 1)
            std::fill (sideSamples, sideSamples + n, 0.0);
    }

    /** Points each channel at its own gain array or both at the linked one. */
    void useGainsPerChannel (bool perChannel) noexcept
    {
        channelGains[0] = gainArrays[perChannel ? leftGain : linkedGain];
        channelGains[1] = gainArrays[perChannel ? rightGain : linkedGain];
    }

    const float* scrubbed (int c) const noexcept    { return scrubbedSamples[c]; }
    float* dry (int c) noexcept                     { return drySamples[c]; }
    const float* dry (int c) const noexcept         { return drySamples[c]; }
    float* iirBand (int c) noexcept                 { return iirBandSamples[c]; }
    float* firBand (int c) noexcept                 { return firBandSamples[c]; }
    /** The band a routing cuts from: the linear-phase one or the crossover's. */
    const float* band (bool fir, int c) const noexcept { return fir ? firBandSamples[c] : iirBandSamples[c]; }
    float* listenBand (int c) noexcept              { return listenBandSamples[c]; }
    const float* listenBand (int c) const noexcept  { return listenBandSamples[c]; }
    float* gain (int array) noexcept                { return gainArrays[array]; }
    const float* gain (int array) const noexcept    { return gainArrays[array]; }
    const float* channelGain (int c) const noexcept { return channelGains[c]; }
    const double* detectorInput() const noexcept    { return detectorSamples; }
    const double* sideInput() const noexcept        { return sideSamples; }
    double* channelInput (int c) noexcept           { return channelSamples[c]; }
    float* measurementBand() noexcept               { return measurementBandSamples; }

private:
    int channels = 0;
    bool unityGain = true;
    float scrubbedSamples[maxChannels][maxLength] {};
    float drySamples[maxChannels][maxLength] {};
    float iirBandSamples[maxChannels][maxLength] {};
    float firBandSamples[maxChannels][maxLength] {};
    float listenBandSamples[maxChannels][maxLength] {};
    float gainArrays[numGainArrays][maxLength] {};
    const float* channelGains[maxChannels] { gainArrays[linkedGain], gainArrays[linkedGain] };
    double detectorSamples[maxLength] {};
    double sideSamples[maxLength] {};
    double channelSamples[maxChannels][maxLength] {};
    float measurementBandSamples[maxLength] {};
};
} // namespace temolan
