#include "ui/editor/SibilantEvents.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
namespace
{
// The band meter's floor for silence; a non-finite cut must not reach the tag text.
constexpr float deepestShownDb = -120.0f;
}

SibilantEvents::SibilantEvents()
{
    // Two active frames and a gap make the shortest sibilant, so 1600 frames hold fewer.
    events.reserve (800);
}

void SibilantEvents::begin()
{
    events.clear();
    open = false;
    gap = 0;
}

void SibilantEvents::addFrame (const MeterFrame& frame, int age)
{
    if (frame.active)
    {
        if (! open)
        {
            open = true;
            current = { age, age, 0.0f };
        }

        current.endAge = age;
        if (frame.gainReductionDb < current.deepestDb)
            current.deepestDb = juce::jmax (frame.gainReductionDb, deepestShownDb);
        gap = 0;
    }
    else if (open && ++gap > maxGap)
    {
        close();
    }
}

void SibilantEvents::end()
{
    if (open)
        close();
}

void SibilantEvents::close()
{
    if (current.startAge - current.endAge >= 1)
        events.push_back (current);

    open = false;
    gap = 0;
}

juce::String SibilantEvents::tagText (float deepestDb)
{
    if (isDeepCut (deepestDb))
        return "s   " + formatNumber (deepestDb, 1) + " dB";

    return "s  " + tr ("left alone");
}
} // namespace temolan
