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
// The settings that glide, one row each: the field, whether it glides in log2 (frequencies and
// the ratio, so that a move sounds even), and the range it is kept to. The settings that are
// host parameters keep to the host's ranges; the two that are not have their own. Row i is
// smoothers[i].
struct SmoothedSetting
{
    float EngineParameters::* field;
    bool logDomain;
    float minimum, maximum;
};

constexpr SmoothedSetting hostSetting (float EngineParameters::* field, bool logDomain, temolan::ParameterIndex index)
{
    return { field, logDomain, temolan::parameterTable[index].minimum, temolan::parameterTable[index].maximum };
}

constexpr SmoothedSetting smoothedSettings[] = {
    hostSetting (&EngineParameters::threshold, false, temolan::pThreshold),
    { &EngineParameters::absoluteThreshold, false, -60.0f, 0.0f },
    hostSetting (&EngineParameters::ratio, true, temolan::pRatio),
    hostSetting (&EngineParameters::range, false, temolan::pRange),
    hostSetting (&EngineParameters::frequency, true, temolan::pFrequency),
    hostSetting (&EngineParameters::bandTop, true, temolan::pBandTop),
    hostSetting (&EngineParameters::attack, false, temolan::pAttack),
    hostSetting (&EngineParameters::hold, false, temolan::pHold),
    hostSetting (&EngineParameters::release, false, temolan::pRelease),
    { &EngineParameters::stereoLink, false, 0.0f, 1.0f },
};

constexpr int32_t highestChoiceOf (temolan::ParameterIndex index)
{
    return temolan::parameterTable[index].highestChoice();
}

float repair (float value, const SmoothedSetting& setting, float fallback) noexcept
{
    return isNonFinite (value) ? fallback : std::clamp (value, setting.minimum, setting.maximum);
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
    for (const auto& setting : smoothedSettings)
        p.*setting.field = repair (p.*setting.field, setting, defaults.*setting.field);
    p.stereo = repairChoice (p.stereo, highestChoiceOf (temolan::pStereo));
    p.listen = repairChoice (p.listen, highestChoiceOf (temolan::pListen));
    return p;
}

void ParameterControl::prepare (double sampleRate)
{
    static_assert (std::size (smoothedSettings) == smootherCount, "a row for every smoother");
    const auto smootherCoefficient = (float) (1.0 - std::exp (-32.0 / (0.02 * sampleRate)));
    for (int i = 0; i < smootherCount; ++i)
        smoothers[i].configure (smoothedSettings[i].logDomain, smoothedSettings[i].minimum, smoothedSettings[i].maximum,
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
    EngineParameters next = target;
    smoothersSettled = true;
    for (int i = 0; i < smootherCount; ++i)
    {
        const auto field = smoothedSettings[i].field;
        smoothers[i].step (target.*field, first);
        smoothersSettled = smoothersSettled && smoothers[i].isSettled();
        next.*field = smoothers[i].getOutput();
    }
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
