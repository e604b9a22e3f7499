#pragma once

#include "ui/editor/LayeredPanel.h"
#include "ui/editor/LevelHistory.h"
#include "ui/editor/TickClock.h"
#include "ui/toolkit/PictureKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <tuple>
#include <vector>

namespace temolan
{
class TemolanAudioProcessor;
/** Display ballistics of the reduction panel: the readout and the meter follow a deeper
    cut at once and return at 20 dB/s; the meter's peak holds 1.5 s, then rises at 8 dB/s;
    the lamp stays lit 0.12 s after the last sibilance. */
struct ReductionBallistics
{
    float readoutDb = 0.0f;
    float meterDb = 0.0f;
    float peakDb = 0.0f;
    float peakHold = 0.0f;
    float lampTime = 0.0f;

    void advance (float dt, float measuredReductionDb, float gainReductionDb, bool sibilanceActive) noexcept;
    bool lampLit() const noexcept { return lampTime > 0.0f; }
};

/** How much of the sibilance band is taken away now, the engine's gain reduction on a
    0..12 dB meter, and running statistics since the last click. */
class ReductionPanel : public LayeredPanel,
                       public juce::SettableTooltipClient
{
public:
    ReductionPanel (TemolanAudioProcessor& processor, const LevelHistory& history);

    void tick() override;
    void paintStaticLayer (juce::Graphics& g) override;
    void paintLiveLayer (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

    enum Statistic { eventsTamed, averageCut, deepestCut, vowelsTouched, rangeSetting, latency, numStatistics };
    using Statistics = std::array<int, numStatistics>;   // counts, else tenths of dB or ms

    /** Latency in tenths of a millisecond; at 48 kHz when no rate is known. */
    static int latencyTenthsOfMs (int latencySamples, double sampleRate) noexcept;

    /** "1.5 ms", "-3.0 dB": tenths as a plain decimal with one place and a unit. */
    static juce::String tenthsText (int tenths, const char* unit);

    /** Alpha of the readout's glow at its centre, for a glow level in twelfths (0..1). */
    static int glowAlpha (float glowLevel) noexcept;

    const ReductionBallistics& getBallistics() const noexcept { return ballistics; }
    const Statistics& getStatistics() const noexcept { return snapshot; }
    int getReadoutKey() const noexcept { return readoutKey; }
    float getGlowLevel() const noexcept { return glowLevel; }
    bool isLampOn() const noexcept { return lampOn; }
    juce::int64 getVowelFrames() const noexcept { return vowelFrames; }

    juce::Rectangle<int> lampRegion() const noexcept;
    juce::Rectangle<int> readoutRegion() const noexcept;
    juce::Rectangle<int> meterRegion() const noexcept;
    juce::Rectangle<int> statisticsRegion() const noexcept;

private:
    TickInterval tickInterval;
    void countVowelFrames();
    Statistics readStatistics (float range) const;
    float currentRange() const noexcept;

    void paintLamp (juce::Graphics& g);
    void paintReadout (juce::Graphics& g);
    const juce::Image& findReadoutGlow (float scale, juce::Point<float> offset, juce::Point<int> corner);
    void paintMeter (juce::Graphics& g);
    void paintStatistics (juce::Graphics& g);

    TemolanAudioProcessor& processor;
    const LevelHistory& history;
    std::atomic<float>* range = nullptr;

    ReductionBallistics ballistics;
    int readoutKey = 0;
    Statistics snapshot {};
    float lastMeterDb = 0.0f, lastPeakDb = 0.0f;
    float lastRange = -1.0f;    // forces the first statistics repaint
    float glowLevel = 0.0f;
    bool lampOn = false;

    // The readout's halo at each glow level painted so far (there are twelve), for the
    // panel's size, pixel scale, offset inside a pixel and palette: a gradient under a
    // transform costs a lot per pixel.
    struct GlowKey
    {
        PictureBasis basis;
        float level = 0.0f;
        auto tie() const { return std::tie (basis, level); }
    };
    PictureKeeper<GlowKey> readoutGlows { 12 };
    juce::Image glowOverPicture;   // the halo blended over the canvas's picture
    juce::int64 lastTotalFrames = 0;
    double vowelSumDb = 0.0;
    juce::int64 vowelFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReductionPanel)
};
} // namespace temolan
