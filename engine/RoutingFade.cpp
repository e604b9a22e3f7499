/*
 * Keeps up to three routing codes in slots whose weights sum to 1 and fades the newest one in
 * linearly. setImmediate collapses everything to slot 0, setTarget picks a slot for the new code
 * and snapshots the current weights, and advance, called once per sample frame, shrinks that
 * snapshot while the newest slot grows.
 */
#include "engine/RoutingFade.h"

namespace temolan
{
void RoutingFade::setImmediate (int code) noexcept
{
    for (int s = 0; s < numSlots; ++s)
    {
        codes[s] = code;
        weights[s] = startWeights[s] = s == 0 ? 1.0f : 0.0f;
    }
    newest = 0;
    progress = 1.0f;
}

void RoutingFade::setTarget (int code) noexcept
{
    // A repeated target is ignored while its slot is already whole or still fading in.
    if (code == codes[newest] && (weights[newest] >= 1.0f || progress < 1.0f))
        return;

    int chosen = -1;
    // Prefer a slot that still sounds this code, so a quick switch back resumes that slot's fade.
    for (int s = numSlots - 1; s >= 0 && chosen < 0; --s)
        if (weights[s] > 0.0f && codes[s] == code)
            chosen = s;

    if (chosen < 0)
        for (int s = 0; s < numSlots && chosen < 0; ++s)
            if (! (weights[s] > 0.0f))
            {
                chosen = s;
                codes[s] = code;
            }

    if (chosen < 0)
    {
        // Three routings sound: the weakest one makes room, the other two keep their balance.
        chosen = weights[1] < weights[0] ? 1 : 0;
        if (weights[2] < weights[chosen])
            chosen = 2;
        const float dropped = weights[chosen];
        weights[chosen] = 0.0f;
        const float remaining = 1.0f - dropped;
        // E.g. weights 0.5, 0.3, 0.2 drop slot 2; remaining is 0.8, so the others become 0.625 and
        // 0.375, and the sum stays 1.
        if (remaining > 0.0f)
            for (int s = 0; s < numSlots; ++s)
                if (s != chosen)
                    weights[s] /= remaining;
        codes[chosen] = code;
    }

    newest = chosen;
    for (int s = 0; s < numSlots; ++s)
        startWeights[s] = weights[s];
    progress = 0.0f;
}

void RoutingFade::advance() noexcept
{
    if (progress >= 1.0f)
        return;

    progress += step;
    if (progress >= 1.0f)
    {
        progress = 1.0f;
        for (auto& w : weights)
            w = 0.0f;
        weights[newest] = 1.0f;
        return;
    }
    // E.g. start weights 0.6, 0.4, 0 with slot 2 newest at progress 0.5 give 0.3, 0.2 and 0.5.
    for (int s = 0; s < numSlots; ++s)
        weights[s] = (1.0f - progress) * startWeights[s];
    weights[newest] += progress;
}
} // namespace temolan
