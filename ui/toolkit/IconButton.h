#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace temolan
{
/** The outline of one icon glyph as SVG path data in its own view box. */
struct GlyphShape
{
    const char* path = "";
    float viewWidth = 16.0f;
    float viewHeight = 16.0f;
    float strokeWidth = 1.5f;
    bool filled = false;
};

/** The square icon button of the bars, cards and overlays. (juce::Button already
    brings its settable tooltip.) */
class IconButton : public juce::Button
{
public:
    enum Glyph
    {
        previous, next, save, reset, undo, redo, settings, menu, heart, minus, plus,
        chevronUp, chevronDown, collapsePanel, folder, play, pause, stop, loop, exportFile,
        record, microphone, help, power, close,
        numGlyphs
    };

    /** tooltip is the English text; the button shows its translation. */
    IconButton (int glyph, const juce::String& tooltip, bool flat);

    void setActive (bool shouldBeActive);
    void setGlyph (int newGlyph);

    int glyph = previous;
    bool flat = false;
    bool active = false;
    bool round = false;
    bool quiet = false;
    juce::Colour activeColour;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

/** The shape of a glyph; any value outside the table gives an empty path. */
GlyphShape getGlyphShape (int glyph);

/** The glyph's path placed in a w x h button, as the button draws it, with the stroke
    width it uses. Empty for the help glyph, which is drawn as text. */
juce::Path makeGlyphPath (int glyph, float width, float height, float& strokeWidth);
} // namespace temolan
