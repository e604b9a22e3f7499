#include "engine/LinearPhaseSplit.h"

#include "engine/DelayRing.h"
#include "engine/DspMath.h"
#include "engine/InstructionPath.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace temolan
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double kaiserBeta = 6.0;
} // namespace

double LinearPhaseSplit::besselI0 (double x) noexcept
{
    const double quarterSquare = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 500; ++k)
    {
        term *= quarterSquare / ((double) k * (double) k);
        sum += term;
        if (term < 1.0e-12 * sum)
            break;
    }
    return sum;
}

void LinearPhaseSplit::prepare (double sampleRate, int numChannels)
{
    rate = sampleRate;
    length = temolan::dsp::roundHalfAway (sampleRate / 1000.0) | 1;
    centre = (length - 1) / 2;
    channels = std::clamp (numChannels, 1, 2);

    window.assign ((size_t) length, 0.0);
    work.assign ((size_t) length, 0.0);
    const double i0Beta = besselI0 (kaiserBeta);
    for (int i = 0; i < length; ++i)
    {
        const double b = length < 2 ? 0.0 : 2.0 * i / (double) (length - 1) - 1.0;
        window[(size_t) i] = besselI0 (kaiserBeta * std::sqrt (std::max (1.0 - b * b, 0.0))) / i0Beta;
    }

    for (auto& bank : taps)
        bank.assign ((size_t) length, 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        if (c < channels)
            history[c].assign ((size_t) (length + 39 + historySlack), 0.0f);
        else
            history[c].clear();
    }
    historyStart[0] = historyStart[1] = 0;
    activeBank = 0;
    designedHz = -1.0;
}

void LinearPhaseSplit::design (double crossoverHz) noexcept
{
    const double a = 2.0 * pi * crossoverHz / rate;

    work[(size_t) centre] = (a / pi) * window[(size_t) centre];
    const double twoCos = 2.0 * std::cos (a);
    double sinPrevious = 0.0;
    double sinCurrent = std::sin (a);
    for (int i = 1; i <= centre; ++i)
    {
        const double sinc = sinCurrent / (i * pi);
        work[(size_t) (centre + i)] = sinc * window[(size_t) (centre + i)];
        work[(size_t) (centre - i)] = sinc * window[(size_t) (centre - i)];
        const double sinNext = twoCos * sinCurrent - sinPrevious;
        sinPrevious = sinCurrent;
        sinCurrent = sinNext;
    }

    double sum = 0.0;
    for (double w : work)
        sum += w;
    const double normalise = 1.0 / sum;
    for (double& w : work)
        w *= normalise;

    // The complementary high-pass has exactly zero gain at 0 Hz.
    const int inactive = 1 - activeBank;
    auto& bank = taps[inactive];
    for (int j = 0; j < length; ++j)
        bank[(size_t) j] = j == centre ? (float) (1.0 - work[(size_t) j]) : (float) (-work[(size_t) j]);
    activeBank = inactive;
    designedHz = crossoverHz;
}

void LinearPhaseSplit::clearHistories() noexcept
{
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);
    historyStart[0] = historyStart[1] = 0;
}

void LinearPhaseSplit::refillHistory (int channel, const DelayRing& ring, int position) noexcept
{
    float* h = history[channel].data() + historyStart[channel];
    const int kept = length - 1;
    for (int i = 0; i < kept; ++i)
        h[i] = ring.at (position - kept + i);
}

void LinearPhaseSplit::appendInput (int channel, const DelayRing& ring, int position, int n) noexcept
{
    ring.read (position, n, history[channel].data() + historyStart[channel] + (length - 1));
}

