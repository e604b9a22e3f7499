#pragma once

#include "ui/editor/LayeredPanel.h"
#include "ui/editor/LevelHistory.h"
#include "ui/editor/SibilantEvents.h"
#include "ui/toolkit/PictureKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <tuple>

namespace temolan
{
/** The voice of the last 8 seconds as a mirrored ribbon of 4-frame columns: the voice in
    blue, each sibilant in amber, and above each sibilant a tag with the dB it lost. */
class RibbonPanel : public LayeredPanel,
                    public juce::SettableTooltipClient
{
public:
    explicit RibbonPanel (const LevelHistory& history);

    void tick() override;
    void paintStaticLayer (juce::Graphics& g) override;
    bool paintsCanvasPictureWhenAsked() const override { return true; }
    void paintLiveLayer (juce::Graphics& g) override;

    /** Share of the half height a level fills: the square root of twice its amplitude, so
        every level of -6 dB or more fills it all; nothing at -100 dB and below. */
    static float columnFill (float dB) noexcept;

    /** The columns and sibilants as the last paint built them. */
    const juce::RectangleList<float>& getVoiceColumns() const noexcept { return voiceRects; }
    const juce::RectangleList<float>& getInColumns() const noexcept { return inRects; }
    const juce::RectangleList<float>& getOutColumns() const noexcept { return outRects; }
    const std::vector<SibilantEvent>& getEvents() const noexcept { return events.getEvents(); }

    /** Left edges of the tags the last paint drew, oldest first. */
    const std::vector<float>& getTagPositions() const noexcept { return tagPositions; }

    /** On (the default), each tag is drawn once into an image at the pixel scale and the
        sub-pixel offset it lands on, and copied from there while it scrolls; off, every
        paint draws each tag afresh, text and all. */
    void setTagImagesKept (bool shouldKeep) noexcept { keepTagImages = shouldKeep; }

    /** How many tag images the paints so far have drawn; every other tag was a copy. */
    int getTagImagesDrawn() const noexcept { return tagImagesDrawn; }

private:
    struct Geometry
    {
        float w, h, bottom, centre, halfH;
        double px;
    };

    Geometry geometry() const noexcept;
    void buildColumns (const Geometry& geo, int n);
    void paintTags (juce::Graphics& g, const Geometry& geo);
    void fillColumns (juce::Graphics& g, const Geometry& geo);
    void collectGlows (const Geometry& geo, float scale, int top, double shiftDrawn, std::vector<juce::Rectangle<int>>& glows) const;
    void fillColumnLayers (juce::Graphics& g, const Geometry& geo, const juce::RectangleList<float>& voice,
                           const juce::RectangleList<float>& in, const juce::RectangleList<float>& out) const;
    const juce::Image& getGlowImage();
    const juce::Image& findSizedGlow (int width, int height);
    void forgetOutdatedLooks();
    struct TagLook;
    TagLook& findTagLook (bool deep, float deepestDb, float scale);
    const juce::Image& findTagImage (TagLook& look, int phaseX, int phaseY, float scale);
    void drawTag (juce::Graphics& g, TagLook& look, juce::Rectangle<float> pill, juce::Point<float> offset);

    const LevelHistory& history;
    juce::int64 lastTotalFrames = -1;
    bool quiet = false;

    juce::RectangleList<float> voiceRects, inRects, outRects;
    SibilantEvents events;
    std::vector<float> tagPositions;
    // The halo, drawn once for the palette and again at each pixel size the sibilants asked
    // for (the newest 48), so the strip places each halo on whole pixels instead of resampling
    // the halo image over its area.
    struct GlowKey
    {
        int width = 0, height = 0, palette = -1;
        auto tie() const { return std::tie (width, height, palette); }
    };
    PictureKeeper<GlowKey> baseGlow, sizedGlows { 48 };

    // The columns and, over them, the halos of the deep sibilants as the last paint drew
    // them, in pixels of the screen: a repaint moves what it holds by whole pixels and draws
    // only the newest groups and the halos that changed, so between two full drawings the
    // columns lie at most half a pixel from their exact place.
    struct StripKey
    {
        float scale = 0.0f, width = 0.0f, height = 0.0f;
        int top = 0, pixelWidth = 0, pixelHeight = 0, palette = -1;
        auto tie() const { return std::tie (scale, width, height, top, pixelWidth, pixelHeight, palette); }
    };
    struct ColumnStrip
    {
        juce::Image image;
        double shiftDrawn = 0.0;        // the scroll, in pixels, the strip's content stands at
        juce::int64 totalFrames = -1;   // -1: nothing drawn
    };
    PictureKeeper<StripKey, ColumnStrip> strip;
    juce::Image stripOverPicture;   // the strip blended over the canvas's picture
    // The halos in the strip as the last paint left them (in its pixels) and as this one
    // finds them, and the strip's areas this paint draws again.
    std::vector<juce::Rectangle<int>> stripGlows, newGlows;
    juce::RectangleList<int> stripDirty;

    // Each tag's text, font and width, and the tag drawn at the sub-pixel offsets it landed
    // on: a deep tag's look follows from its cut alone, a shallow one's is the same for all.
    // Kept for one language, palette and pixel scale; the least recently used look goes
    // when the list is full, and a look left unused for a while goes with its images.
    struct TagLook
    {
        struct Drawn
        {
            int phaseX = 0, phaseY = 0; // the tag's offset inside its first pixel, in steps of a pixel
            juce::Image image;
            juce::uint32 lastUsed = 0;
        };

        bool deep = false;
        float deepestDb = 0.0f;
        float scale = 0.0f;
        juce::String text;
        juce::Font font;
        float width = 0.0f;
        std::vector<Drawn> drawn;
        juce::uint32 lastUsed = 0;
    };
    std::vector<TagLook> tagLooks;
    int tagLooksLanguage = -1, tagLooksPalette = -1;
    juce::uint32 paintCount = 0;
    bool keepTagImages = true;
    int tagImagesDrawn = 0;
    juce::RectangleList<float> newVoiceRects, newInRects, newOutRects;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RibbonPanel)
};
} // namespace temolan
