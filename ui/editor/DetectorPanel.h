#pragma once

#include "ui/editor/LayeredPanel.h"
#include "ui/editor/LevelHistory.h"
#include "ui/toolkit/PictureKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <tuple>
#include <vector>

namespace temolan
{
class TemolanAudioProcessor;
/** The last 8 seconds of the detector level as a filled curve against the threshold;
    the part above the threshold in amber. */
class DetectorPanel : public LayeredPanel,
                      public juce::SettableTooltipClient
{
public:
    DetectorPanel (TemolanAudioProcessor& processor, const LevelHistory& history);

    void tick() override;
    void paintStaticLayer (juce::Graphics& g) override;
    bool paintsCanvasPictureWhenAsked() const override { return true; }
    void paintLiveLayer (juce::Graphics& g) override;
    void resized() override;

    /** y of a level in a panel of this height: 0 dB at the top (8), -60 dB and below at
        the bottom (height - 6). */
    static float levelToY (float dB, float height) noexcept;

    /** What a frame adds to the curve: its detector level, or -60 dB when its input is
        at or below -72 dB (no voice, so the detector's floor means nothing). */
    static float curveLevelDb (const MeterFrame& frame) noexcept;

    /** The curve and the area under it as the last tick or resize found them, relative to the
        plot; built when asked for. */
    juce::Path getCurve() const;
    juce::Path getArea() const;

    /** Whether paint keeps the curve, the scale and the threshold line in images and draws
        only what changed into them (the default), or draws everything afresh (for tests
        that watch every text being drawn). */
    void setImagesKept (bool shouldKeep) noexcept { keepImages = shouldKeep; }

private:
    float currentThreshold() const noexcept;
    /** Reads the curve's points from the history at the current size, and the areas they
        reach into. */
    void buildCurve();
    void buildPoints();

    /** Device pixels the curve scrolls by, for the current frames at a pixel scale. */
    juce::int64 curveShift (float scale) const noexcept;

    /** Where the curve lands in its kept image. */
    struct Placement
    {
        double pixelsPerFrame = 0.0, column = 0.0;
        juce::int64 shift = 0, base = 0;
        int translation = 0;
        float yScale = 1.0f, yOffset = 0.0f, rightX = 0.0f, top = 0.0f, bottom = 0.0f, thresholdY = 0.0f;
        float strokeWidth = 1.1f;
        juce::Rectangle<int> aboveThreshold;
    };
    Placement placeCurve (juce::Rectangle<int> imageArea, float scale, juce::Point<float> offset, float thrY) const;
    float stripX (const Placement& placement, size_t index) const noexcept;
    /** Fills points first..last of the curve (to the right edge when last is the newest)
        with its area and stroke into the kept image's graphics. */
    void drawCurvePart (juce::Graphics& g, size_t first, size_t last, const Placement& placement);
    void paintCurveInPlace (juce::Graphics& g, float thrY);
    void paintCurve (juce::Graphics& g, float thrY);
    /** The scale, the threshold value, the threshold line and its tag. */
    void paintScaleAndLine (juce::Graphics& g);
    void paintKeptScaleAndLine (juce::Graphics& g);

    const LevelHistory& history;
    std::atomic<float>* threshold = nullptr;

    juce::int64 lastTotalFrames = -1;
    float lastThreshold = 1.0f;     // outside the threshold's range, so the first tick repaints
    bool quiet = false;

    // Per curve point: the running number of its group's first frame, and its place in the
    // plot as the tick found it.
    struct CurvePoint
    {
        juce::int64 frame;
        float x, y;
    };
    std::vector<CurvePoint> points;
    void findCurveAreas();
    void repaintMovedCurve();

    /** What a picture of part of the panel is drawn for. */
    struct PartKey
    {
        PictureBasis basis;
        float threshold = 1.0f;
        auto tie() const { return std::tie (basis, threshold); }
    };
    PartKey partKey (juce::Rectangle<int> pixels, float scale, juce::Point<float> offset) const;
    /** Draws a picture of a part where drawing the part in place would. */
    static void drawKept (juce::Graphics& g, const juce::Image& image, const PictureBasis& basis);

    // The curve, moved and drawn again in parts as the history moves on: the scroll and the
    // frames it shows are the picture's own state, not its key's.
    struct CurvePicture
    {
        juce::Image image;
        juce::int64 shift = 0, base = 0, totalFrames = -1;
    };
    PictureKeeper<PartKey, CurvePicture> keptCurve;
    PictureKeeper<PartKey> keptScale, keptLine, keptTag;
    juce::Image curveOverPicture;   // the kept curve blended over the canvas's picture
    bool keepImages = true;
    // Reused for the parts of the curve a paint draws.
    juce::Path partLine, partArea, partStroke;
    std::vector<juce::uint32> savedColumn;
    // The stretches of the plot the kept curve reaches into, from the top row it reaches in
    // each (the panel's height where it reaches none), as of the points and at the last tick.
    static constexpr int curveStretch = 24;
    std::vector<int> curveTops, previousCurveTops;
    juce::RectangleList<int> curveAreas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetectorPanel)
};
} // namespace temolan
