#pragma once

#include "ui/editor/SpectrumAnalyser.h"
#include "ui/editor/SpectrumGeometry.h"

#include <utility>
#include <vector>

namespace temolan
{
/** The analyser's bins that one display column covers, as a fractional range. */
using BinRange = std::pair<float, float>;

/** Number of spectrum bins the display reads. */
inline constexpr int spectrumBins = SpectrumAnalyser::numBins;

/** Level a column shows when it has nothing to show (its bins lie above the spectrum). */
inline constexpr float emptyColumnDb = -66.0f;

/** Level the curves start from, along the bottom edge. */
inline constexpr float silentCurveDb = -120.0f;

/** Per column, at least a semitone and at least 130 Hz either side of its frequency, in
    bins at the given rate. A rate that is not positive gives ranges above every bin. */
void computeColumnBins (const SpectrumGeometry& geometry, double sampleRate, std::vector<BinRange>& bins);

/** The level of one column from a spectrum of spectrumBins dB values: the loudest bin,
    with bins towards the column's edges counting up to 9 dB less, or the value
    interpolated at the centre for a column narrower than a bin. Clamped to -66 .. 6 dB;
    non-finite spectrum values never reach the result. */
float columnLevel (const float* spectrumDb, BinRange bins) noexcept;

/** Four passes of the 0.25 / 0.5 / 0.25 kernel over the interior; the end columns keep
    their values. */
void smoothColumns (std::vector<float>& levels) noexcept;

/** Copies the work levels into the shown curve when some column moved by more than
    0.2 dB above -60 dB; returns whether it did. */
bool takeCurveIfMoved (const std::vector<float>& work, std::vector<float>& curve) noexcept;

/** Rebuilds one channel's work list from its spectrum and moves the curve when it moved. */
bool rebuildCurve (const float* spectrumDb, const std::vector<BinRange>& bins,
                   std::vector<float>& work, std::vector<float>& curve) noexcept;

/** The curve through the columns, optionally closed along the plot's bottom edge, into
    path (its storage is kept, so a rebuild at the same size allocates nothing). */
void makeCurvePath (const SpectrumGeometry& geometry, const std::vector<float>& curve, bool closed, juce::Path& path);
juce::Path makeCurvePath (const SpectrumGeometry& geometry, const std::vector<float>& curve, bool closed);

/** Whether a column belongs to the removed area: its input lies more than 0.4 dB above its
    output and above -60 dB. */
inline bool isRemovedColumn (float input, float output) noexcept { return input - output > 0.4f && input > -60.0f; }

/** The areas where the input lies more than 0.4 dB above the output (and above -60 dB):
    what the engine took away, into path. */
void makeRemovedAreaPath (const SpectrumGeometry& geometry, const std::vector<float>& input,
                          const std::vector<float>& output, juce::Path& path);
juce::Path makeRemovedAreaPath (const SpectrumGeometry& geometry, const std::vector<float>& input,
                                const std::vector<float>& output);
} // namespace temolan
