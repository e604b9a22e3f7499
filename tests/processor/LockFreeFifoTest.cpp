/*
 * Checks the single-producer, single-consumer queue of floats and of meter frames. A queue of N
 * slots holds at most N - 1 items, and a push that does not fit stores what fits and loses the
 * rest. Pops come out in push order, also across the wrap of the storage. A reader on a second
 * thread sees each stored item once, and gaps fall only where a push was cut short. A fresh meter
 * frame reads as silence.
 */
#include <gtest/gtest.h>

#include "processor/LockFreeFifo.h"
#include "processor/MeterFrame.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

using namespace temolan;

namespace
{
using SampleFifo = LockFreeFifo<float, 16384>;

// Counts up from first, so each item's value is its place in the stream and any reordering or loss
// shows in the values.
std::vector<float> ramp (int count, float first = 0.0f)
{
    std::vector<float> values ((size_t) count);
    std::iota (values.begin(), values.end(), first);
    return values;
}

TEST (LockFreeFifo, KeepsOneSlotFreeAndDropsTheRest)
{
    auto fifo = std::make_unique<SampleFifo>();
    const auto input = ramp (20000);

    fifo->push (input.data(), (int) input.size());
    // 20000 offered and 16383 stored: one of the 16384 slots stays empty, and the other 3617 items
    // are lost.
    EXPECT_EQ (fifo->getNumReady(), 16383);

    const float extra = -1.0f;
    fifo->push (&extra, 1);
    // A full queue takes nothing more, so the value -1 never appears in the pop below.
    EXPECT_EQ (fifo->getNumReady(), 16383);

    std::vector<float> output (20000, -5.0f);
    ASSERT_EQ (fifo->pop (output.data(), (int) output.size()), 16383);
    for (int i = 0; i < 16383; ++i)
        ASSERT_EQ (output[(size_t) i], (float) i) << "at " << i;
    // The slot after the last item popped keeps its marker value, so pop wrote exactly 16383
    // items.
    EXPECT_EQ (output[16383], -5.0f);
    EXPECT_EQ (fifo->getNumReady(), 0);
}

TEST (LockFreeFifo, WrapsAroundTheEndOfItsStorageInOrder)
{
    auto fifo = std::make_unique<SampleFifo>();
    std::vector<float> scratch (16000);

    const auto first = ramp (16000);
    fifo->push (first.data(), 16000);
    // Emptying the queue leaves both positions at 16000, which is short of the end of the storage.
    ASSERT_EQ (fifo->pop (scratch.data(), 16000), 16000);

    // 384 items fit before the end of the storage, the other 616 continue at its start.
    const auto second = ramp (1000, 100000.0f);
    fifo->push (second.data(), 1000);
    EXPECT_EQ (fifo->getNumReady(), 1000);

    std::vector<float> output (1000);
    ASSERT_EQ (fifo->pop (output.data(), 1000), 1000);
    EXPECT_EQ (output, second);
}

TEST (LockFreeFifo, PopTakesNoMoreThanAskedOrWaiting)
{
    auto fifo = std::make_unique<SampleFifo>();
    const auto input = ramp (10);
    fifo->push (input.data(), 10);

    std::vector<float> output (10);
    EXPECT_EQ (fifo->pop (output.data(), 4), 4);
    EXPECT_EQ (fifo->getNumReady(), 6);
    // A pop of zero items takes nothing and leaves the 6 waiting items in place.
    EXPECT_EQ (fifo->pop (output.data(), 0), 0);
    // Asked for 100 with 6 waiting, it returns 6: items 4 to 9, the ones the first pop left.
    EXPECT_EQ (fifo->pop (output.data(), 100), 6);
    EXPECT_EQ (output[0], 4.0f);
    EXPECT_EQ (output[5], 9.0f);

    // Degenerate calls complete without moving anything.
    fifo->push (input.data(), 0);
    fifo->push (nullptr, 5);
    fifo->push (input.data(), -3);
    EXPECT_EQ (fifo->getNumReady(), 0);
    EXPECT_EQ (fifo->pop (nullptr, 5), 0);
}

TEST (LockFreeFifo, FrameFifoHoldsAtMost4095Frames)
{
    auto fifo = std::make_unique<LockFreeFifo<MeterFrame, 4096>>();

    for (int i = 0; i < 4095; ++i)
    {
        MeterFrame frame;
        frame.detectorDb = (float) i;
        fifo->push (&frame, 1);
    }
    // Frames 0 to 4094 are stored, because 4096 slots give room for 4095 frames.
    EXPECT_EQ (fifo->getNumReady(), 4095);

    MeterFrame dropped;
    dropped.detectorDb = 99999.0f;
    fifo->push (&dropped, 1);
    EXPECT_EQ (fifo->getNumReady(), 4095);

    MeterFrame oldest;
    ASSERT_EQ (fifo->pop (&oldest, 1), 1);
    // The dropped frame took no slot and pushed nothing out, so the oldest frame is still frame 0.
    EXPECT_EQ (oldest.detectorDb, 0.0f);
}

TEST (LockFreeFifo, AReaderOnAnotherThreadSeesEveryStoredItemOnceAndInOrder)
{
    // A small queue, so that it fills up, wraps and drops while both sides run.
    auto fifo = std::make_unique<LockFreeFifo<float, 64>>();
    constexpr int total = 200000;
    std::atomic<bool> done { false };
    std::vector<float> received;
    received.reserve ((size_t) total);

    std::thread reader ([&] {
        float items[16];
        for (;;)
        {
            // done is read before draining. If it was already set, every push had finished, so
            // this drain is the last and misses nothing. If it were read after the drain, an item
            // pushed between the drain and the check could be lost.
            const bool last = done.load();
            while (const int got = fifo->pop (items, 16))
                received.insert (received.end(), items, items + got);
            if (last)
                return;
            std::this_thread::yield();
        }
    });

    // Pushes of 1 to 7 items, as blocks of odd sizes would come; what does not fit is lost.
    std::vector<float> values (8);
    std::vector<bool> pushStart ((size_t) total, false);
    for (int next = 0; next < total;)
    {
        // Push sizes cycle through 1 to 7 by position: next 0 pushes 1 item, next 1 pushes 2, next
        // 3 pushes 4. The last push is cut to what remains of total.
        const int count = std::min (1 + next % 7, total - next);
        pushStart[(size_t) next] = true;
        for (int i = 0; i < count; ++i)
            values[(size_t) i] = (float) (next + i);
        fifo->push (values.data(), count);
        next += count;
    }
    done = true;
    reader.join();

    // A push stores the start of what it was given, so items go missing only from the end of one:
    // after a gap the next item is the first of a push.
    ASSERT_FALSE (received.empty());
    EXPECT_EQ (received.front(), 0.0f);
    for (size_t i = 1; i < received.size(); ++i)
    {
        ASSERT_LT (received[i - 1], received[i]) << "at " << i;
        // The values are whole numbers below 2^24, so the float addition here is exact.
        if (received[i] != received[i - 1] + 1.0f)
        {
            ASSERT_TRUE (pushStart[(size_t) received[i]]) << "item " << received[i];
        }
    }
}

TEST (MeterFrame, StartsAtSilence)
{
    const MeterFrame frame;
    EXPECT_EQ (frame.inputDb, -120.0f);
    EXPECT_EQ (frame.bandDb, -120.0f);
    EXPECT_EQ (frame.outputBandDb, -120.0f);
    EXPECT_EQ (frame.bandReductionDb, 0.0f);
    EXPECT_EQ (frame.gainReductionDb, 0.0f);
    EXPECT_EQ (frame.detectorDb, -120.0f);
    EXPECT_FALSE (frame.active);
}
} // namespace
