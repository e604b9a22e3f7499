#pragma once

#include "engine/Envelope.h"
#include "engine/FilterCore.h"
#include "engine/TptFilter.h"

#include <cstddef>

// Up to eight filters (or four envelopes) of one kind stepped together in the lanes of one vector.
// A lane runs exactly the arithmetic of the single filter, so every lane gives the bits that the
// filter's own step gives; what changes is that one instruction steps them all. Lanes are attached
// to filters for one loop: attaching loads the filter's coefficients and states, detaching (or the
// end of the loop) hands the states back. A lane left free steps zeros and touches no filter.
template <int N>
struct VectorOfDoubles;
template <>
struct VectorOfDoubles<4>
{
    typedef double Type __attribute__ ((vector_size (32)));
};
template <>
struct VectorOfDoubles<8>
{
    typedef double Type __attribute__ ((vector_size (64)));
};

template <int N>
struct DoubleLanes
{
    using Vector = typename VectorOfDoubles<N>::Type;
    Vector v;

    static DoubleLanes broadcast (double x) noexcept
    {
        DoubleLanes r;
        for (int i = 0; i < N; ++i)
            r.v[(size_t) i] = x;
        return r;
    }

    template <typename... Values>
    static DoubleLanes of (Values... values) noexcept
    {
        static_assert (sizeof...(Values) == N, "one value a lane");
        return { Vector { values... } };
    }

    /** Lanes below `first` from a, the others from b. */
    template <int first>
    static DoubleLanes blend (DoubleLanes a, DoubleLanes b) noexcept;

    double operator[] (int lane) const noexcept { return v[(size_t) lane]; }

    friend DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) noexcept { return { a.v + b.v }; }
    friend DoubleLanes operator- (DoubleLanes a, DoubleLanes b) noexcept { return { a.v - b.v }; }
    friend DoubleLanes operator* (DoubleLanes a, DoubleLanes b) noexcept { return { a.v * b.v }; }

    /** Per lane: a > b ? a : b. */
    friend DoubleLanes greaterOf (DoubleLanes a, DoubleLanes b) noexcept { return { a.v > b.v ? a.v : b.v }; }
};

template <>
template <int first>
inline DoubleLanes<4> DoubleLanes<4>::blend (DoubleLanes<4> a, DoubleLanes<4> b) noexcept
{
    static_assert (first == 2, "the blend the detector uses");
    return { __builtin_shufflevector (a.v, b.v, 0, 1, 6, 7) };
}

template <>
template <int first>
inline DoubleLanes<8> DoubleLanes<8>::blend (DoubleLanes<8> a, DoubleLanes<8> b) noexcept
{
    static_assert (first == 5, "the blend the detector uses");
    return { __builtin_shufflevector (a.v, b.v, 0, 1, 2, 3, 4, 13, 14, 15) };
}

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
