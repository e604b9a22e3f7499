#include "processor/BandMeter.h"

void BandMeter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    reset();
}

void BandMeter::reset()
{
}

void BandMeter::process (const float*, const float*, int, float, float, float, bool)
{
}
