#include "processor/BandMeter.h"

#include "engine/Lanes.h"
#include "engine/DspMath.h"
#include "engine/InstructionPath.h"
#include "engine/LevelDb.h"
#include "engine/SampleCopy.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace temolan
{
namespace
{
// A frame of 5 ms; beyond this rate the frame length would leave the int range.
constexpr double maximumFrameRate = 1.0e9;

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

void BandMeter::prepare (double newSampleRate) noexcept
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 48000.0;

    designedFrequency = 0.0f; // the next process designs the filters
    reset();

    // Half a sample of frame rounds to even: 220.5 samples at 44.1 kHz gives 220.
    const double samples = std::nearbyint (0.005 * juce::jmin (sampleRate, maximumFrameRate));
    frameLength = juce::jmax (16, (int) samples);
}

void BandMeter::reset() noexcept
{
    pendingCount = 0;
    dryHighPass.clearState();
    outputHighPass.clearState();
    frameSamples = 0;
    dryPeak = bandPeak = outputBandPeak = 0.0f;
    minGainReductionDb = 0.0f;
    frameActive = false;
    frameListening = false;
    inEvent = false;
    eventDeepestDb = 0.0f;
}

float BandMeter::gainToDb (float x) noexcept
{
    // An infinite peak only comes from broken input; it must not draw off the scale.
    return std::isfinite (x) ? temolan::peakToDb (x) : temolan::silenceDb;
}

void BandMeter::updateFilters (float frequency) noexcept
{
    const double f = frequency < 20.0f ? 20.0 : juce::jmin ((double) frequency, temolan::dsp::highestCutoffPerRate * sampleRate);
    const double w = juce::MathConstants<double>::twoPi * f / sampleRate;
    const double cosw = std::cos (w);
    const double alpha = std::sin (w) / std::sqrt (2.0);
    const double norm = 1.0 + alpha;

    Biquad design;
    design.b0 = (1.0 + cosw) / 2.0 / norm;
    design.b1 = -(1.0 + cosw) / norm;
    design.b2 = design.b0;
    design.a1 = -2.0 * cosw / norm;
    design.a2 = (1.0 - alpha) / norm;

    // Coefficients change, the states carry on: a moving band must not click the meter.
    for (auto* filter : { &dryHighPass, &outputHighPass })
    {
        filter->b0 = design.b0;
        filter->b1 = design.b1;
        filter->b2 = design.b2;
        filter->a1 = design.a1;
        filter->a2 = design.a2;
    }

    designedFrequency = frequency;
}

void BandMeter::clearFrame() noexcept
{
    frameSamples = 0;
    dryPeak = bandPeak = outputBandPeak = 0.0f;
    minGainReductionDb = 0.0f;
    maxDetectorDb = -120.0f;
    frameActive = false;
    frameListening = false;
}

void BandMeter::pushFrame() noexcept
{
    MeterFrame frame;
    frame.inputDb = gainToDb (dryPeak);
    frame.bandDb = gainToDb (bandPeak);
    frame.outputBandDb = gainToDb (outputBandPeak);
    const float difference = frame.outputBandDb - frame.bandDb;
    frame.bandReductionDb = (frame.bandDb > -80.0f && difference < 0.0f && ! frameListening) ? difference : 0.0f;
    frame.gainReductionDb = minGainReductionDb;
    frame.detectorDb = maxDetectorDb;
    frame.active = frameActive;
    frame.listening = frameListening;

    frames.push (&frame, 1);
    clearFrame();
}

// The two high-passes on processors with FMA, four samples a step, then two, then one. With the
// output substituted, a step of one sample is z1' = c1 x - a1 z1 + z2, z2' = c2 x - a2 z1
// (c1 = b1 - a1 b0, c2 = b2 - a2 b0); steps of several samples reach z(n + 4) or z(n + 2) through a
// chain two multiply-adds long, where the sample-by-sample form waits on four operations a sample.
// The meter reads the same within rounding.
// This file is compiled with fusion allowed; the plain build below has no FMA in its target.
struct BandMeterPaths
{
    static TEMOLAN_INLINE_LOOP inline void filter (BandMeter& m, const float* dry, const float* output, int n) noexcept
    {
        const auto& d = m.dryHighPass;
        const auto& o = m.outputHighPass;
        const Double2 b0 = Double2::of (d.b0, o.b0), a1 = Double2::of (d.a1, o.a1);
        const Double2 a2 = Double2::of (d.a2, o.a2);
        const Double2 c1 = Double2::of (d.b1 - d.a1 * d.b0, o.b1 - o.a1 * o.b0);
        const Double2 c2 = Double2::of (d.b2 - d.a2 * d.b0, o.b2 - o.a2 * o.b0);
        Double2 z1 = Double2::of (d.z1, o.z1), z2 = Double2::of (d.z2, o.z2);
        // The peaks stay in double and are rounded once: rounding to float keeps the order of
        // magnitudes, so the largest rounded |y| is the rounded largest |y|. A NaN never takes a
        // peak's place.
        Double2 peak = Double2::broadcast (0.0);
        const auto keepPeak = [&] (Double2 magnitude) TEMOLAN_INLINE_LOOP { peak = greaterOf (magnitude, peak); };
        int j = 0;

        // With s = (z1, z2), one sample is s' = A s + B x with A = [[p, 1], [q, 0]] (p = -a1,
        // q = -a2) and B = (c1, c2), and y = z1 + b0 x. k samples make
        // z(n + k) = A^k s + A^(k-1) B x0 + ... + B x(k-1): two multiply-adds after the state whatever
        // k is, and each y is the first row of a power of A on s plus its inputs.
        const Double2 zero = Double2::broadcast (0.0);
        const Double2 p = zero - a1, q = zero - a2;
        // A^2, the first row of A^3 and the whole of A^4 (each row by the one before: r A = (r0 p + r1 q, r0)).
        const Double2 a2First0 = p * p + q, a2First1 = p;
        const Double2 a2Second0 = q * p, a2Second1 = q;
        const Double2 a3First0 = a2First0 * p + a2First1 * q, a3First1 = a2First0;
        const Double2 a3Second0 = a2Second0 * p + a2Second1 * q, a3Second1 = a2Second0;
        const Double2 a4First0 = a3First0 * p + a3First1 * q, a4First1 = a3First0;
        const Double2 a4Second0 = a3Second0 * p + a3Second1 * q, a4Second1 = a3Second0;
        // A^k B for k = 1 to 3.
        const Double2 ab0 = p * c1 + c2, ab1 = q * c1;
        const Double2 a2b0 = p * ab0 + ab1, a2b1 = q * ab0;
        const Double2 a3b0 = p * a2b0 + a2b1, a3b1 = q * a2b0;

        // Four samples a step, for the long stretches.
        for (; j + 4 <= n; j += 4)
        {
            const Double2 x0 = Double2::of ((double) dry[j], (double) output[j]);
            const Double2 x1 = Double2::of ((double) dry[j + 1], (double) output[j + 1]);
            const Double2 x2 = Double2::of ((double) dry[j + 2], (double) output[j + 2]);
            const Double2 x3 = Double2::of ((double) dry[j + 3], (double) output[j + 3]);
            const Double2 y0 = b0 * x0 + z1;
            const Double2 y1 = (p * z1 + z2) + (c1 * x0 + b0 * x1);
            const Double2 y2 = (a2First0 * z1 + a2First1 * z2) + (ab0 * x0 + (c1 * x1 + b0 * x2));
            const Double2 y3 = (a3First0 * z1 + a3First1 * z2) + (a2b0 * x0 + (ab0 * x1 + (c1 * x2 + b0 * x3)));
            const Double2 in1 = (a3b0 * x0 + a2b0 * x1) + (ab0 * x2 + c1 * x3);
            const Double2 in2 = (a3b1 * x0 + a2b1 * x1) + (ab1 * x2 + c2 * x3);
            const Double2 next1 = a4First0 * z1 + (a4First1 * z2 + in1);
            const Double2 next2 = a4Second0 * z1 + (a4Second1 * z2 + in2);
            z1 = next1;
            z2 = next2;
            // A NaN reaches every later output of the step, so the later one goes first in each pair.
            const Double2 early = greaterOf (magnitudeOf (y1), magnitudeOf (y0));
            const Double2 late = greaterOf (magnitudeOf (y3), magnitudeOf (y2));
            keepPeak (greaterOf (late, early));
        }

        for (; j + 2 <= n; j += 2)
        {
            const Double2 x0 = Double2::of ((double) dry[j], (double) output[j]);
            const Double2 x1 = Double2::of ((double) dry[j + 1], (double) output[j + 1]);
            const Double2 y0 = b0 * x0 + z1;
            const Double2 between = (c1 * x0 + z2) - a1 * z1; // z1(n + 1)
            const Double2 y1 = b0 * x1 + between;
            const Double2 next1 = a2First0 * z1 + (a2First1 * z2 + (c1 * x1 + ab0 * x0));
            const Double2 next2 = a2Second0 * z1 + (a2Second1 * z2 + (c2 * x1 + ab1 * x0));
            z1 = next1;
            z2 = next2;
            keepPeak (magnitudeOf (y0));
            keepPeak (magnitudeOf (y1));
        }
        for (; j < n; ++j)
        {
            const Double2 x = Double2::of ((double) dry[j], (double) output[j]);
            const Double2 y = b0 * x + z1;
            const Double2 next1 = (c1 * x + z2) - a1 * z1;
            z2 = c2 * x - a2 * z1;
            z1 = next1;
            keepPeak (magnitudeOf (y));
        }
        m.dryHighPass.z1 = z1[0];
        m.outputHighPass.z1 = z1[1];
        m.dryHighPass.z2 = z2[0];
        m.outputHighPass.z2 = z2[1];
        m.bandPeak = juce::jmax (m.bandPeak, (float) peak[0]);
        m.outputBandPeak = juce::jmax (m.outputBandPeak, (float) peak[1]);
    }
};

void BandMeter::processStretch (const float* dry, const float* output, int n) noexcept
{
    temolan::dsp::onCurrentPath ([=] (auto path) TEMOLAN_INLINE_LOOP {
        using Float2 = temolan::dsp::Lanes<float, 2>;
        using Float4 = temolan::dsp::Lanes<float, 4>;
        float peak = dryPeak;
        int i = 0;
        {
            // A running maximum of magnitudes does not depend on the order it is taken in.
            Float4 lanes = Float4::broadcast (peak);
            for (; i + 4 <= n; i += 4)
                lanes = greaterOf (magnitudeOf (Float4::load (dry + i)), lanes);
            for (int lane = 0; lane < Float4::size; ++lane)
                peak = juce::jmax (peak, lanes[lane]);
        }
        for (; i < n; ++i)
            peak = juce::jmax (peak, std::abs (dry[i]));
        dryPeak = peak;

        if constexpr (decltype (path)::value != temolan::dsp::InstructionPath::plain)
        {
            BandMeterPaths::filter (*this, dry, output, n);
        }
        else
        {
            // The two filters sample by sample in the lanes of one pair, each lane the arithmetic of
            // Biquad::processSample; each peak lane keeps |(float) y| > peak ? |(float) y| : peak.
            const auto& d = dryHighPass;
            const auto& o = outputHighPass;
            const Double2 b0 = Double2::of (d.b0, o.b0), b1 = Double2::of (d.b1, o.b1), b2 = Double2::of (d.b2, o.b2);
            const Double2 a1 = Double2::of (d.a1, o.a1), a2 = Double2::of (d.a2, o.a2);
            Double2 z1 = Double2::of (d.z1, o.z1), z2 = Double2::of (d.z2, o.z2);
            Float2 peaks = Float2::of (bandPeak, outputBandPeak);
            for (int j = 0; j < n; ++j)
            {
                const Double2 x = Double2::of ((double) dry[j], (double) output[j]);
                const Double2 y = b0 * x + z1;
                z1 = (b1 * x - a1 * y) + z2;
                z2 = b2 * x - a2 * y;
                peaks = greaterOf (magnitudeOf (Float2 { __builtin_convertvector (y.v, Float2::Vector) }), peaks);
            }
            dryHighPass.z1 = z1[0];
            outputHighPass.z1 = z1[1];
            dryHighPass.z2 = z2[0];
            outputHighPass.z2 = z2[1];
            bandPeak = peaks[0];
            outputBandPeak = peaks[1];
        }
    });
}

// Built into both of its callers: nearly every call of a small host block is one short copy.
TEMOLAN_INLINE_LOOP inline void BandMeter::append (const float* dry, const float* output, int n) noexcept
{
    // Whatever does not fit fills the wait, which is then filtered to make room.
    while (n > pendingCapacity - pendingCount)
    {
        const int room = pendingCapacity - pendingCount;
        temolan::dsp::copyShort (pendingDry + pendingCount, dry, room);
        temolan::dsp::copyShort (pendingOutput + pendingCount, output, room);
        pendingCount = pendingCapacity;
        dry += room;
        output += room;
        n -= room;
        filterPending();
    }
    temolan::dsp::copyShort (pendingDry + pendingCount, dry, n);
    temolan::dsp::copyShort (pendingOutput + pendingCount, output, n);
    pendingCount += n;
}

void BandMeter::process (const float* dry, const float* output, int numSamples, float frequency,
                         float gainReductionDb, float detectorDb, bool active, bool listening) noexcept
{
    // Look before taking: the exchange is a locked instruction, and a request is rare.
    if (resetRequested.load (std::memory_order_relaxed) && resetRequested.exchange (false))
    {
        totalCutDb = 0.0;
        eventCount.store (0, std::memory_order_relaxed);
        averageCutDb.store (0.0f, std::memory_order_relaxed);
        deepestCutDb.store (0.0f, std::memory_order_relaxed);
        inEvent = false;
        eventDeepestDb = 0.0f;
    }

    if (std::abs (frequency - designedFrequency) > 0.5f)
    {
        // The waiting samples were heard with the band as it was.
        filterPending();
        updateFilters (frequency);
    }

    // A broken read-out must not poison the statistics for good.
    const float m = juce::jmin (finiteOr (gainReductionDb, 0.0f), 0.0f);
    detectorDb = finiteOr (detectorDb, -120.0f);

    if (active)
    {
        inEvent = true;
        eventDeepestDb = juce::jmin (m, eventDeepestDb);
    }
    else if (inEvent)
    {
        inEvent = false;

        // Only a cut deeper than 0.05 dB counts as an event.
        if (eventDeepestDb < -0.05f)
        {
            const int count = eventCount.load (std::memory_order_relaxed) + 1;
            totalCutDb += eventDeepestDb;
            eventCount.store (count, std::memory_order_relaxed);
            averageCutDb.store ((float) (totalCutDb / count), std::memory_order_relaxed);
            deepestCutDb.store (juce::jmin (eventDeepestDb, deepestCutDb.load (std::memory_order_relaxed)),
                                std::memory_order_relaxed);
        }

        eventDeepestDb = 0.0f;
    }

    if (dry == nullptr || output == nullptr)
        numSamples = 0;

    if (numSamples < frameLength - frameSamples)
    {
        // Nearly every call of a small host block: no frame ends in it.
        append (dry, output, numSamples);
        frameSamples += numSamples;
    }
    else
    {
        // The samples up to each frame end run through the filters as one loop when the frame ends.
        // The two high-passes share their design and run as the lanes of one filter; each lane does
        // the plain filter's arithmetic, and each peak lane keeps a > peak ? a : peak, so the frames
        // are those of the sample-by-sample form.
        for (int i = 0; i < numSamples;)
        {
            // A frame already at its length (only after a shorter frame length) ends on the next sample.
            const int stretch = juce::jmin (numSamples - i, frameLength - frameSamples);
            const int taken = juce::jmax (1, stretch);
            append (dry + i, output + i, taken);
            i += taken;
            frameSamples = frameSamples + taken;

            if (frameSamples >= frameLength)
            {
                filterPending();
                minGainReductionDb = juce::jmin (m, minGainReductionDb);
                maxDetectorDb = juce::jmax (detectorDb, maxDetectorDb);
                frameActive = frameActive || active;
                frameListening = frameListening || listening;
                pushFrame();
            }
        }
    }

    minGainReductionDb = juce::jmin (m, minGainReductionDb);
    maxDetectorDb = juce::jmax (detectorDb, maxDetectorDb);
    frameActive = frameActive || active;
    frameListening = frameListening || listening;
}

void BandMeter::filterPending() noexcept
{
    if (pendingCount == 0)
        return;
    processStretch (pendingDry, pendingOutput, pendingCount);
    pendingCount = 0;

    // A non-finite sample would leave the filters ringing NaN until the next reset; the frames
    // after the one it came in read from a clear state.
    if (! (std::isfinite (dryHighPass.z1) && std::isfinite (dryHighPass.z2)
           && std::isfinite (outputHighPass.z1) && std::isfinite (outputHighPass.z2)))
    {
        dryHighPass.clearState();
        outputHighPass.clearState();
    }
}
} // namespace temolan