namespace
{
// Tap-outer order keeps every output's sum in tap order (the plain form's rounding) while letting
// the compiler run the outputs side by side. Each lane multiplies and then adds, as the plain form
// does (or fuses the two, in the fused builds).
using Float16 = temolan::dsp::Lanes<float, 16>;

// Sixteen sums, each taking its product with one tap. (By reference: a vector this wide passed by
// value would change the calling convention between the builds.)
TEMOLAN_INLINE_LOOP inline void addProducts (Float16& sums, float tap, const float* x) noexcept
{
    sums = sums + tap * Float16::load (x);
}

// A whole chunk keeps its sums in registers from the first tap to the last: sums in an array
// would go to memory and back at every tap, one store-to-load wait after another.
static_assert (LinearPhaseSplit::maxChunk == 32, "a chunk is two vectors of sixteen");

TEMOLAN_INLINE_LOOP inline void convolveTapOuter (const float* input, const float* taps, int length, int n, float* band) noexcept
{
    if (n == LinearPhaseSplit::maxChunk)
    {
        Float16 low {}, high {};
        for (int j = 0; j < length; ++j)
        {
            const float tap = taps[j];
            const float* x = input - j;
            addProducts (low, tap, x);
            addProducts (high, tap, x + 16);
        }
        low.store (band);
        high.store (band + 16);
        return;
    }

    float acc[LinearPhaseSplit::maxChunk];
    for (int i = 0; i < n; ++i)
        acc[i] = 0.0f;
    for (int j = 0; j < length; ++j)
    {
        const float tap = taps[j];
        const float* x = input - j;
        for (int i = 0; i < n; ++i)
            acc[i] += tap * x[i];
    }
    for (int i = 0; i < n; ++i)
        band[i] = acc[i];
}

// Both channels in one pass: their sums are independent, so each one's additions wait less for
// the one before. Every sum still runs in tap order.
TEMOLAN_INLINE_LOOP inline void convolvePairTapOuter (const float* input0, const float* input1, const float* taps, int length, int n,
                                  float* band0, float* band1) noexcept
{
    if (n == LinearPhaseSplit::maxChunk)
    {
        Float16 low0 {}, high0 {}, low1 {}, high1 {};
        for (int j = 0; j < length; ++j)
        {
            const float tap = taps[j];
            const float* x0 = input0 - j;
            const float* x1 = input1 - j;
            addProducts (low0, tap, x0);
            addProducts (high0, tap, x0 + 16);
            addProducts (low1, tap, x1);
            addProducts (high1, tap, x1 + 16);
        }
        low0.store (band0);
        high0.store (band0 + 16);
        low1.store (band1);
        high1.store (band1 + 16);
        return;
    }

    float acc0[LinearPhaseSplit::maxChunk];
    float acc1[LinearPhaseSplit::maxChunk];
    for (int i = 0; i < n; ++i)
        acc0[i] = acc1[i] = 0.0f;
    for (int j = 0; j < length; ++j)
    {
        const float tap = taps[j];
        const float* x0 = input0 - j;
        const float* x1 = input1 - j;
        for (int i = 0; i < n; ++i)
        {
            acc0[i] += tap * x0[i];
            acc1[i] += tap * x1[i];
        }
    }
    for (int i = 0; i < n; ++i)
    {
        band0[i] = acc0[i];
        band1[i] = acc1[i];
    }
}
} // namespace

void LinearPhaseSplit::convolve (int channel, int n, float* band) const noexcept
{
    const float* input = history[channel].data() + historyStart[channel] + (length - 1);
    const float* t = taps[activeBank].data();
    // Each path's build fuses each product and its addition where its instructions can.
    temolan::dsp::onCurrentPath ([=] () TEMOLAN_INLINE_LOOP { convolveTapOuter (input, t, length, n, band); });
}

void LinearPhaseSplit::advance (int channel, int n) noexcept
{
    // The window slides along the buffer and is moved back to the start only when the next chunk
    // would not fit behind it.
    auto& h = history[channel];
    int start = historyStart[channel] + n;
    if (start + (length - 1) + maxChunk > (int) h.size())
    {
        std::memmove (h.data(), h.data() + start, sizeof (float) * (size_t) (length - 1));
        start = 0;
    }
    historyStart[channel] = start;
}

void LinearPhaseSplit::convolvePair (int n, float* band0, float* band1) const noexcept
{
    const float* input0 = history[0].data() + historyStart[0] + (length - 1);
    const float* input1 = history[1].data() + historyStart[1] + (length - 1);
    const float* t = taps[activeBank].data();
    temolan::dsp::onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        convolvePairTapOuter (input0, input1, t, length, n, band0, band1);
    });
}
} // namespace temolan
