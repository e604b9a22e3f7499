#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace temolan
{
/** Everything of the design canvas that does not move, rendered once at the window's
    pixel scale, plus the quarter-size blurred backdrop that glass cards show through.
    Copies share the image data. */
struct CanvasBackground
{
    juce::Image image;
    juce::Image blurred;
    float scale = 1.0f;
};

/** A glass card to draw into the background, in canvas units. */
struct BackgroundCard
{
    int x = 0, y = 0, width = 0, height = 0;
    float cornerRadius = 0.0f;

    bool operator== (const BackgroundCard& other) const noexcept
    {
        return x == other.x && y == other.y && width == other.width && height == other.height && cornerRadius == other.cornerRadius;
    }
};

inline constexpr int canvasWidth = 1440;
inline constexpr int canvasHeight = 900;

/** The backdrop picture with its two glows at the given pixel scale; the flat
    background colour stands in for the picture when it cannot be decoded. */
juce::Image renderBackdrop (float scale);

/** The same with a given picture; an invalid picture gives the flat fill with the glows. */
juce::Image renderBackdrop (float scale, const juce::Image& picture);

/** Draws that backdrop into g, whose origin is the canvas's top-left pixel. */
void drawBackdrop (juce::Graphics& g, float scale, const juce::Image& picture);

/** Three passes of a 9-tap running-sum box filter over rows then columns, in place.
    Integer arithmetic: each tap sum is divided by 9 and truncated. */
void boxBlur (juce::Image& image);

/** A quarter-size copy of the image, blurred. */
juce::Image makeBlurredQuarter (const juce::Image& image);

/** The background for a scale, cards and wells. The two latest results are kept for the
    process (a PictureKeeper keyed on those and the colours they were drawn in), so an editor
    opened again at a size it had reuses them at no cost; callers that draw into the image copy
    it first. */
CanvasBackground renderCanvasBackground (float scale,
                                         const std::vector<BackgroundCard>& cards,
                                         const std::vector<juce::Rectangle<int>>& wells);

/** Forgets the kept backgrounds, so the next render starts from nothing. */
void forgetCanvasBackgrounds();

/** The shadow juce::DropShadow::drawForPath casts, made cheaply: the shape's mask at half
    the resolution of the current coordinates, five running-sum box passes whose spread
    matches the 2 x radius three-tap passes of JUCE's blur, drawn back scaled up. */
void drawSoftShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                     juce::Point<int> offset);

void fillEllipticGlow (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                       juce::Point<float> centre, float radius, float squash);

/** Fills a shape with the blurred backdrop seen through the glass tint. origin is where
    the area's top-left corner lies on the canvas, so live cards line up with the
    pre-rendered ones whatever coordinate system they paint in. */
void fillGlassCard (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> area,
                    juce::Point<float> origin, const juce::Image& blurred, float scale);

void drawGlassCard (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> origin,
                    float cornerRadius, const CanvasBackground& background, bool highlighted);

/** The decoded backdrop picture (cached for the process); invalid when it cannot be decoded. */
juce::Image loadBackdropPicture();
} // namespace temolan
