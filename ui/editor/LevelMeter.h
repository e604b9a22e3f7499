#pragma once

#include "ui/editor/LayeredPanel.h"
#include "ui/editor/TickClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
struct LevelMeterSource;
/** Display ballistics of one level meter (linear amplitudes): bars fall with a 0.22 s time
    constant, held peaks stay 1.5 s and then fall with 0.46 s, and the highest peak since
    the last reset is kept for the number. */
struct LevelMeterBallistics
{
    float level[2] {};
    float peak[2] {};
    float hold[2] {};
    float maxPeak = 0.0f;

    void advance (float dt, const float (&peaks)[2]) noexcept;
    void resetPeaks() noexcept;
};

/** The IN (side 0) or OUT (side 1) peak meter: two bars with held peak ticks and the
    highest peak as a number, red when the signal overloaded. */
class LevelMeter : public LayeredPanel,
                   public juce::SettableTooltipClient
{
public:
    LevelMeter (LevelMeterSource* source, int side);

    void tick() override;
    void paintStaticLayer (juce::Graphics& g) override;
    void paintLiveLayer (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

    /** 20 log10 (x), or -120 at and below 1e-6. */
    static float toDb (float x) noexcept;

    /** y of a level in a meter of this height: 0 dB at 22, -60 dB and below at height - 22. */
    static float levelToY (float dB, float height) noexcept;

    /** The number under the bars: the highest peak in dB, or minus infinity with nothing to show. */
    static juce::String peakText (float maxPeak);

    const LevelMeterBallistics& getBallistics() const noexcept { return ballistics; }
    bool isClipped() const noexcept { return clipped; }

private:
    TickInterval tickInterval;
    float barsLeft() const noexcept;

    LevelMeterSource* source = nullptr;
    int side = 0;
    LevelMeterBallistics ballistics;
    bool clipped = false;
    bool lastClipped = false;
    float lastSum = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace temolan
