// The output pass of DeEsserEngine: from the chunk's buffers to the written output, and the
// signal the routing removed for the measured reduction.

#include "engine/OutputRouting.h"

#include "engine/InstructionPath.h"
#include "engine/SampleCopy.h"

namespace temolan
{
using namespace temolan::dsp;

// With immediately the fade takes the code at once; otherwise the code becomes the fade's target,
// which write then reaches by advancing the fade one step per sample frame.
void OutputRouting::select (int code, bool immediately) noexcept
{
    if (immediately)
        fade.setImmediate (code);
    else
        fade.setTarget (code);
}

// Each flag is the OR over every slot that sounds, so while a fade is running either routing can
// set it.
OutputRouting::Sounding OutputRouting::sounding() const noexcept
{
    Sounding s;
    for (int slot = 0; slot < RoutingFade::numSlots; ++slot)
    {
        if (! fade.sounds (slot))
            continue;
        const int code = fade.getCode (slot);
        s.listenBand = s.listenBand || routing::listenOf (code) == routing::listenBand;
        s.linked = s.linked || routing::stereoOf (code) == routing::stereoLinked;
        s.side = s.side || routing::stereoOf (code) == routing::stereoSide;
    }
    return s;
}

// Each sounding slot marks the gain buffers its stereo mode reads. For example, two channels with
// a linked code and perChannelGains mark leftGain and rightGain, while the same code in mono marks
// linkedGain. Mid also uses linkedGain, and any other two-channel mode uses sideGain.
OutputRouting::Needs OutputRouting::needsOf (int nc, bool perChannelGains) const noexcept
{
    Needs needs;
    for (int slot = 0; slot < RoutingFade::numSlots; ++slot)
    {
        if (! fade.sounds (slot))
            continue;
        const int code = fade.getCode (slot);
        const int stereo = routing::stereoOf (code);
        if (nc == 1 || stereo == routing::stereoLinked)
        {
            if (nc == 2 && perChannelGains)
                needs.gains[ChunkBuffers::leftGain] = needs.gains[ChunkBuffers::rightGain] = true;
            else
                needs.gains[ChunkBuffers::linkedGain] = true;
        }
        else if (stereo == routing::stereoMid)
        {
            needs.gains[ChunkBuffers::linkedGain] = true;
        }
        else
        {
            needs.gains[ChunkBuffers::sideGain] = true;
        }
        // The measured reduction reads the band of the newest routing even while only the listen
        // band is heard, so the FIR runs for every sounding Split routing that uses it.
        if (routing::modeOf (code) == routing::modeSplit && routing::firOf (code))
            needs.firBand = true;
    }
    return needs;
}

// This is the per-sample form, used while fading and when generalRoutingOnly is set. With
// honourListen false it always returns the wet sample, which removed needs.
float OutputRouting::routingSample (const ChunkBuffers& b, int code, int c, int j, bool honourListen) noexcept
{
    const int listen = routing::listenOf (code);
    if (honourListen && listen == routing::listenBand)
        return b.listenBand (c)[j];

    const float d = b.dry (c)[j];
    const bool fir = routing::firOf (code);
    const int mode = routing::modeOf (code);
    const int stereo = routing::stereoOf (code);

    float wet;
    // Mid and side on two channels cut (1 - g) of the channels' shared part, working in double.
    // For example, mid with g = 0.5, s0 = 0.4, s1 = 0.2 and d = 1.0 gives part 0.3 and wet 1.0 -
    // 0.5 * 0.3 = 0.85. Wide takes that part from the dry channels instead of the band.
    if (stereo != routing::stereoLinked && b.getNumChannels() == 2)
    {
        const float g = stereo == routing::stereoMid ? b.gain (ChunkBuffers::linkedGain)[j] : b.gain (ChunkBuffers::sideGain)[j];
        // Unity gain returns the dry sample bit for bit, with no trip through the double
        // arithmetic.
        if (g == 1.0f)
        {
            wet = d;
        }
        else
        {
            const bool wide = mode == routing::modeWide;
            const float s0 = wide ? b.dry (0)[j] : b.band (fir, 0)[j];
            const float s1 = wide ? b.dry (1)[j] : b.band (fir, 1)[j];
            const double h = stereo == routing::stereoMid ? (double) s0 + (double) s1 : (double) s0 - (double) s1;
            double part = h / 2.0;
            // The side signal enters channel 1 with the opposite sign, so channel 1 has its side
            // part added back instead of cut.
            if (stereo == routing::stereoSide && c == 1)
                part = -part;
            wet = (float) ((double) d - (1.0 - (double) g) * part);
        }
    }
    else
    {
        // Linked or mono: each channel has its own gain curve. Wide scales the whole dry sample,
        // while Split subtracts only (1 - g) of the band.
        const float g = b.channelGain (c)[j];
        if (g == 1.0f)
            wet = d;
        else if (mode == routing::modeWide)
            wet = g * d;
        else
            wet = d - (1.0f - g) * b.band (fir, c)[j];
    }

    // d - wet is exactly what the routing took from this channel.
    if (honourListen && listen == routing::listenRemoved)
        return d - wet;
    return wet;
}

TEMOLAN_INLINE_LOOP inline void OutputRouting::wetOf (const ChunkBuffers& b, int code, int n, float* const* wet) noexcept
{
    // routingSample's wet samples with listen ignored, for a whole chunk of every channel of the
    // call, with the routing decided once for the chunk instead of once a sample. Both forms are
    // computed and one is chosen per sample, so that the loops run in vector lanes (wet is the
    // caller's channels or its own array, never the chunk's buffers).
    const int mode = routing::modeOf (code);
    const int stereo = routing::stereoOf (code);
    const bool fir = routing::firOf (code);

    if (stereo != routing::stereoLinked && b.getNumChannels() == 2)
    {
        const bool side = stereo == routing::stereoSide;
        // The sign folds in side's negation, so one loop body serves both mid and side; cut1
        // multiplies part by the same sign.
        const double sign = side ? -1.0 : 1.0;
        const bool wide = mode == routing::modeWide;
        const float* __restrict g = b.gain (side ? ChunkBuffers::sideGain : ChunkBuffers::linkedGain);
        const float* __restrict d0 = b.dry (0);
        const float* __restrict d1 = b.dry (1);
        const float* __restrict s0 = wide ? b.dry (0) : b.band (fir, 0);
        const float* __restrict s1 = wide ? b.dry (1) : b.band (fir, 1);
        float* __restrict w0 = wet[0];
        float* __restrict w1 = wet[1];
        for (int j = 0; j < n; ++j)
        {
            // The part of each channel that the middle or the side signal makes up.
            const double part = ((double) s0[j] + sign * (double) s1[j]) / 2.0;
            const double cut = 1.0 - (double) g[j];
            const float cut0 = (float) ((double) d0[j] - cut * part);
            const float cut1 = (float) ((double) d1[j] - cut * (sign * part));
            // The unity test picks the dry sample exactly as routingSample does, so the vector
            // form matches the per-sample form wherever g is 1.
            w0[j] = g[j] == 1.0f ? d0[j] : cut0;
            w1[j] = g[j] == 1.0f ? d1[j] : cut1;
        }
        return;
    }

    // This path serves every linked routing and mono; wet[1] is touched only when there is a
    // second channel.
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        const float* __restrict g = b.channelGain (c);
        const float* __restrict d = b.dry (c);
        float* __restrict w = wet[c];
        if (mode == routing::modeWide)
        {
            for (int j = 0; j < n; ++j)
                w[j] = g[j] == 1.0f ? d[j] : g[j] * d[j];
            continue;
        }
        const float* __restrict bandSamples = b.band (fir, c);
        for (int j = 0; j < n; ++j)
        {
            const float cut = d[j] - (1.0f - g[j]) * bandSamples[j];
            w[j] = g[j] == 1.0f ? d[j] : cut;
        }
    }
}

