#pragma once

#include "ui/editor/LayeredPanel.h"
#include "ui/toolkit/CanvasBackground.h"
#include "ui/toolkit/PictureKeeper.h"
#include "ui/toolkit/SectionHost.h"

#include <tuple>
#include <vector>

namespace temolan
{
/** The editor's design canvas: the kept background, the printed captions, and the panels on it.

    The background is kept as two pictures: the rendered background (cards and wells, for one
    pixel scale) and a copy with the static layers of the visible panels drawn into it, which a
    repaint copies. That copy is a PictureKeeper's picture, keyed on the pixel scale, the
    background, the visible panels' places, the palette and the language: it is drawn again when
    one of those changes, and when a panel marks its static layer stale (redrawStaleStaticLayers).
    The rule of what a static layer may depend on is LayeredPanel's. */
class Canvas : public SectionHost
{
public:
    /** Adds a panel as a visible child whose static layer the background keeps. */
    void addPanel (LayeredPanel& panel);
    /** The panels added that are still its children. */
    std::vector<LayeredPanel*> getPanels() const;

    void paint (juce::Graphics& g) override;

    /** Renders the background for the pixel scale, then the static layers into it. */
    void renderBackground (float pixelScale);

    /** Shows the background at the given scale with the visible panels' static layers drawn
        into it, drawing it first unless it is kept. */
    void drawStaticLayers (float pixelScale);

    /** Whether the background painted is the one that holds the panels' static layers
        (their flags follow), or the plain one under panels that draw their own. */
    void showStaticLayers (bool inBackground);

    /** Draws the static layers again if a panel marked its own stale since they were drawn;
        the editor calls it after each tick. Returns whether it drew them. */
    bool redrawStaleStaticLayers();

    std::vector<BackgroundCard> backgroundCards;
    std::vector<juce::Rectangle<int>> wells;
    CanvasBackground background;
    /** The background with the static layers of the visible panels drawn into it, as shown,
        and its pixels per unit of the canvas. */
    const juce::Image& withStaticLayers() const noexcept { return shownLayers.image; }
    float staticLayersScale() const noexcept { return shownLayers.scale; }
    bool staticLayersInBackground = false;

private:
    friend class LayeredPanel;
    void markStaticLayersStale() noexcept;
    void forgetPanel (LayeredPanel* panel);

    struct StaticLayersKey
    {
        float scale = 0.0f;
        juce::Image background;                     // by identity
        std::vector<juce::Rectangle<int>> panels;   // each panel's bounds, empty while hidden
        int palette = -1, language = -1;
        auto tie() const { return std::tie (scale, background, panels, palette, language); }
    };
    struct StaticLayers
    {
        juce::Image image;
        // Bands of its rows, sharing its pixels: a repaint copies only the bands its areas
        // reach, each clipped on its own (see paint).
        std::vector<juce::Image> bands;
        float scale = 0.0f;
    };
    void drawStaticLayersInto (StaticLayers& layers, float pixelScale);

    PictureKeeper<StaticLayersKey, StaticLayers> staticLayers;
    StaticLayers shownLayers;

    // Each forgets itself as it is deleted; one removed from the canvas is skipped (JUCE tells
    // a parent of a removed child only while it is on the screen).
    std::vector<LayeredPanel*> panels;
    bool staticLayersStale = false;
};
} // namespace temolan
