#pragma once

#include "engine/ParameterChoices.h"

namespace temolan
{
// Which output the engine writes is one routing code: listen + 3 x fir + 6 x mode + 12 x stereo.
namespace routing
{
using temolan::listenOff, temolan::listenBand, temolan::listenRemoved;
using temolan::modeSplit, temolan::modeWide;
using temolan::stereoLinked, temolan::stereoMid, temolan::stereoSide;

constexpr int makeCode (int listen, bool fir, int mode, int stereo) noexcept
{
    return listen + 3 * (fir ? 1 : 0) + 6 * mode + 12 * stereo;
}
constexpr int listenOf (int code) noexcept { return code % 3; }
constexpr bool firOf (int code) noexcept { return (code / 3) % 2 == 1; }
constexpr int modeOf (int code) noexcept { return (code / 6) % 2; }
constexpr int stereoOf (int code) noexcept { return code / 12; }
} // namespace routing

// A change of routing never switches abruptly: up to three routings sound at once while the
// newest fades in linearly over the crossfade length.
class RoutingFade
{
public:
    static constexpr int numSlots = 3;

    void setStep (float newStep) noexcept { step = newStep; }

    /** Sets code alone, without a fade. */
    void setImmediate (int code) noexcept;

    /** Starts a fade towards code, reusing a slot that still sounds with it. */
    void setTarget (int code) noexcept;

    /** Advances the fade by one sample frame. */
    void advance() noexcept;

    bool isFading() const noexcept { return progress < 1.0f; }
    bool sounds (int slot) const noexcept { return weights[slot] > 0.0f || slot == newest; }

    int getCode (int slot) const noexcept { return codes[slot]; }
    float getWeight (int slot) const noexcept { return weights[slot]; }
    int getNewest() const noexcept { return newest; }
    int getNewestCode() const noexcept { return codes[newest]; }

private:
    int codes[numSlots] { 0, 0, 0 };
    float weights[numSlots] { 1.0f, 0.0f, 0.0f };
    float startWeights[numSlots] { 1.0f, 0.0f, 0.0f };
    float progress = 1.0f;
    float step = 1.0f / 480.0f;
    int newest = 0;
};
} // namespace temolan
