#pragma once

#include "engine/DspMath.h"
#include "engine/FilterCore.h"

namespace temolan
{
// Power envelope of the detector: two one-pole stages smooth the squared signal, and a peak
// follows any rise at once and falls back slowly.
class Envelope
{
public:
    void setCoefficients (double smoothing, double peakRelease) noexcept
    {
        smoothingCoefficient = smoothing;
        peakReleaseCoefficient = peakRelease;
    }

    inline void processSample (double s) noexcept
    {
        temolan::dsp::envelopeStep (s, e1, e2, peak, smoothingCoefficient, peakReleaseCoefficient);
    }

    double getPeak() const noexcept { return peak; }
    double getSmoothingCoefficient() const noexcept { return smoothingCoefficient; }
    double getPeakReleaseCoefficient() const noexcept { return peakReleaseCoefficient; }
    void getState (double& smoothed1, double& smoothed2, double& held) const noexcept
    {
        smoothed1 = e1;
        smoothed2 = e2;
        held = peak;
    }
    void setState (double smoothed1, double smoothed2, double held) noexcept
    {
        e1 = smoothed1;
        e2 = smoothed2;
        peak = held;
    }

    void clear() noexcept { e1 = e2 = peak = 0.0; }

    void flushDenormals() noexcept
    {
        temolan::dsp::flushDenormal (e1);
        temolan::dsp::flushDenormal (e2);
        temolan::dsp::flushDenormal (peak);
    }

private:
    // coefficients
    double smoothingCoefficient = 0.0;
    double peakReleaseCoefficient = 0.0;

    // state
    double e1 = 0.0, e2 = 0.0, peak = 0.0;
};
} // namespace temolan
