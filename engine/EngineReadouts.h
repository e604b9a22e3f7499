#pragma once

#include "engine/MeasuredReduction.h"

namespace temolan
{
// What the engine shows at each control update: the reduction and detector level of the meters,
// whether sibilance was found (held for 30 ms after the last find) and the measured reduction.
class EngineReadouts
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** One control update of controlPeriod samples: whether a step found sibilance since the last
        one, the reduction shown (dB, positive) and the detector level (dB). */
    void update (bool activityDetected, int controlPeriod, double reductionDb, double levelDb) noexcept;

    /** The measured reduction's powers, once the chunk held across the update is averaged in. */
    void setMeasuredPowers (const MeasuredReduction::Powers& powers) noexcept { measuredPowers = powers; }

    float getGainReductionDb() const noexcept { return gainReductionDb; }
    float getDetectorLevelDb() const noexcept { return detectorLevelDb; }
    bool isSibilanceActive() const noexcept   { return activityCounter > 0; }
    int getActivityCounter() const noexcept   { return activityCounter; }
    float getMeasuredReductionDb() const noexcept { return MeasuredReduction::toDb (measuredPowers); }
    MeasuredReduction::Reading getMeasuredReading() const noexcept { return MeasuredReduction::pack (measuredPowers); }

private:
    int activityHoldSamples = 1440;
    int activityCounter = 0;
    float gainReductionDb = 0.0f;
    float detectorLevelDb = -200.0f;
    MeasuredReduction::Powers measuredPowers; // at the last control update
};
} // namespace temolan
