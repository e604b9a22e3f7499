#pragma once

#include "engine/DspMath.h"
#include "engine/FilterCore.h"

namespace temolan
{
// Second-order state-variable filter in the topology-preserving (trapezoidal) form with
// Butterworth damping. Its type (high-pass or low-pass) is fixed at construction; a redesign
// keeps the integrator states so that a moving cut-off does not click.
class TptFilter : private temolan::dsp::TptSteps<double>
{
    using Steps = temolan::dsp::TptSteps<double>;

public:
    explicit TptFilter (bool isHighPass = false) noexcept
        : Steps { 1.0, 0.0, 0.0, 1.4142135623730951, 0.0, 0.0 }, highPass (isHighPass)
    {
    }

    /** Designs for cutoffHz (limited to 0.45 of the rate); does nothing when neither the
        limited cut-off nor the rate changed. */
    void design (double cutoffHz, double rate) noexcept;

    inline double processSample (double x) noexcept
    {
        return highPass ? processHighPass (x) : processLowPass (x);
    }

    /** The low-pass and the high-pass output, whatever the filter's type; for loops that know the type. */
    using Steps::processLowPass;
    using Steps::processHighPass;

    void clear() noexcept { s1 = s2 = 0.0; }
    void flushDenormals() noexcept
    {
        temolan::dsp::flushDenormal (s1);
        temolan::dsp::flushDenormal (s2);
    }
    bool isClear() const noexcept { return s1 == 0.0 && s2 == 0.0; }

    double getG() const noexcept { return g; }
    double getDesignedHz() const noexcept { return designedHz; }
    double getDesignedRate() const noexcept { return designedRate; }

    struct Coefficients
    {
        double a1, a2, g, k;
    };
    Coefficients getCoefficients() const noexcept { return { a1, a2, g, k }; }
    void getState (double& state1, double& state2) const noexcept { state1 = s1; state2 = s2; }
    void setState (double state1, double state2) noexcept { s1 = state1; s2 = state2; }

    /** The Pade approximation of the tangent that the design uses below pi/4. */
    static double padeTangent (double x) noexcept;

private:
    // The coefficients (a1, a2, g, k) and the states (s1, s2) are the steps' own.
    bool highPass = false;

    // last design
    double designedHz = -1.0, designedRate = -1.0;
};
} // namespace temolan
