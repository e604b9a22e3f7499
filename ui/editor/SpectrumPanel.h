#pragma once

#include "ui/editor/LayeredPanel.h"
#include "ui/editor/SpectrumCurves.h"
#include "ui/editor/SpectrumGeometry.h"
#include "ui/toolkit/DragCursor.h"
#include "ui/toolkit/PictureKeeper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <tuple>
#include <vector>

namespace temolan
{
class TemolanAudioProcessor;
class SpectrumAnalyser;

/** The input and output spectra of the voice, what the engine removed, and the sibilance
    band with its threshold line, which the mouse edits. */
class SpectrumPanel : public LayeredPanel,
                      public juce::TooltipClient
{
public:
    SpectrumPanel (TemolanAudioProcessor& processor, const SpectrumAnalyser& analyser);
    ~SpectrumPanel() override;

    void tick() override;
    void paintStaticLayer (juce::Graphics& g) override;
    void paintLiveLayer (juce::Graphics& g) override;
    void resized() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    juce::String getTooltip() override;

    /** Rebuilds the curves after a new analysis and takes the current values; true when
        the panel has to be repainted. tick repaints on it. */
    bool readSources();

    SpectrumGeometry geometry() const { return { getWidth(), getHeight() }; }

    /** Whether paint keeps the band's edges, labels and threshold line in an image that it
        draws again only when they change, and the reduction tag's texts laid out until the
        reading changes (the default), or draws them afresh (for tests that watch every text
        being drawn). */
    void setImagesKept (bool shouldKeep) noexcept { keepImages = shouldKeep; }
    BandLayout currentBandLayout() const;
    int zoneAt (juce::Point<float> position) const;

private:
    friend struct SpectrumPanelTestAccess;

    TemolanAudioProcessor& processor;
    const SpectrumAnalyser& analyser;
    juce::RangedAudioParameter* frequencyParam = nullptr;
    juce::RangedAudioParameter* bandTopParam = nullptr;
    juce::RangedAudioParameter* thresholdParam = nullptr;

    int hoverZone = noZone;
    int dragZone = noZone;
    float dragStartFrequency = 0.0f, dragStartBandTop = 0.0f, dragStartThreshold = 0.0f;

    std::vector<BinRange> columnBins;
    std::vector<float> inputCurve, outputCurve;
    std::vector<float> inputWork, outputWork;
    double lastSampleRate = 0.0;
    int lastFrameCount = -1;

    float shownFrequency = 0.0f, shownBandTop = 0.0f, shownThreshold = 1.0f;
    float shownReduction = 0.0f;
    float reductionFollower = 0.0f;
    bool shownEngineEnabled = true;

    // The curves as the last repaint decision left them, so a tick in which only the curves
    // or the reduction moved repaints where they moved and not the whole panel.
    std::vector<float> shownInputCurve, shownOutputCurve;
    bool valuesMoved = false;
    juce::RectangleList<int> movedAreas;
    juce::Array<juce::Rectangle<int>> movedRuns;

    void repaintWhereMoved (float previousReduction);
    void addMovedCurveAreas (const SpectrumGeometry& geo);
    /** Merges the moved runs' boxes, in order along the plot, into a few. */
    void mergeMovedRuns();
    float reductionTagTop (const SpectrumGeometry& geo, float lineY, const std::vector<float>& input,
                           const std::vector<float>& output) const;
    /** Generous box of the reduction tag for the given curves and reading; empty when no
        tag is drawn. */
    juce::Rectangle<int> reductionTagArea (const std::vector<float>& input, const std::vector<float>& output,
                                           float reduction) const;

    float frequency() const;
    float bandTop() const;
    float threshold() const;

    void paintBand (juce::Graphics& g, const SpectrumGeometry& geo, int fx, int tx);
    void paintCurves (juce::Graphics& g, const SpectrumGeometry& geo) const;
    void paintThreshold (juce::Graphics& g, const BandLayout& layout, int fx, int tx);
    void paintEdges (juce::Graphics& g, const SpectrumGeometry& geo, const BandLayout& layout, int fx, int tx);
    void paintReductionTag (juce::Graphics& g, const SpectrumGeometry& geo, float lineY);
    void paintKeptDecorations (juce::Graphics& g, const SpectrumGeometry& geo, const BandLayout& layout, int fx, int tx);
    void paintRateNotice (juce::Graphics& g, const SpectrumGeometry& geo, int fx);

    /** The parameters a zone moves: frequency, band top, threshold. */
    std::vector<juce::RangedAudioParameter*> parametersOf (int zone) const;
    void setParameter (juce::RangedAudioParameter* parameter, float value);
    void beginGestures (int zone);
    void endGestures();

    /** Builds the curves' area, removed area and strokes for the current curves and size,
        so that paint only fills them. */
    void rebuildCurvePaths();

    // The curves as paint fills them. The strokes are outlines made from lines alone: the
    // same at every scale, so a paint at any scale fills them as a stroke there would.
    juce::Path inputLine, outputLine, outputArea, removedArea;
    juce::Path inputStroke, outputGlow, outputStroke;

    // The threshold line and the band's edges in device pixels, kept for everything that
    // decides how they look.
    struct DecorationsKey
    {
        PictureBasis basis;
        int fx = 0, tx = 0, hover = -1, drag = -1;
        float frequency = 0.0f, bandTop = 0.0f, threshold = 0.0f;
        auto tie() const { return std::tie (basis, fx, tx, hover, drag, frequency, bandTop, threshold); }
    };
    PictureKeeper<DecorationsKey> keptDecorations;

    // The reduction tag's texts laid out around its centre, for the scale and language they
    // were laid out for: the caption once, each reading when it first shows. While a voice
    // plays the reading changes with most ticks, among a few hundred values.
    struct TagText
    {
        juce::GlyphArrangement glyphs;
        float width = 0.0f;
    };
    struct KeptTagTexts
    {
        float pixelScale = -1.0f;
        int language = -1;
        TagText caption;
        std::map<int, TagText> values;    // by the reading in tenths of a dB
    };
    KeptTagTexts keptTagTexts;
    /** The caption and the text of the current reading, laid out for a scale. */
    std::pair<const TagText*, const TagText*> tagTextsFor (float pixelScale);
    juce::RectangleList<int> decorationAreas;
    bool keepImages = true;

    // The host change gestures this panel has begun and not yet ended, so that a panel
    // destroyed in the middle of a drag still releases them.
    std::vector<juce::RangedAudioParameter*> openGestures;

    juce::SharedResourcePointer<DragCursor> dragCursor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumPanel)
};
} // namespace temolan
