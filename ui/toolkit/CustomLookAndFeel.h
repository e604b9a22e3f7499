#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/UiSettings.h"

namespace temolan
{
/** Set while keyboard focus is being moved with Tab; the focused control then draws a
    frame. Process-wide, message thread only. */
extern bool focusFramesVisible;

/** Stores the accent colour as the component's "accent" property. */
void setAccent (juce::Component& component, juce::Colour colour);

/** The "accent" of the component or of its nearest ancestor that has one. */
juce::Colour findAccent (const juce::Component* component, juce::Colour fallback);

/** The focus colour of every control frame: Palette::focusRing with alpha byte 0xcc. */
juce::Colour focusFrameColour();
void drawFocusFrame (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** Text of a button shrunk to fit: starting from the font's point height, half-point
    steps down while text + extra width does not fit, stopping at 8 points. */
juce::Font shrinkFontToFit (juce::Font font, const juce::String& text, float availableWidth, float extraWidth);

/** The one look of the editor. Constructing it applies the saved skin and language. */
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    /** Copies the palette into the JUCE colour ids of the widgets the interface uses. */
    void applyColourIds();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** A WindowRenderer, so that panels can write their blended layers into the window. */
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& imageToRenderOn,
                                                                          juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& initialClip) override;

private:
    juce::SharedResourcePointer<UiSettings> settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
} // namespace temolan
