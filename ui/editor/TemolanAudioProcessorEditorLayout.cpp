#include "ui/editor/TemolanAudioProcessorEditor.h"

#include "ui/editor/PanelDrawing.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/TextDrawing.h"
#include "ui/toolkit/Translation.h"

#include <cmath>

namespace temolan
{
namespace
{
// Canvas units throughout; the table of each list sits next to the code that fills it.
constexpr int contentRight = 1416;            // R: 24 + 1392
constexpr int presetColumnLeftEdge = 266;     // L while the preset column shows
constexpr int mainLeftEdge = 24;              // L without it
constexpr int bottomRowStandalone = 692;      // B with a source bar row
constexpr int bottomRowPlugIn = 752;          // B without
constexpr int backgroundSettleTicks = 10;
constexpr float minRenderScale = 0.7f, maxRenderScale = 3.0f;
constexpr float outlineThickness = 3.0f, outlineCorner = 18.0f;
} // namespace

void TemolanAudioProcessorEditor::layoutInterface()
{
    const bool P = isStandalone();
    const int B = P ? bottomRowStandalone : bottomRowPlugIn;
    const int L = presetPanelVisible ? presetColumnLeftEdge : mainLeftEdge;
    const int T = B - 298;
    const int S = (int) std::lround ((T - 86) * 166.0 / 308.0);
    const int R = contentRight;
    // Its card, its section and its panel cover the same rectangle.
    const BackgroundCard reductionCard { 1166, 92, 250, T, 22.0f };

    //   card            x     y    width        height   radius
    canvas.backgroundCards = {
        { 24,   16, 1392,     62, 20.0f },  // header
        { L,    92, 1150 - L, T,  22.0f },  // Sibilance
        reductionCard,
        { 24,   B,  1126,     134, 22.0f }, // Detector
        { 1166, B,  250,      134, 22.0f }, // Output
    };
    if (presetPanelVisible)
        canvas.backgroundCards.push_back ({ 24, 92, 226, B - 108, 22.0f });
    if (P)
        canvas.backgroundCards.push_back ({ 24, 840, 1392, 46, 16.0f });

    const juce::Rectangle<int> spectrumWell (L + 15, 134, 1118 - L, S);
    const juce::Rectangle<int> ribbonWell (L + 15, S + 164, 1118 - L, T - 86 - S);
    const juce::Rectangle<int> detectorWell (38, B + 38, 1096, 84);
    const juce::Rectangle<int> readoutWell (1181, 134, 218, 96);
    canvas.wells = { spectrumWell, ribbonWell, detectorWell, readoutWell };

    auto section = [] (int x, int y, int w, int h, const char* title, juce::Colour accent,
                       const char* hint, int rightInset)
    {
        SectionHost::Section s;
        s.x = x; s.y = y; s.width = w; s.height = h;
        s.title = title;
        s.accent = accent;
        s.hint = hint;
        s.rightInset = rightInset;
        return s;
    };
    canvas.sections = {
        section (L, 92, 1150 - L, T, "Sibilance", Palette::amber,
                 "DRAG THE BAND TO SET FREQUENCY - DRAG THE LINE TO SET THRESHOLD", 210),
        section (reductionCard.x, reductionCard.y, reductionCard.width, reductionCard.height, "Reduction",
                 Palette::amber, "", 80),
        section (24, B, 1126, 134, "Detector", Palette::accent, "SIBILANCE LEVEL VS THRESHOLD - LAST 8 S", 0),
        section (1166, B, 250, 134, "Output", Palette::amber, "", 130),
    };

    // With W = 0 here: fitRibbonCaption measures it.
    canvas.labels = {
        { L + 20, S + 146, 4, 13, "SIBILANCE RIBBON", true, false },
        { L + 32, S + 146, 1150 - L - 222, 13,
          "your voice in time - every s / sh is lit with the dB it lost", false, true },
    };
    fitRibbonCaption();

    canvas.legends = {
        { 1130, 107, { { "input", Palette::focusRing.withAlpha (0.45f), true },
                       { "output", Palette::accent, true },
                       { "removed", Palette::amber, false } } },
        { 1130, S + 145, { { "voice", Palette::accent, false },
                           { "before", Palette::amber.withAlpha (0.35f), false },
                           { "after", Palette::amber, false } } },
    };

    headerBar->setBounds (24, 16, 1392, 62);
    presetBrowser->setVisible (presetPanelVisible);
    presetBrowser->setBounds (24, 92, 226, B - 108);
    spectrumPanel->setBounds (spectrumWell);
    ribbonPanel->setBounds (ribbonWell);
    reductionPanel->setBounds (reductionCard.x, reductionCard.y, reductionCard.width, reductionCard.height);
    detectorPanel->setBounds (detectorWell);
    sourceBar->setBounds (24, 840, 1392, 46);
    moduleRack->setBounds (L, B - 190, R - L, 174);

    const auto savedLayout = settings->getModuleLayout();
    if (savedLayout != moduleRack->getLayoutString())
        moduleRack->applyLayoutString (savedLayout);

    placeControl (pOutput, { 1173, B + 32, 110, 100 });
    inputMeter->setBounds (1286, B + 8, 46, 118);
    outputMeter->setBounds (1332, B + 8, 70, 118);
}

void TemolanAudioProcessorEditor::fitRibbonCaption()
{
    // The ribbon's caption is measured in the current language and at the height it is drawn at
    // this size (held at the legible minimum on small windows), so its note follows it.
    if (canvas.labels.size() < 2)
        return;

    auto& caption = canvas.labels[0];
    auto& note = canvas.labels[1];
    const int noteRight = note.x + note.width;
    const float pixelScale = getWidth() > 0 ? (float) getWidth() / (float) canvasWidth : 1.0f;
    const int W = (int) std::ceil (measureTextWidth (legibleFont (getFont (9.5f, 600, 0.14f), pixelScale),
                                                     tr ("SIBILANCE RIBBON")));
    caption.width = W + 4;
    note.x = caption.x + W + 12;
    note.width = noteRight - note.x;
    canvas.repaint();
}

void TemolanAudioProcessorEditor::togglePresetPanel()
{
    presetPanelVisible = ! presetPanelVisible;
    settings->setPresetPanelVisible (presetPanelVisible);
    layoutInterface();
    canvas.renderBackground (backgroundRenderScale());
}

void TemolanAudioProcessorEditor::setInterfaceScale (float scale)
{
    setSize (juce::roundToInt (canvasWidth * scale), juce::roundToInt (canvasHeight * scale));
}

float TemolanAudioProcessorEditor::backgroundRenderScaleFor (int editorWidth, std::optional<double> mainDisplayScale)
{
    const double scale = (double) editorWidth / canvasWidth * mainDisplayScale.value_or (1.0);
    return juce::jlimit (minRenderScale, maxRenderScale, (float) scale);
}

float TemolanAudioProcessorEditor::backgroundRenderScale() const
{
    std::optional<double> displayScale;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        displayScale = display->scale;
    return backgroundRenderScaleFor (getWidth(), displayScale);
}

void TemolanAudioProcessorEditor::resized()
{
    // A host may set a width of 0; a zero scale would make the transform singular.
    if (getWidth() > 0)
    {
        const float scale = (float) getWidth() / (float) canvasWidth;
        canvas.setTransform (juce::AffineTransform::scale (scale));
    }
    // A caption held at its smallest legible height measures differently at another size.
    fitRibbonCaption();
    scaleRecheckCountdown = backgroundSettleTicks;
}

void TemolanAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void TemolanAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (! fileDragOver && ! bypassShown)
        return;

    g.setColour (fileDragOver ? Palette::accent : Palette::red);
    const juce::Rectangle<float> outline (4.0f, 4.0f, (float) std::max (getWidth() - 8, 0),
                                          (float) std::max (getHeight() - 8, 0));
    g.drawRoundedRectangle (outline, outlineCorner, outlineThickness);
}

void TemolanAudioProcessorEditor::Canvas::renderBackground (float pixelScale)
{
    background = renderCanvasBackground (pixelScale, backgroundCards, wells);
    repaint();
}

void TemolanAudioProcessorEditor::Canvas::paint (juce::Graphics& g)
{
    if (background.image.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (background.image, juce::AffineTransform::scale (1.0f / background.scale));
    }
    else
        g.fillAll (Palette::background);

    SectionHost::paint (g);
}
} // namespace temolan
