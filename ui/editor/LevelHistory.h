#pragma once

#include "processor/LockFreeFifo.h"
#include "processor/MeterFrame.h"

#include <juce_core/juce_core.h>

namespace temolan
{
/** The newest 2048 band meter frames (about 10 s; the panels show the newest 1600).
    The frame k before the newest lies at ring[(writeIndex - 1 - k) mod 2048]; the frame
    with running number f at ring[(writeIndex - (totalFrames - f)) mod 2048]. */
class LevelHistory
{
public:
    static constexpr int size = 2048;
    static constexpr int blockSize = 256;
    static constexpr float quietInputDb = -70.0f;

    using FrameFifo = LockFreeFifo<MeterFrame, 4096>;

    /** Drains the FIFO; returns the number of frames moved. */
    int pull (FrameFifo& frames) noexcept;

    /** The slot of the frame with the given running number (see above). */
    int slotOfFrame (juce::int64 runningNumber) const noexcept;

    MeterFrame ring[size] {};

private:
    MeterFrame scratch[blockSize] {};

public:
    int writeIndex = 0;
    int count = 0;
    // Frames in a row with the input at or below -70 dB; a new editor starts silent.
    int quietFrames = size;
    juce::int64 totalFrames = 0;
};
} // namespace temolan
