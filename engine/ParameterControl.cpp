#include "engine/ParameterControl.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace temolan
{
using namespace temolan::dsp;

namespace
{
enum SmootherIndex
{
    smoothThreshold, smoothAbsoluteThreshold, smoothRatio, smoothRange, smoothFrequency,
    smoothBandTop, smoothAttack, smoothHold, smoothRelease, smoothStereoLink, numSmoothers
};

struct SmootherRange
{
    bool logDomain;
    float minimum, maximum;
};

constexpr SmootherRange hostRange (bool logDomain, temolan::ParameterIndex index)
{
    return { logDomain, temolan::parameterTable[index].minimum, temolan::parameterTable[index].maximum };
}

// The settings that are host parameters keep to the host's ranges; the two that are not have
// their own.
constexpr SmootherRange smootherRanges[numSmoothers] = {
    hostRange (false, temolan::pThreshold),
    { false, -60.0f, 0.0f }, // absoluteThreshold
    hostRange (true, temolan::pRatio),
    hostRange (false, temolan::pRange),
    hostRange (true, temolan::pFrequency),
    hostRange (true, temolan::pBandTop),
    hostRange (false, temolan::pAttack),
    hostRange (false, temolan::pHold),
    hostRange (false, temolan::pRelease),
    { false, 0.0f, 1.0f },   // stereoLink
};

constexpr int32_t highestChoiceOf (temolan::ParameterIndex index)
{
    return temolan::parameterTable[index].highestChoice();
}

float repair (float value, int smoother, float fallback) noexcept
{
    const auto& range = smootherRanges[smoother];
    return isNonFinite (value) ? fallback : std::clamp (value, range.minimum, range.maximum);
}

int32_t repairChoice (int32_t value, int32_t highest) noexcept
{
    return value < 0 || value > highest ? 0 : value;
}
} // namespace

EngineParameters ParameterControl::sanitise (EngineParameters p)
{
    const EngineParameters defaults;
    p.mode = repairChoice (p.mode, highestChoiceOf (temolan::pMode));
    p.phase = repairChoice (p.phase, highestChoiceOf (temolan::pPhase));
    p.absoluteDetection = repairChoice (p.absoluteDetection, 1);
    p.threshold = repair (p.threshold, smoothThreshold, defaults.threshold);
    p.absoluteThreshold = repair (p.absoluteThreshold, smoothAbsoluteThreshold, defaults.absoluteThreshold);
    p.ratio = repair (p.ratio, smoothRatio, defaults.ratio);
    p.range = repair (p.range, smoothRange, defaults.range);
    p.frequency = repair (p.frequency, smoothFrequency, defaults.frequency);
    p.bandTop = repair (p.bandTop, smoothBandTop, defaults.bandTop);
    p.attack = repair (p.attack, smoothAttack, defaults.attack);
    p.hold = isNonFinite (p.hold) || p.hold < 0.0f ? 0.0f : std::min (p.hold, smootherRanges[smoothHold].maximum);
    p.release = repair (p.release, smoothRelease, defaults.release);
    p.stereo = repairChoice (p.stereo, highestChoiceOf (temolan::pStereo));
    p.stereoLink = repair (p.stereoLink, smoothStereoLink, defaults.stereoLink);
    p.listen = repairChoice (p.listen, highestChoiceOf (temolan::pListen));
    return p;
}

void ParameterControl::prepare (double sampleRate)
{
    static_assert (std::size (smootherRanges) == smootherCount, "a range for every smoother");
    const auto smootherCoefficient = (float) (1.0 - std::exp (-32.0 / (0.02 * sampleRate)));
    for (int i = 0; i < numSmoothers; ++i)
        smoothers[i].configure (smootherRanges[i].logDomain, smootherRanges[i].minimum, smootherRanges[i].maximum,
                                smootherCoefficient);
}

void ParameterControl::setTarget (const EngineParameters& p)
{
    const EngineParameters next = sanitise (p);
    if (std::memcmp (&next, &target, sizeof (EngineParameters)) != 0)
    {
        target = next;
        targetMoved = true;
    }
}

bool ParameterControl::step (bool first, int numChannels)
{
    // With the targets where they were at the last update and every smoother settled, each step
    // would hand on its output unchanged and the record would come out as it stands.
    if (! (first || targetMoved || ! smoothersSettled))
        return false;
    targetMoved = false;
    return stepSmoothers (first, numChannels);
}

bool ParameterControl::stepSmoothers (bool first, int numChannels)
{
    const auto& t = target;
    const float targets[numSmoothers] = { t.threshold, t.absoluteThreshold, t.ratio, t.range, t.frequency,
                                          t.bandTop, t.attack, t.hold, t.release, t.stereoLink };
    smoothersSettled = true;
    for (int i = 0; i < numSmoothers; ++i)
    {
        smoothers[i].step (targets[i], first);
        smoothersSettled = smoothersSettled && smoothers[i].isSettled();
    }

    EngineParameters next = target;
    next.threshold = smoothers[smoothThreshold].getOutput();
    next.absoluteThreshold = smoothers[smoothAbsoluteThreshold].getOutput();
    next.ratio = smoothers[smoothRatio].getOutput();
    next.range = smoothers[smoothRange].getOutput();
    next.frequency = smoothers[smoothFrequency].getOutput();
    next.bandTop = smoothers[smoothBandTop].getOutput();
    next.attack = smoothers[smoothAttack].getOutput();
    next.hold = smoothers[smoothHold].getOutput();
    next.release = smoothers[smoothRelease].getOutput();
    next.stereoLink = smoothers[smoothStereoLink].getOutput();
    if (numChannels != 2)
    {
        next.stereo = temolan::stereoLinked;
        next.stereoLink = 1.0f;
    }

    const bool changed = std::memcmp (&next, &current, sizeof (EngineParameters)) != 0;
    current = next;
    return changed;
}
} // namespace temolan
