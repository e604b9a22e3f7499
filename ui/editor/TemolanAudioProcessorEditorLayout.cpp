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
    canvas.sections.assign (numCanvasSections, {});
    canvas.sections[sibilanceSection] = section (L, 92, 1150 - L, T, "Sibilance", Palette::amber,
                                                 "DRAG THE BAND TO SET FREQUENCY - DRAG THE LINE TO SET THRESHOLD", 210);
    canvas.sections[reductionSection] = section (reductionCard.x, reductionCard.y, reductionCard.width, reductionCard.height,
                                                 "Reduction", Palette::amber, "", 80);
    canvas.sections[detectorSection] = section (24, B, 1126, 134, "Detector", Palette::accent,
                                                "SIBILANCE LEVEL VS THRESHOLD - LAST 8 S", 0);
    canvas.sections[outputSection] = section (1166, B, 250, 134, "Output", Palette::amber, "", 130);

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

bool TemolanAudioProcessorEditor::scaleFits (float scale, juce::Rectangle<int> userArea, juce::Point<int> frame)
{
    return juce::roundToInt (canvasWidth * scale) + frame.x <= userArea.getWidth()
        && juce::roundToInt (canvasHeight * scale) + frame.y <= userArea.getHeight();
}

float TemolanAudioProcessorEditor::fittedScale (float scale, juce::Rectangle<int> userArea, juce::Point<int> frame)
{
    // The largest whole-pixel width whose window fits, never below the smallest size.
    const double largest = std::min ((double) (userArea.getWidth() - frame.x) / canvasWidth,
                                     (double) (userArea.getHeight() - frame.y) / canvasHeight);
    const float smallest = (float) minWidth / (float) canvasWidth;
    if (scaleFits (scale, userArea, frame))
        return scale;
    return std::max (smallest, (float) (std::floor (largest * canvasWidth) / canvasWidth));
}

float TemolanAudioProcessorEditor::largestFittingScale (juce::Rectangle<int> userArea, juce::Point<int> frame)
{
    return fittedScale ((float) maxWidth / (float) canvasWidth, userArea, frame);
}

std::optional<TemolanAudioProcessorEditor::ScreenRoom> TemolanAudioProcessorEditor::screenRoom() const
{
    // Offscreen (no window yet, or a test) there is no display to fit.
    if (getPeer() == nullptr)
        return std::nullopt;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    if (display == nullptr)
        return std::nullopt;
    // What the window around the editor adds: its own title bar and borders (or a host's
    // notice), and the window manager's frame around that.
    const auto* window = getTopLevelComponent();
    const auto native = window->getPeer() != nullptr ? window->getPeer()->getFrameSize() : juce::BorderSize<int>();
    const juce::Point<int> frame { std::max (0, window->getWidth() - getWidth()) + native.getLeftAndRight(),
                                   std::max (0, window->getHeight() - getHeight()) + native.getTopAndBottom() };
    return ScreenRoom { display->userArea, frame };
}

void TemolanAudioProcessorEditor::setInterfaceScale (float scale)
{
    if (const auto room = screenRoom())
        scale = fittedScale (scale, room->userArea, room->frame);
    setSize (juce::roundToInt (canvasWidth * scale), juce::roundToInt (canvasHeight * scale));
}

void TemolanAudioProcessorEditor::fitToDisplay()
{
    const auto room = screenRoom();
    if (! room.has_value())
        return;
    displayFitPending = false;
    const float scale = (float) getWidth() / (float) canvasWidth;
    if (! scaleFits (scale, room->userArea, room->frame))
        setInterfaceScale (scale);

    // A window of our own (the standalone program's) that hangs over the display's edge is
    // moved onto it, its frame included; a host places the window it gives the editor.
    auto* window = getTopLevelComponent();
    if (window == this || window->getPeer() == nullptr)
        return;
    const auto native = window->getPeer()->getFrameSize();
    const auto outer = native.addedTo (window->getBounds());
    const auto inside = outer.constrainedWithin (room->userArea);
    if (inside != outer)
        window->setTopLeftPosition (inside.getX() + native.getLeft(), inside.getY() + native.getTop());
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
    displayFitPending = true;

    // A size given before the first tick (the one a host restores as it opens the window)
    // is not a drag: the background follows it as soon as the message loop runs, before
    // the window's first paint, instead of 10 ticks later. Sizes given in one go are
    // rendered once, at the last. The constructor renders the first background itself.
    if (beforeFirstTick && canvas.background.image.isValid() && ! openingSizeRenderPosted)
    {
        openingSizeRenderPosted = true;
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<TemolanAudioProcessorEditor> (this)]
        {
            if (editor == nullptr)
                return;
            editor->openingSizeRenderPosted = false;
            editor->followWindowScale();
        });
    }
    canvas.showStaticLayers (std::abs (backgroundRenderScale() - canvas.staticLayersScale()) < 0.001f);
}

void TemolanAudioProcessorEditor::paint (juce::Graphics& g)
{
    // JUCE does not take a scaled child out of its parent's clip: the opaque canvas would
    // be filled under every repaint. Only what it leaves uncovered is filled here.
    if (getWidth() > 0)
    {
        const float scale = (float) getWidth() / (float) canvasWidth;
        g.excludeClipRegion ({ (int) std::floor ((float) canvasWidth * scale), (int) std::floor ((float) canvasHeight * scale) });
    }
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

} // namespace temolan