// The result is true only when the written output is the newest routing's wet signal with listen
// off, which is what removed's outputIsWet describes. Fades and listen modes return false.
bool OutputRouting::write (const ChunkBuffers& buffers, float* const* channels, int offset, int n)
{
    const ChunkBuffers* const chunk = &buffers;
    return onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        const ChunkBuffers& b = *chunk;
        const int nc = b.getNumChannels();

        // Each sample mixes routingSample over every slot with positive weight, and the weights
        // move within the chunk because the fade advances per frame.
        if (fade.isFading())
        {
            for (int j = 0; j < n; ++j)
            {
                for (int c = 0; c < nc; ++c)
                {
                    float sum = 0.0f;
                    for (int slot = 0; slot < RoutingFade::numSlots; ++slot)
                    {
                        const float weight = fade.getWeight (slot);
                        if (weight > 0.0f)
                            sum += weight * routingSample (b, fade.getCode (slot), c, j, true);
                    }
                    channels[c][offset + j] = sum;
                }
                // One step per sample frame, shared by the channels.
                fade.advance();
            }
            return false;
        }

        const int code = fade.getNewestCode();
        const int listen = routing::listenOf (code);

        // Fast paths decide the routing once per chunk. With generalRoutingOnly set, every sample
        // goes through routingSample instead.
        if (! generalRoutingOnly)
        {
            // With every gain at 1, each branch of the wet computation yields the dry sample, so a
            // plain copy writes the same output.
            if (listen == routing::listenOff && b.isUnityGain())
            {
                for (int c = 0; c < nc; ++c)
                    copyShort (channels[c] + offset, b.dry (c), n);
                return true;
            }
            if (listen == routing::listenBand)
            {
                for (int c = 0; c < nc; ++c)
                    copyShort (channels[c] + offset, b.listenBand (c), n);
                return false;
            }
            // In mono the second entry is null; wetOf reads wet[1] only on its two-channel
            // mid/side path.
            float* out[ChunkBuffers::maxChannels] = { channels[0] + offset, nc > 1 ? channels[1] + offset : nullptr };
            wetOf (b, code, n, out);
            // The wet output is overwritten in place by d - wet, the removed signal.
            if (listen == routing::listenRemoved)
                for (int c = 0; c < nc; ++c)
                {
                    const float* d = b.dry (c);
                    for (int j = 0; j < n; ++j)
                        out[c][j] = d[j] - out[c][j];
                }
            return listen == routing::listenOff;
        }

        for (int c = 0; c < nc; ++c)
            for (int j = 0; j < n; ++j)
                channels[c][offset + j] = routingSample (b, code, c, j, true);
        return listen == routing::listenOff;
    });
}

