#pragma once

#include "ui/toolkit/CustomLookAndFeel.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"
#include "support/SilentProcessor.h"
#include "support/TempFolder.h"
#include "support/TestOutput.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace temolan::test
{
/** The product's look, installed as JUCE's default look (JUCE's typeface cache asks the
    default look for fonts), with its settings file in a temporary home. */
class LookScope
{
public:
    LookScope()
    {
        look = std::make_unique<CustomLookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel (look.get());
        juce::Typeface::clearTypefaceCache();
    }

    ~LookScope()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
        look.reset();
    }

    TempFolder home;
    std::unique_ptr<CustomLookAndFeel> look;
};

/** A bare processor whose parameter tree is built from a given layout. */
class ParameterHost : public SilentProcessor
{
public:
    explicit ParameterHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, &undoManager, "TEST", std::move (layout))
    {
    }

    const juce::String getName() const override { return "host"; }

    /** Copies parameter values into the tree now, as the tree's timer would, so undo
        transactions form without waiting for the timer. */
    void flush() { state.copyState(); }

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;
};

/** Counts host gestures (and value changes) on one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

/** A mouse event on the target as JUCE would deliver it, without a window. */
inline juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                                      juce::ModifierKeys mods, bool dragged = false, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, downPosition, now, clicks, dragged);
}

/** A plain opaque surface that a component is placed on for a snapshot, so colours can
    be checked against exact compositing over a known base. */
class Backing : public juce::Component
{
public:
    explicit Backing (juce::Colour base) : colour (base) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

inline juce::Image snapshotOn (juce::Component& component, juce::Colour base)
{
    Backing backing (base);
    backing.setBounds (component.getBounds().withZeroOrigin());
    auto* oldParent = component.getParentComponent();
    const auto oldBounds = component.getBounds();
    backing.addAndMakeVisible (component);
    component.setTopLeftPosition (0, 0);
    auto image = backing.createComponentSnapshot (backing.getLocalBounds(), true, 1.0f);
    backing.removeChildComponent (&component);
    if (oldParent != nullptr)
        oldParent->addChildComponent (component);
    component.setBounds (oldBounds);
    return image;
}

inline ::testing::AssertionResult coloursClose (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const int d[] = { actual.getAlpha() - expected.getAlpha(), actual.getRed() - expected.getRed(),
                      actual.getGreen() - expected.getGreen(), actual.getBlue() - expected.getBlue() };
    for (auto delta : d)
        if (std::abs (delta) > tolerance)
            return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not within "
                                                 << tolerance << " of " << expected.toDisplayString (true);
    return ::testing::AssertionSuccess();
}

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

/** The pixel in the area whose colour is nearest the expected one, and its distance. */
inline int nearestColourDistance (const juce::Image& image, juce::Rectangle<int> area, juce::Colour expected)
{
    int best = 256;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::min (best, channelDistance (image.getPixelAt (x, y), expected));
    return best;
}

/** Antialiased text rarely covers a whole pixel: checks that the most strongly inked
    pixel of the area lies on the way from the base colour to the expected ink colour
    (and at least half-way there), which only ink of that colour produces. */
inline ::testing::AssertionResult inkHasColour (const juce::Image& image, juce::Rectangle<int> area,
                                                juce::Colour base, juce::Colour ink, int tolerance = 3)
{
    area = area.getIntersection (image.getBounds());
    juce::Colour strongest = base;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDistance (image.getPixelAt (x, y), base) > channelDistance (strongest, base))
                strongest = image.getPixelAt (x, y);

    const int dr = ink.getRed() - base.getRed(), dg = ink.getGreen() - base.getGreen(), db = ink.getBlue() - base.getBlue();
    const int span = std::max ({ std::abs (dr), std::abs (dg), std::abs (db) });
    const int reach = channelDistance (strongest, base);
    if (span == 0 || reach * 2 < span)
        return ::testing::AssertionFailure() << "ink too faint: " << strongest.toDisplayString (true);

