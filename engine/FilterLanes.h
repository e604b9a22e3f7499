#pragma once

#include "engine/Envelope.h"
#include "engine/FilterCore.h"
#include "engine/Lanes.h"
#include "engine/TptFilter.h"

#include <cstddef>

namespace temolan
{
// Up to eight filters (or four envelopes) of one kind stepped together in the lanes of one vector.
// A lane runs exactly the arithmetic of the single filter, so every lane gives the bits that the
// filter's own step gives; what changes is that one instruction steps them all. Lanes are attached
// to filters for one loop: attaching loads the filter's coefficients and states, detaching (or the
// end of the loop) hands the states back. A lane left free steps zeros and touches no filter.
template <int N>
using DoubleLanes = temolan::dsp::Lanes<double, N>;

template <int N>
class TptFilterLanes : public temolan::dsp::TptSteps<DoubleLanes<N>>
{
    using Steps = temolan::dsp::TptSteps<DoubleLanes<N>>;
    using Steps::a1, Steps::a2, Steps::g, Steps::k, Steps::s1, Steps::s2;

public:
    using Lanes = DoubleLanes<N>;

    TptFilterLanes() noexcept
    {
        // A free lane: no integration (g = 0) and zero states, so it stays at zero.
        a1 = Lanes::broadcast (1.0);
        a2 = g = k = s1 = s2 = Lanes::broadcast (0.0);
    }

    ~TptFilterLanes()
    {
        for (int lane = 0; lane < N; ++lane)
            detach (lane);
    }

    TptFilterLanes (const TptFilterLanes&) = delete;
    TptFilterLanes& operator= (const TptFilterLanes&) = delete;

    void attach (int lane, TptFilter& filter) noexcept
    {
        const auto c = filter.getCoefficients();
        a1.v[(size_t) lane] = c.a1;
        a2.v[(size_t) lane] = c.a2;
        g.v[(size_t) lane] = c.g;
        k.v[(size_t) lane] = c.k;
        double state1, state2;
        filter.getState (state1, state2);
        s1.v[(size_t) lane] = state1;
        s2.v[(size_t) lane] = state2;
        filters[(size_t) lane] = &filter;
    }

    /** Hands the lane's states back to its filter; the lane then steps without it. */
    void detach (int lane) noexcept
    {
        if (filters[(size_t) lane] == nullptr)
            return;
        filters[(size_t) lane]->setState (s1.v[(size_t) lane], s2.v[(size_t) lane]);
        filters[(size_t) lane] = nullptr;
    }

private:
    TptFilter* filters[(size_t) N] {};
};

template <int N>
class EnvelopeLanes
{
public:
    using Lanes = DoubleLanes<N>;

    EnvelopeLanes() noexcept
    {
        smoothing = release = e1 = e2 = peak = Lanes::broadcast (0.0);
    }

    ~EnvelopeLanes()
    {
        for (int lane = 0; lane < N; ++lane)
            if (envelopes[(size_t) lane] != nullptr)
                envelopes[(size_t) lane]->setState (e1.v[(size_t) lane], e2.v[(size_t) lane], peak.v[(size_t) lane]);
    }

    EnvelopeLanes (const EnvelopeLanes&) = delete;
    EnvelopeLanes& operator= (const EnvelopeLanes&) = delete;

    void attach (int lane, Envelope& envelope) noexcept
    {
        smoothing.v[(size_t) lane] = envelope.getSmoothingCoefficient();
        release.v[(size_t) lane] = envelope.getPeakReleaseCoefficient();
        double a, b, c;
        envelope.getState (a, b, c);
        e1.v[(size_t) lane] = a;
        e2.v[(size_t) lane] = b;
        peak.v[(size_t) lane] = c;
        envelopes[(size_t) lane] = &envelope;
    }

    inline void processSample (Lanes s) noexcept
    {
        temolan::dsp::envelopeStep (s, e1, e2, peak, smoothing, release);
    }

    Lanes getPeak() const noexcept { return peak; }

private:
    Envelope* envelopes[(size_t) N] {};
    Lanes smoothing, release, e1, e2, peak;
};
} // namespace temolan
