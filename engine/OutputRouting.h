#pragma once

#include "engine/ChunkBuffers.h"
#include "engine/RoutingFade.h"

namespace temolan
{
// What the engine writes out of a chunk's buffers: the routing (listen, band, mode and stereo)
// and its fades, the gain arrays and band each sounding routing asks for, and the signal a
// routing removed, which the measured reduction reads.
class OutputRouting
{
public:
    /** What the sounding routings ask of a chunk. */
    struct Needs
    {
        bool gains[ChunkBuffers::numGainArrays] {};
        bool firBand = false;
    };

    /** Which stereo forms and listen band any sounding routing uses. */
    struct Sounding
    {
        bool listenBand = false, linked = false, side = false;
    };

    void setFadeLength (int samples) noexcept { fade.setStep (1.0f / (float) samples); }

    /** Moves to code: at once on the first update, else by a fade. */
    void select (int code, bool immediately) noexcept;

    bool isFading() const noexcept { return fade.isFading(); }
    const RoutingFade& getFade() const noexcept { return fade; }

    Sounding sounding() const noexcept;

    /** For a chunk of numChannels channels; perChannelGains while the per-channel detectors run. */
    Needs needsOf (int numChannels, bool perChannelGains) const noexcept;

    /** Writes the chunk's output; returns whether it is the wet signal of the newest routing. */
    bool write (const ChunkBuffers& buffers, float* const* channels, int offset, int n);

    /** What left the signal in the chunk just written (the middle or, for the side routing, the
        side of both channels): the output's share, or, while the output is not the wet signal,
        what the newest routing would have removed. */
    void removed (const ChunkBuffers& buffers, const float* const* channels, int offset, int n, bool outputIsWet,
                  double* removedOut) const;

    /** For tests: every output through the per-sample routing instead of the no-fade fast paths. */
    void setGeneralRoutingOnly (bool shouldUseGeneralRouting) noexcept { generalRoutingOnly = shouldUseGeneralRouting; }

private:
    static float routingSample (const ChunkBuffers& b, int code, int channel, int j, bool honourListen) noexcept;
    static void wetOf (const ChunkBuffers& b, int code, int n, float* const* wet) noexcept;

    RoutingFade fade;
    bool generalRoutingOnly = false;
};
} // namespace temolan
