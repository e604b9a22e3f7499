#pragma once

#include "engine/ParameterChoices.h"
#include "engine/ParameterSmoother.h"
#include "engine/ParameterTable.h"

#include <cstdint>

namespace temolan
{
// The engine's settings (the engine calls them DeEsserEngine::Parameters). ParameterControl
// compares two records byte for byte to tell whether anything moved, so every byte must belong
// to a field: a field added here keeps the record free of padding (checked below).
struct EngineParameters
{
    /** The threshold of absolute detection, which the plug-in does not offer to change. */
    static constexpr float absoluteThresholdDb = -40.0f;

    int32_t mode = temolan::modeSplit;     // a temolan::ModeChoice
    int32_t phase = temolan::phaseAuto;    // a temolan::PhaseChoice
    int32_t absoluteDetection = 0; // 0 relative, 1 absolute
    float threshold = temolan::parameterTable[temolan::pThreshold].defaultValue;
    float absoluteThreshold = absoluteThresholdDb;
    float ratio = temolan::parameterTable[temolan::pRatio].defaultValue;
    float range = temolan::parameterTable[temolan::pRange].defaultValue;
    float frequency = temolan::parameterTable[temolan::pFrequency].defaultValue;
    float bandTop = temolan::parameterTable[temolan::pBandTop].defaultValue;
    float attack = temolan::parameterTable[temolan::pAttack].defaultValue;
    float hold = temolan::parameterTable[temolan::pHold].defaultValue;
    float release = temolan::parameterTable[temolan::pRelease].defaultValue;
    int32_t stereo = temolan::stereoLinked; // a temolan::StereoChoice
    float stereoLink = 1.0f;
    int32_t listen = temolan::listenOff;   // a temolan::ListenChoice
};

// Padding bytes hold unspecified values that a copy need not keep, so a byte comparison could see
// a change where there is none. The record's size must be its fields' sizes summed.
static_assert (sizeof (EngineParameters) == 5 * sizeof (int32_t) + 10 * sizeof (float),
               "EngineParameters is compared with memcmp: it must hold no padding, and every field counted here");

// The settings the engine moves towards and the ones it works with: every continuous setting
// glides towards its target by one smoother step at each control update, the choices follow at
// once. A control update with nothing moved and every smoother settled costs nothing.
class ParameterControl
{
public:
    /** Repairs every out-of-range or non-finite field. */
    static EngineParameters sanitise (EngineParameters p);

    /** Sets the smoothers' step for control updates at this rate. */
    void prepare (double sampleRate);

    /** Takes the settings that the next control updates move towards (sanitised). */
    void setTarget (const EngineParameters& p);

    /** One control update's step; the first one jumps to the targets. A mono engine keeps to
        linked stereo. Returns whether the current settings changed. */
    bool step (bool first, int numChannels);

    const EngineParameters& getCurrent() const noexcept { return current; }
    const EngineParameters& getTarget() const noexcept  { return target; }

private:
    bool stepSmoothers (bool first, int numChannels);

    static constexpr int smootherCount = 10;

    EngineParameters target;
    EngineParameters current;
    ParameterSmoother smoothers[smootherCount];
    bool targetMoved = true;       // target changed since the last control update
    bool smoothersSettled = false; // every smoother had settled at the last control update
};
} // namespace temolan
