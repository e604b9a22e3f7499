#pragma once

#include "processor/MeterFrame.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace temolan
{
/** One sibilant as the ribbon tags it: ages count frames back from the newest. */
struct SibilantEvent
{
    int endAge = 0;           // its last active frame
    int startAge = 0;         // its first active frame
    float deepestDb = 0.0f;   // lowest gain reduction of its active frames, never above 0
};

/** Joins the active frames of the history into sibilants. Frames are fed oldest first;
    up to six inactive frames in a row stay inside a sibilant, the seventh ends it, and a
    sibilant of a single active frame is dropped as a flicker. The list keeps its storage
    from one paint to the next. */
class SibilantEvents
{
public:
    SibilantEvents();

    void begin();
    void addFrame (const MeterFrame& frame, int age);
    void end();

    const std::vector<SibilantEvent>& getEvents() const noexcept { return events; }

    /** A cut of 2 dB or more is shown with its value; less is "left alone". */
    static bool isDeepCut (float deepestDb) noexcept { return deepestDb <= -2.0f; }

    /** "s   -3.0 dB" (true minus sign) or "s  left alone" in the interface language. */
    static juce::String tagText (float deepestDb);

private:
    void close();

    static constexpr int maxGap = 6;

    std::vector<SibilantEvent> events;
    SibilantEvent current;
    bool open = false;
    int gap = 0;
};
} // namespace temolan
