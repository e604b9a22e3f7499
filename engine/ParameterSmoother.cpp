#include "engine/ParameterSmoother.h"

#include <algorithm>
#include <cmath>

namespace temolan
{
float ParameterSmoother::toWorking (float target) const noexcept
{
    return logDomain ? std::log2 (std::max (target, 1.0e-9f)) : target;
}

float ParameterSmoother::step (float target, bool jump) noexcept
{
    if (jump)
    {
        value = targetWorking = toWorking (target);
        output = clampOutput (target);
        lastTarget = target;
        settled = true;
        return output;
    }

    if (settled && target == lastTarget)
        return output;

    lastTarget = target;
    const float u = toWorking (target);
    targetWorking = u;
    const float previous = value;
    value += (u - value) * coefficient;
    // In single precision the step stalls some ulps short of the target (where it rounds to no
    // change), which can lie outside the tolerance: a stalled step has arrived as well.
    if (std::abs (u - value) <= 1.0e-6f * std::max (std::abs (u), 1.0f) || value == previous)
        value = u;

    float next;
    if (value == u)
    {
        settled = true;
        next = target;
    }
    else
    {
        settled = false;
        next = logDomain ? std::exp2 (value) : value;
    }
    output = clampOutput (next);
    return output;
}
} // namespace temolan
