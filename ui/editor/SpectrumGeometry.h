#pragma once

#include <juce_graphics/juce_graphics.h>

namespace temolan
{
/** The plot of the spectrum panel for a component size: a logarithmic axis from 20 Hz to
    20 kHz and a level scale from 0 dB at the top to -60 dB at the bottom, with margins
    for the axis labels. Sizes below the margins keep a 10 px plot, so nothing divides by 0. */
struct SpectrumGeometry
{
    SpectrumGeometry (int width, int height);

    static constexpr float left = 8.0f;
    static constexpr float top = 12.0f;

    int width = 0, height = 0;
    float plotW = 10.0f, plotH = 10.0f;

    float right() const noexcept { return left + plotW; }
    float bottom() const noexcept { return top + plotH; }

    float freqToX (float hz) const noexcept;
    float xToFreq (float x) const noexcept;
    float dbToY (float db) const noexcept;

    /** A threshold t is drawn at the spectrum level 1.2 t - 14 dB, where sibilants of a
        typical voice sit against the whole voice. */
    float thresholdToY (float threshold) const noexcept;
    float yToThreshold (float y) const noexcept;

    /** One display column every 3 px. */
    int numColumns() const noexcept;
    float columnX (int column) const noexcept;
    float columnFrequency (int column) const noexcept;
};

/** Where the band's labels and handles sit, from the current parameter values. */
struct BandLayout
{
    int fx = 0, tx = 0, ty = 0;
    juce::Rectangle<float> frequencyLabel, bandTopLabel;
    juce::Rectangle<float> frequencyHandle, bandTopHandle;
    juce::Rectangle<float> thresholdLabel;
    bool thresholdLabelOnLeft = false;

    /** Where the dashed line is drawn: the threshold's own height, which is the centre line of
        the threshold label unless that label keeps clear of the edge labels above it. */
    float thresholdLineY() const noexcept { return (float) ty + 0.5f; }
};

BandLayout computeBandLayout (const SpectrumGeometry& geometry, float frequency, float bandTop, float threshold);

/** What a mouse position on the panel would grab. */
enum BandZone
{
    noZone = 0,
    frequencyZone = 1,
    bandTopZone = 2,
    bandZone = 3,
    thresholdZone = 4
};

/** The zone of a position; labels and handles win over the lines, which win over the band. */
int bandZoneAt (const SpectrumGeometry& geometry, float frequency, float bandTop, float threshold,
                juce::Point<float> position);

/** Text of a band edge: "850 Hz", "4.5 kHz", "12 kHz". */
juce::String formatEdgeFrequency (float hz);
} // namespace temolan