    const float a = (float) reach / (float) span;
    const auto expected = juce::Colour::fromRGB ((juce::uint8) juce::roundToInt ((float) base.getRed() + a * (float) dr),
                                                 (juce::uint8) juce::roundToInt ((float) base.getGreen() + a * (float) dg),
                                                 (juce::uint8) juce::roundToInt ((float) base.getBlue() + a * (float) db));
    if (channelDistance (strongest, expected) > tolerance)
        return ::testing::AssertionFailure() << strongest.toDisplayString (true) << " is not on the way from "
                                             << base.toDisplayString (true) << " to " << ink.toDisplayString (true);
    return ::testing::AssertionSuccess();
}

/** Bounds of the pixels that differ from the base colour by more than the threshold. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour base, int threshold = 40)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (channelDistance (image.getPixelAt (x, y), base) > threshold)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    if (right < 0)
        return {};
    return { left, top, right - left + 1, bottom - top + 1 };
}

/** Where pictures of the tests are kept: the build tree's test output folder. */
inline juce::File pictureFolder()
{
    return testOutputFolder();
}

inline void savePicture (const juce::Image& image, const juce::String& name)
{
    auto file = pictureFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A component painted alone at a scale, over a base colour, as a window's repaint would
    paint it on a display of that scale: into an image of its size at that scale, rounded up. */
inline juce::Image paintedAt (juce::Component& component, float scale, juce::Colour base)
{
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) component.getWidth() * scale),
                       (int) std::ceil ((float) component.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (base);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

/** Places the panel at (inset, inset) in the window with the given size and paints the whole
    window at a pixel scale over the plot background: with an inset whose scaled position is not
    whole, the panel's origin lies between pixels, as in a window of that scale. */
inline juce::Image paintPanelInWindow (juce::Component& window, juce::Component& panel, juce::Point<int> size,
                                       float scale, int inset)
{
    panel.setBounds (inset, inset, size.x, size.y);
    return paintedAt (window, scale, Palette::plotBackground);
}

/** The largest difference of any colour channel between two pictures, in the given rows;
    256 when their sizes differ. */
inline int largestDifference (const juce::Image& a, const juce::Image& b, int fromRow = 0,
                              int toRow = std::numeric_limits<int>::max())
{
    if (a.getBounds() != b.getBounds())
        return 256;
    int largest = 0;
    for (int y = fromRow; y < juce::jmin (toRow, a.getHeight()); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

/** How many pixels of two pictures differ; the largest int when their sizes differ. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return std::numeric_limits<int>::max();
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}
/** Puts back every palette colour and the English interface when it goes out of scope, and
    counts the palette as changed, so what a test paints in other colours or another language
    does not reach the next test. */
class SkinRestore
{
public:
    SkinRestore()
    {
        for (auto* colour : colours())
            saved.push_back (*colour);
    }

    ~SkinRestore()
    {
        for (size_t i = 0; i < saved.size(); ++i)
            *colours()[i] = saved[i];
        ++paletteVersion;
        setCurrentLanguage ("en");
    }

    SkinRestore (const SkinRestore&) = delete;
    SkinRestore& operator= (const SkinRestore&) = delete;

private:
    static const std::vector<juce::Colour*>& colours()
    {
        using namespace Palette;
        static const std::vector<juce::Colour*> all {
            &background, &navy, &glassTint, &panel, &well, &border, &popupBorder, &hairline, &whiteVeil,
            &blackVeil, &text, &textDim, &textFaint, &accent, &accentDeep, &accentLight, &amber, &knobTop,
            &knobBottom, &snow, &mist, &slate, &ink, &selection, &grid, &notice, &plotShade, &plate,
            &focusRing, &green, &wellBorder, &plotBackground, &amberLight, &red
        };
        return all;
    }

    std::vector<juce::Colour> saved;
};
} // namespace temolan::test
