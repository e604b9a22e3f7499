/*
 * Holds the meter values between control updates. prepare sets the 30 ms sibilance hold from the
 * sample rate, reset clears every readout, and update refreshes the shown levels and counts the
 * hold down.
 */
#include "engine/EngineReadouts.h"

#include "engine/DspMath.h"

namespace temolan
{
void EngineReadouts::prepare (double sampleRate) noexcept
{
    activityHoldSamples = dsp::roundHalfAway (0.03 * sampleRate);
}

void EngineReadouts::reset() noexcept
{
    activityCounter = 0;
    measuredPowers = {};
    gainReductionDb = 0.0f;
    detectorLevelDb = -200.0f;
}

void EngineReadouts::update (bool activityDetected, int controlPeriod, double reductionDb, double levelDb) noexcept
{
    // A find reloads the hold, and each update without one removes controlPeriod samples, stopping
    // at zero. At 48 kHz the hold is 1440 samples, so with a controlPeriod of 8 it ends after 180
    // quiet updates.
    activityCounter = activityDetected ? activityHoldSamples : (activityCounter <= controlPeriod ? 0 : activityCounter - controlPeriod);
    gainReductionDb = (float) -reductionDb;
    detectorLevelDb = (float) levelDb;
}
} // namespace temolan
