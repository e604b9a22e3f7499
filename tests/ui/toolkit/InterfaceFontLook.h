#pragma once

#include "ui/toolkit/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan::test
{
/** Stands in for the product's look while a test draws text: JUCE's typeface cache asks
    the default look for every font, and this one answers with the embedded typeface. */
class InterfaceFontLook : public juce::LookAndFeel_V4
{
public:
    InterfaceFontLook()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (this);
        juce::Typeface::clearTypefaceCache();
    }

    ~InterfaceFontLook() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        return getInterfaceTypeface (font);
    }
};

/** Pixels of `image` whose colour differs from `background` by more than `tolerance` in
    any channel. */
inline int countInkPixels (const juce::Image& image, juce::Colour background, int tolerance = 24)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if (std::abs (c.getRed() - background.getRed()) > tolerance
                || std::abs (c.getGreen() - background.getGreen()) > tolerance
                || std::abs (c.getBlue() - background.getBlue()) > tolerance
                || std::abs (c.getAlpha() - background.getAlpha()) > tolerance)
                ++count;
        }

    return count;
}
} // namespace temolan::test
