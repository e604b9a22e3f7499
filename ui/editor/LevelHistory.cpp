/*
 * Moves meter frames from the lock-free FIFO into the ring through a scratch block of up to 256,
 * keeping the write position, the held count, the total and the run of quiet frames up to date.
 */
#include "ui/editor/LevelHistory.h"

#include <algorithm>

namespace temolan
{
int LevelHistory::pull (FrameFifo& frames) noexcept
{
    int moved = 0;

    for (;;)
    {
        // The loop ends only when a pop returns nothing, so frames pushed during the drain are
        // taken too.
        const int n = frames.pop (scratch, std::min (frames.getNumReady(), blockSize));
        if (n <= 0)
            return moved;

        for (int i = 0; i < n; ++i)
        {
            const MeterFrame& frame = scratch[i];
            ring[writeIndex] = frame;
            writeIndex = (writeIndex + 1) % size;
            // Any frame above -70 dB ends the run; the cap at size keeps a long silence from
            // growing the counter.
            quietFrames = frame.inputDb > quietInputDb ? 0 : std::min (quietFrames + 1, size);
        }

        count = std::min (count + n, size);
        totalFrames += n;
        moved += n;
    }
}

int LevelHistory::slotOfFrame (juce::int64 runningNumber) const noexcept
{
    // Example: writeIndex 5 and totalFrames 3000 put the newest frame, 2999, at (5 - 1) mod 2048 =
    // 4; C++ % can give a negative remainder, hence the correction.
    const auto slot = ((juce::int64) writeIndex - (totalFrames - runningNumber)) % size;
    return (int) (slot < 0 ? slot + size : slot);
}
} // namespace temolan
