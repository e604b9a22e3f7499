/*
 * Steps two TPT filters, or two envelopes, at once in the two lanes of a Double2 for the length of
 * one loop. A pair's constructor gathers each object's coefficients and states into the lanes. The
 * loop then runs them through the shared steps of FilterCore, and the destructor writes the states
 * back. Stepping the objects directly while a pair holds them would be overwritten when the pair
 * is destroyed.
 */
#pragma once

#include "engine/Lanes.h"
#include "engine/Envelope.h"
#include "engine/FilterCore.h"
#include "engine/TptFilter.h"

namespace temolan
{
// Two filters (or two envelopes) stepped together as the two lanes of a Double2. Each pair
// takes the states of its objects on construction and hands them back on destruction, so it
// lives for one loop over a chunk.
class TptFilterPair : public temolan::dsp::TptSteps<Double2>
{
public:
    TptFilterPair (TptFilter& lane0Filter, TptFilter& lane1Filter) noexcept : first (lane0Filter), second (lane1Filter)
    {
        const auto c0 = first.getCoefficients();
        const auto c1 = second.getCoefficients();
        // Lane 0 holds the first filter and lane 1 the second, in every coefficient and state
        // alike.
        a1 = Double2::of (c0.a1, c1.a1);
        a2 = Double2::of (c0.a2, c1.a2);
        g = Double2::of (c0.g, c1.g);
        k = Double2::of (c0.k, c1.k);
        double s10, s20, s11, s21;
        first.getState (s10, s20);
        second.getState (s11, s21);
        s1 = Double2::of (s10, s11);
        s2 = Double2::of (s20, s21);
    }

    // Only the states go back. A coefficient changed in a filter while the pair lives has no
    // effect on the pair's steps.
    ~TptFilterPair()
    {
        first.setState (s1[0], s2[0]);
        second.setState (s1[1], s2[1]);
    }

    // A copy would write the same states back twice, and the later write would win.
    TptFilterPair (const TptFilterPair&) = delete;
    TptFilterPair& operator= (const TptFilterPair&) = delete;

private:
    TptFilter& first;
    TptFilter& second;
};

class EnvelopePair
{
public:
    EnvelopePair (Envelope& lane0Envelope, Envelope& lane1Envelope) noexcept : first (lane0Envelope), second (lane1Envelope)
    {
        smoothing = Double2::of (first.getSmoothingCoefficient(), second.getSmoothingCoefficient());
        release = Double2::of (first.getPeakReleaseCoefficient(), second.getPeakReleaseCoefficient());
        double a0, b0, c0, a1, b1, c1;
        first.getState (a0, b0, c0);
        second.getState (a1, b1, c1);
        e1 = Double2::of (a0, a1);
        e2 = Double2::of (b0, b1);
        peak = Double2::of (c0, c1);
    }

    ~EnvelopePair()
    {
        first.setState (e1[0], e2[0], peak[0]);
        second.setState (e1[1], e2[1], peak[1]);
    }

    EnvelopePair (const EnvelopePair&) = delete;
    EnvelopePair& operator= (const EnvelopePair&) = delete;

    inline void processSample (Double2 s) noexcept
    {
        temolan::dsp::envelopeStep (s, e1, e2, peak, smoothing, release);
    }

    Double2 getPeak() const noexcept { return peak; }

private:
    Envelope& first;
    Envelope& second;
    Double2 smoothing, release, e1, e2, peak;
};
} // namespace temolan
