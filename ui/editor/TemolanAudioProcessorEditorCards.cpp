/*
 * Lays out the two module cards and paints their glass. The layout methods fill each card's
 * content lists (caption, rule, labels, notes) in card coordinates and position its controls
 * through placeControl, with a right column of fixed width and knobs that spread over the rest.
 * paintModuleCard draws a card's glass once into a cached image per card and copies that image on
 * later repaints. The image is drawn again only when its key changes: bounds, canvas position,
 * pixel scale, drag state, blurred backdrop or palette version.
 */
#include "ui/editor/TemolanAudioProcessorEditor.h"

#include "ui/editor/PanelDrawing.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/PaintingPrimitives.h"

#include <cmath>

namespace temolan
{
namespace
{
constexpr float cardCorner = 22.0f;

SectionHost::Section cardCaption (const ModuleCard& card, int width, const juce::String& hint, juce::Colour hintColour)
{
    SectionHost::Section s;
    s.x = 16; s.y = 0; s.width = width - 56; s.height = 40;
    s.title = card.title;
    s.accent = card.accent;
    s.hint = hint;
    s.hintColour = hintColour;
    return s;
}

// The caption over a choice: its parameter's name in capitals, which is also its translation key.
juce::String choiceCaption (ParameterIndex parameter)
{
    return juce::String (parameterTable[parameter].name).toUpperCase();
}
} // namespace

void TemolanAudioProcessorEditor::layoutDeEssCard (juce::Rectangle<int> bounds)
{
    auto& content = cards[0]->content;
    const int W = bounds.getWidth();
    const int a = W - 256;  // the right column keeps its width; the knobs spread

    content.sections = { cardCaption (*cards[0], W, "S - SH", Palette::amber) };
    content.rules = { { a, 46, 1, 112 } };
    content.labels = { { a + 22, 48, 120, 13, choiceCaption (pMode), false, false },
                       { a + 22, 108, 120, 13, choiceCaption (pListen), false, false } };
    content.notes = { { a + 156, 63, 96, 30, "Split: only the hiss\nWide: whole voice" } };

    const ParameterIndex knobs[] = { pThreshold, pFrequency, pRange };
    for (int i = 0; i < 3; ++i)
    {
        // Knob centres are spaced for a 384-wide knob area and scaled to the real one. For W =
        // 640, a = 384 and the centres are 84, 198 and 312; for W = 768, a = 512 and they are 112,
        // 264 and 416.
        const int centre = (int) std::lround ((84 + 114 * i) * (double) a / 384.0);
        placeControl (knobs[i], { centre - 55, 40, 110, 128 });
    }
    placeControl (pMode, { a + 20, 64, 126, 30 });
    placeControl (pListen, { a + 20, 124, 218, 30 });
}

void TemolanAudioProcessorEditor::layoutAdvancedCard (juce::Rectangle<int> bounds)
{
    auto& content = cards[1]->content;
    const int W = bounds.getWidth();
    const int a = W - 176;

    content.sections = { cardCaption (*cards[1], W, {}, {}) };
    content.rules = { { a, 46, 1, 112 } };
    content.labels = { { a + 18, 48, 120, 13, choiceCaption (pStereo), false, false },
                       { a + 18, 108, 120, 13, choiceCaption (pPhase), false, false } };

    const ParameterIndex knobs[] = { pRatio, pAttack, pRelease, pHold };
    for (int i = 0; i < 4; ++i)
    {
        // Same scheme over a 318-wide design area: W = 494 gives a = 318 and centres at 56, 128,
        // 200 and 272, each knob 72 wide.
        const int centre = (int) std::lround ((56 + 72 * i) * (double) a / 318.0);
        placeControl (knobs[i], { centre - 36, 52, 72, 104 });
    }
    placeControl (pStereo, { a + 16, 64, 144, 30 });
    placeControl (pPhase, { a + 16, 124, 144, 30 });
}

void TemolanAudioProcessorEditor::paintModuleCard (juce::Graphics& g, ModuleCard& card, bool dragging)
{
    const auto origin = canvas.getLocalPoint (&card, juce::Point<int>()).toFloat();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int width = (int) std::ceil ((float) card.getWidth() * scale), height = (int) std::ceil ((float) card.getHeight() * scale);

    // The negated comparison also catches a NaN scale. Empty images, and images over 8192 pixels
    // on a side, are not cached; the glass is drawn straight into g instead.
    if (! (scale > 0.0f) || width <= 0 || height <= 0 || width > 8192 || height > 8192)
    {
        drawGlassCard (g, card.getLocalBounds().toFloat(), origin, cardCorner, canvas.background, dragging);
        return;
    }

    // The blurred backdrop is compared by identity, so a fresh background render invalidates both
    // cached cards.
    const CardKey key { card.getLocalBounds(), origin, scale, dragging, canvas.background.blurred, paletteVersion };
    // Only the second card uses slot 1; any other card shares slot 0.
    const auto& picture = cardPictures[&card == cards[1].get() ? 1 : 0].get (key, [&] (juce::Image& image)
    {
        makeBlankImage (image, width, height);
        juce::Graphics drawn (image);
        // The image is in physical pixels, so the card's logical coordinates are scaled up to fill
        // it.
        drawn.addTransform (juce::AffineTransform::scale (scale));
        drawGlassCard (drawn, card.getLocalBounds().toFloat(), origin, cardCorner, canvas.background, dragging);
    });

    drawOnWholePixels (g, picture, {}, scale);
}
} // namespace temolan
