/*
 * Reads frames out of a LevelHistory by running number or by age, giving one shared silent frame
 * for any number the ring does not hold, and answers the panels' window questions from the
 * history's counters.
 */
#include "ui/editor/HistoryFrames.h"

namespace temolan
{
const MeterFrame& frameAt (const LevelHistory& history, juce::int64 runningNumber)
{
    static const MeterFrame silent;
    // back is 1 for the newest frame; above count the frame has been overwritten, below 1 it has
    // not arrived yet.
    const auto back = history.totalFrames - runningNumber;

    if (back < 1 || back > history.count)
        return silent;

    return history.ring[history.slotOfFrame (runningNumber)];
}

const MeterFrame& frameAtAge (const LevelHistory& history, int age)
{
    return frameAt (history, history.totalFrames - 1 - age);
}

int shownFrameCount (const LevelHistory& history)
{
    return juce::jlimit (0, HistoryWindow::shownFrames, history.count);
}

bool isHistoryQuiet (const LevelHistory& history)
{
    return history.quietFrames > HistoryWindow::quietLimit;
}
} // namespace temolan
