#pragma once

// The one-pole and state-variable steps of the detector's filters, written once for a single
// filter (double) and for two filters stepped together in the lanes of a Double2. Both forms
// must give the same numbers to the bit, so the arithmetic is the same expression for both.

namespace temolan::dsp
{
inline double greaterOf (double a, double b) noexcept { return a > b ? a : b; }

/** One step of the trapezoidal state-variable filter: advances the two integrator states and
    returns the low-pass output; bandStage receives the stage the high-pass output is made from. */
template <typename Value>
inline Value tptStep (Value x, Value& s1, Value& s2, Value a1, Value a2, Value g, Value& bandStage) noexcept
{
    const Value p = a1 * s1 + a2 * (x - s2);
    const Value q = s2 + g * p;
    s1 = (p + p) - s1; // a doubling is exact as an addition, and needs no constant in every lane
    s2 = (q + q) - s2;
    bandStage = p;
    return q;
}

/** The high-pass output of a step, from its input, band stage and low-pass output. */
template <typename Value>
inline Value tptHighPass (Value x, Value k, Value bandStage, Value lowPass) noexcept
{
    return x - k * bandStage - lowPass;
}

/** The coefficients and states of one or more filters stepped together (Value a double or a vector
    of lanes), with the two outputs of a step. */
template <typename Value>
struct TptSteps
{
    Value a1, a2, g, k, s1, s2;

    inline Value processLowPass (Value x) noexcept
    {
        Value p;
        return tptStep (x, s1, s2, a1, a2, g, p);
    }

    inline Value processHighPass (Value x) noexcept
    {
        Value p;
        const Value q = tptStep (x, s1, s2, a1, a2, g, p);
        return tptHighPass (x, k, p, q);
    }
};

/** One step of the power envelope: two one-pole stages smooth the squared signal, and the peak
    follows any rise at once and falls back by the release coefficient. */
template <typename Value>
inline void envelopeStep (Value s, Value& e1, Value& e2, Value& peak, Value smoothing, Value release) noexcept
{
    e1 = e1 + smoothing * (s * s - e1);
    e2 = e2 + smoothing * (e1 - e2);
    peak = greaterOf (e2, peak + release * (e2 - peak));
}
} // namespace temolan::dsp
