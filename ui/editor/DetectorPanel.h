#pragma once

#include "ui/editor/Animated.h"
#include "ui/editor/LevelHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace temolan
{
class TemolanAudioProcessor;
/** The last 8 seconds of the detector level as a filled curve against the threshold;
    the part above the threshold in amber. */
class DetectorPanel : public juce::Component,
                      public juce::SettableTooltipClient,
                      public Animated
{
public:
    DetectorPanel (TemolanAudioProcessor& processor, const LevelHistory& history);

    void tick() override;
    void paintBackground (juce::Graphics& g) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** y of a level in a panel of this height: 0 dB at the top (8), -60 dB and below at
        the bottom (height - 6). */
    static float levelToY (float dB, float height) noexcept;

    /** What a frame adds to the curve: its detector level, or -60 dB when its input is
        at or below -72 dB (no voice, so the detector's floor means nothing). */
    static float curveLevelDb (const MeterFrame& frame) noexcept;

    /** The curve and its area as the last tick or resize built them, relative to the plot. */
    const juce::Path& getCurve() const noexcept { return curve; }
    const juce::Path& getArea() const noexcept { return area; }

private:
    float currentThreshold() const noexcept;
    /** Builds the curve, its area and its stroke from the history at the current size,
        so that paint only fills them. */
    void buildCurve();

    const LevelHistory& history;
    std::atomic<float>* threshold = nullptr;

    juce::int64 lastTotalFrames = -1;
    float lastThreshold = 1.0f;     // outside the threshold's range, so the first tick repaints
    bool quiet = false;

    // The stroke is an outline made from lines alone: the same at every scale, so a paint
    // at any scale fills it as a stroke there would.
    juce::Path curve, area, stroke;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetectorPanel)
};
} // namespace temolan