// The removed signal is folded to one channel the way the routing worked. For side it is half the
// difference of the two channels' removals, so r0 = 0.1 and r1 = -0.1 give 0.1. Otherwise it is
// their average.
void OutputRouting::removed (const ChunkBuffers& buffers, const float* const* channels, int offset, int n, bool outputIsWet,
                             double* removedOut) const
{
    const ChunkBuffers* const chunk = &buffers;
    onCurrentPath ([=] () TEMOLAN_INLINE_LOOP {
        const ChunkBuffers& b = *chunk;
        double* const removed = removedOut;
        // The wet output equals the dry input here, so nothing was removed.
        if (outputIsWet && b.isUnityGain())
        {
            fillShort (removed, 0.0, n);
            return;
        }

        const int nc = b.getNumChannels();
        const int code = fade.getNewestCode();
        const bool twoChannelSide = nc == 2 && routing::stereoOf (code) == routing::stereoSide;

        // What left the signal: the output itself, or, while the output is not the wet signal (a
        // listen mode, or a routing fade), what the newest routing would have left.
        float wetChunk[ChunkBuffers::maxChannels][ChunkBuffers::maxLength];
        const float* wet[ChunkBuffers::maxChannels] = { wetChunk[0], wetChunk[1] };
        if (outputIsWet)
            for (int c = 0; c < nc; ++c)
                wet[c] = channels[c] + offset;
        else if (generalRoutingOnly)
            for (int c = 0; c < nc; ++c)
                for (int j = 0; j < n; ++j)
                    wetChunk[c][j] = routingSample (b, code, c, j, false);
        else
        {
            float* wetOut[ChunkBuffers::maxChannels] = { wetChunk[0], wetChunk[1] };
            wetOf (b, code, n, wetOut);
        }
        const float* d0 = b.dry (0);
        // In mono, d1 and w1 alias channel 0 so that both pointers stay valid even though only d0
        // and w0 are read.
        const float* d1 = b.dry (nc > 1 ? 1 : 0);
        const float* w0 = wet[0];
        const float* w1 = wet[nc > 1 ? 1 : 0];
        if (nc == 1)
            for (int j = 0; j < n; ++j)
                removed[j] = (double) d0[j] - (double) w0[j];
        else if (twoChannelSide)
            for (int j = 0; j < n; ++j)
                removed[j] = (((double) d0[j] - (double) w0[j]) - ((double) d1[j] - (double) w1[j])) / 2.0;
        else
            for (int j = 0; j < n; ++j)
                removed[j] = (((double) d0[j] - (double) w0[j]) + ((double) d1[j] - (double) w1[j])) / 2.0;
    });
}
} // namespace temolan
