// A process that records as the standalone program does, in real time, until it is killed:
// the tests kill it in the middle of a take and read what it left behind.
//
// usage: RecordingChild FILE FORMAT
// Prints "recording" once the take has started, then hands a block over every 10 ms.

#include "RecordingChildSignal.h"

#include "processor/Recorder.h"

#include <cstdio>
#include <vector>

using namespace temolan;

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: RecordingChild FILE FORMAT\n");
        return 2;
    }

    using namespace temolan::test;
    const juce::File file (juce::String::fromUTF8 (argv[1]));
    const int format = juce::String (argv[2]).getIntValue();

    Recorder recorder;
    juce::String error;

    if (! recorder.start (file, recordingChildRate, format, &error))
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    std::printf ("recording\n");
    std::fflush (stdout);

    constexpr int blockSize = 480;
    std::vector<float> left (blockSize), right (blockSize);
    const float* channels[2] = { left.data(), right.data() };
    std::int64_t fed = 0;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    // Paced by the clock, as an audio device would; a safety end after a minute.
    while (fed < (std::int64_t) (60 * recordingChildRate))
    {
        const auto due = (std::int64_t) ((juce::Time::getMillisecondCounterHiRes() - started) * recordingChildRate / 1000.0);

        while (fed + blockSize <= due)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                left[(size_t) i] = recordingChildSample (0, fed + i);
                right[(size_t) i] = recordingChildSample (1, fed + i);
            }
            recorder.write (channels, blockSize);
            fed += blockSize;
        }

        juce::Thread::sleep (10);
    }

    recorder.stop();
    return 0;
}
