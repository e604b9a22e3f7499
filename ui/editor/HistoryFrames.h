#pragma once

#include "processor/MeterFrame.h"
#include "ui/editor/LevelHistory.h"

#include <juce_core/juce_core.h>

namespace temolan
{
/** What the detector and ribbon panels share about reading the level history. */
namespace HistoryWindow
{
inline constexpr int shownFrames = 1600;    // 8 s of 5 ms frames
inline constexpr int quietLimit = 1604;     // silent frames after which the panels stop
inline constexpr int groupSize = 4;         // frames drawn as one column or curve point
}

/** The frame with a running number (0 = the first frame ever received); running numbers
    outside the frames the history still holds give a silent frame. */
const MeterFrame& frameAt (const LevelHistory& history, juce::int64 runningNumber);

/** The frame `age` frames before the newest (0 = the newest). */
const MeterFrame& frameAtAge (const LevelHistory& history, int age);

/** Frames the panels draw: the newest 8 seconds at most. */
int shownFrameCount (const LevelHistory& history);

/** Every frame of the window and a few more came from an input at or below -70 dB. */
bool isHistoryQuiet (const LevelHistory& history);

/** Calls fn (group, first, end) for the running numbers first..end - 1 cut into groups of
    four by running number, so a group holds the same frames from one tick to the next and
    the columns do not shimmer as new frames arrive. Only the first and the last group may
    be partial. */
template <typename Fn>
void forEachFrameGroup (juce::int64 first, juce::int64 end, Fn&& fn)
{
    for (auto start = juce::jmax ((juce::int64) 0, first); start < end;)
    {
        const auto group = start / HistoryWindow::groupSize;
        const auto stop = juce::jmin (end, (group + 1) * HistoryWindow::groupSize);
        fn (group, start, stop);
        start = stop;
    }
}
} // namespace temolan
