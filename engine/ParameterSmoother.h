#pragma once

namespace temolan
{
// One-pole smoothing of a setting, stepped once per control update. Frequencies and the ratio are
// smoothed in log2 so that a move sounds even; a settled smoother hands on its target exactly.
class ParameterSmoother
{
public:
    void configure (bool smoothInLog2, float minimumValue, float maximumValue, float stepCoefficient) noexcept
    {
        logDomain = smoothInLog2;
        minimum = minimumValue;
        maximum = maximumValue;
        coefficient = stepCoefficient;
    }

    /** One control-rate step towards target; jump makes it arrive at once. Returns the output. */
    float step (float target, bool jump) noexcept;

    float getOutput() const noexcept { return output; }
    bool isSettled() const noexcept { return settled; }

private:
    float toWorking (float target) const noexcept;
    float clampOutput (float x) const noexcept { return x < minimum ? minimum : (x > maximum ? maximum : x); }

    // configuration
    float coefficient = 1.0f;
    bool logDomain = false;
    float minimum = 0.0f, maximum = 1.0f;

    // state
    float value = 0.0f;
    float targetWorking = 0.0f;
    float output = 0.0f;
    float lastTarget = 0.0f;
    bool settled = false;
};
} // namespace temolan
