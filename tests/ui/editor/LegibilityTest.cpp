#include "support/EditorTestSupport.h"
#include "ui/editor/DetectorPanel.h"
#include "ui/editor/RibbonPanel.h"
#include "ui/editor/SpectrumPanel.h"
#include "ui/editor/ModuleRack.h"
#include "ui/toolkit/TextDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Renders the whole editor offscreen and checks every text it draws: not cut by its box or by
// its component, not on top of another text, at least 8 px high and at least 3:1 against the
// pixels under it (WCAG's minimum for large text).
namespace temolan
{
namespace
{
// The software renderer with its drawing state open to the check: where a text lands on the
// image, in which colour, inside which clip; and a switch that leaves the glyphs out, so that
// a second picture shows what lies under each text.
class ProbeRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        if (drawGlyphs)
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    juce::AffineTransform deviceTransform() const { return stack->transform.getTransform(); }
    juce::Colour ink() const
    {
        const auto& fill = stack->fillType;
        const auto colour = fill.isGradient() && fill.gradient != nullptr ? fill.gradient->getColourAtPosition (0.5)
                                                                          : fill.colour;
        return colour.withMultipliedAlpha (fill.getOpacity());
    }
    juce::Rectangle<int> deviceClip() const
    {
        return stack->clip != nullptr ? stack->clip->getClipBounds() : juce::Rectangle<int>();
    }

    bool drawGlyphs = true;
};

struct Recorded
{
    juce::String text;
    float heightPx = 0.0f;
    juce::Rectangle<float> box;      // device pixels
    juce::Rectangle<float> occupied; // device pixels: the glyph cells the text fills
    bool cutByBox = false;
    bool cutByClip = false;
    juce::Colour ink;
};

float glyphWidths (juce::GlyphArrangement& arrangement)
{
    float sum = 0.0f;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        if (! arrangement.getGlyph (i).isWhitespace())
            sum += arrangement.getGlyph (i).getBounds().getWidth();
    return sum;
}

int visibleCharacters (const juce::String& text)
{
    int count = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        count += juce::CharacterFunctions::isWhitespace (*p) ? 0 : 1;
    return count;
}

Recorded measure (ProbeRenderer& renderer, const juce::Font& font, const DrawnText& drawn)
{
    Recorded r;
    r.text = drawn.text;
    const auto t = renderer.deviceTransform();
    const float scale = std::sqrt (std::abs (t.getDeterminant()));
    r.heightPx = font.getHeight() * scale;
    r.box = drawn.box.transformedBy (t);
    r.ink = renderer.ink();

    juce::Rectangle<float> occupied;
    if (drawn.maxLines <= 1)
    {
        juce::GlyphArrangement line;
        line.addLineOfText (font, drawn.text, 0.0f, 0.0f);
        const float natural = line.getBoundingBox (0, -1, true).getWidth();
        r.cutByBox = natural > drawn.box.getWidth() + 0.5f;
        occupied = drawn.justification.appliedToRectangle (
            juce::Rectangle<float> (juce::jmin (natural, drawn.box.getWidth()), font.getHeight()), drawn.box);
    }
    else
    {
        juce::GlyphArrangement fitted, natural;
        fitted.addFittedText (font, drawn.text, drawn.box.getX(), drawn.box.getY(), drawn.box.getWidth(),
                              drawn.box.getHeight(), drawn.justification, drawn.maxLines, 1.0f);
        natural.addLineOfText (font, drawn.text.replaceCharacters ("\r\n", "  "), 0.0f, 0.0f);
        // Left out or squeezed characters are a cut text, however neatly JUCE hides it.
        r.cutByBox = fitted.getNumGlyphs() == 0 || visibleCharacters (drawn.text) > [&] {
                         int n = 0;
                         for (int i = 0; i < fitted.getNumGlyphs(); ++i)
                             n += fitted.getGlyph (i).isWhitespace() ? 0 : 1;
                         return n;
                     }() || glyphWidths (fitted) < 0.99f * glyphWidths (natural);
        occupied = fitted.getBoundingBox (0, -1, false);
    }
    r.occupied = occupied.transformedBy (t);
    r.cutByClip = ! renderer.deviceClip().toFloat().expanded (0.5f).contains (r.occupied);
    return r;
}

double luminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

double contrast (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// The contrast that 98 in 100 of the pixels under the text reach with the ink on them: a faint
// grid line may touch a label's cell, a curve or a dashed line through it may not.
double inkContrast (const Recorded& r, const juce::Image& under)
{
    const auto area = r.occupied.getSmallestIntegerContainer().getIntersection (under.getBounds());
    std::vector<double> ratios;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto background = under.getPixelAt (x, y).withAlpha ((juce::uint8) 255);
            ratios.push_back (contrast (background.overlaidWith (r.ink), background));
        }
    if (ratios.empty())
        return 21.0;
    std::sort (ratios.begin(), ratios.end());
    return ratios[ratios.size() / 50];
}

struct Picture
{
    juce::Image image;
    std::vector<Recorded> texts;
};

Picture render (juce::Component& editor, bool glyphs, bool record)
{
    Picture picture;
    picture.image = juce::Image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    ProbeRenderer renderer (picture.image);
    renderer.drawGlyphs = glyphs;
    if (record)
        setTextListener ([&] (juce::Graphics& g, const DrawnText& drawn) {
            if (&g.getInternalContext() == &renderer && drawn.text.trim().isNotEmpty())
                picture.texts.push_back (measure (renderer, g.getCurrentFont(), drawn));
        });
    juce::Graphics g (renderer);
    editor.paintEntireComponent (g, true);
    setTextListener ({});
    return picture;
}

juce::String describe (const Recorded& r)
{
    return "\"" + r.text + "\" " + juce::String (r.heightPx, 1) + " px in " + r.box.toString() + ", fills "
         + r.occupied.toString();
}

// Checks one picture; returns the number of faults and outlines each faulty text in red on
// the picture that is saved.
int check (const juce::String& name, Picture& withText, const juce::Image& under)
{
    int faults = 0;
    std::vector<const Recorded*> marked;
    const auto fault = [&] (const Recorded& r, const juce::String& what) {
        ADD_FAILURE() << name << ": " << what << ": " << describe (r);
        ++faults;
        marked.push_back (&r);
    };

    const auto& texts = withText.texts;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const auto& r = texts[i];
        if (r.heightPx < minimumTextPixels - 0.01f)
            fault (r, "under " + juce::String (minimumTextPixels, 0) + " px");
        if (r.cutByBox)
            fault (r, "cut by its box");
        if (r.cutByClip)
            fault (r, "cut by its component");
        const double c = inkContrast (r, under);
        if (c < 3.0)
            fault (r, "contrast " + juce::String (c, 2) + ":1");

        for (size_t j = i + 1; j < texts.size(); ++j)
        {
            const auto& o = texts[j];
            if (o.text == r.text && o.box == r.box)
                continue; // the same text drawn again in the same place
            const auto common = r.occupied.getIntersection (o.occupied);
            if (common.getWidth() > 1.0f && common.getHeight() > 1.0f)
                fault (r, "overlaps " + describe (o));
        }
    }

    auto shown = withText.image.createCopy();
    {
        juce::Graphics g (shown);
        g.setColour (juce::Colours::red);
        for (const auto* r : marked)
            g.drawRect (r->occupied.expanded (1.0f), 1.0f);
    }
    test::saveTestPicture (shown, name);
    return faults;
}

struct Scene
{
    const char* name;
    const char* layout;
    float frequency, bandTop, threshold;
};

// Every card open and each card collapsed, then the band moved across its range.
const Scene scenes[] = {
    { "open", "deess:1,advanced:1", 3000.0f, 11000.0f, -12.0f },
    { "deess-collapsed", "deess:0,advanced:1", 3000.0f, 11000.0f, -12.0f },
    { "advanced-collapsed", "deess:1,advanced:0", 3000.0f, 11000.0f, -12.0f },
    { "band-low", "deess:1,advanced:1", 2000.0f, 6000.0f, -30.0f },
    { "band-mid", "deess:1,advanced:1", 5000.0f, 9000.0f, -20.0f },
    { "band-high", "deess:1,advanced:1", 9000.0f, 20000.0f, -1.0f },
    { "band-top", "deess:1,advanced:1", 12000.0f, 20000.0f, -6.0f },
};

void checkLanguageAtSize (const char* language, int width)
{
    test::EditorRig rig ({ true, true, language });
    rig.editor->setSize (width, width * 10 / 16);
    rig.feedVoice (2.0);
    rig.tick (12); // the background is rendered again once the size has settled

    for (const auto& scene : scenes)
    {
        const auto name = juce::String ("legibility-") + language + "-" + juce::String (width) + "-" + scene.name;
        SCOPED_TRACE (name.toStdString());
        EditorTestAccess::rack (*rig.editor).applyLayoutString (scene.layout);
        rig.setParameter ("frequency", scene.frequency);
        rig.setParameter ("bandTop", scene.bandTop);
        rig.setParameter ("threshold", scene.threshold);
        rig.feedVoice (0.6);
        rig.tick (4);

        // The panels' grids and scales kept in the background's static layers are drawn there
        // through another graphics context, out of the check's sight: the panels draw them here.
        // Likewise the ribbon's tags, which it otherwise copies from images drawn earlier.
        auto& canvas = EditorTestAccess::canvas (*rig.editor);
        const bool layersInBackground = canvas.staticLayersInBackground;
        canvas.showStaticLayers (false);
        EditorTestAccess::ribbonPanel (*rig.editor).setTagImagesKept (false);
        EditorTestAccess::detectorPanel (*rig.editor).setImagesKept (false);
        EditorTestAccess::spectrumPanel (*rig.editor).setImagesKept (false);
        auto withText = render (*rig.editor, true, true);
        const auto under = render (*rig.editor, false, false);
        EditorTestAccess::ribbonPanel (*rig.editor).setTagImagesKept (true);
        EditorTestAccess::detectorPanel (*rig.editor).setImagesKept (true);
        EditorTestAccess::spectrumPanel (*rig.editor).setImagesKept (true);
        canvas.showStaticLayers (layersInBackground);
        EXPECT_GT (withText.texts.size(), 60u);
        EXPECT_EQ (check (name, withText, under.image), 0);

    }
}

class Legibility : public ::testing::TestWithParam<std::tuple<const char*, int>>
{
};

TEST_P (Legibility, EveryTextReadable)
{
    checkLanguageAtSize (std::get<0> (GetParam()), std::get<1> (GetParam()));
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndSizes, Legibility,
                          ::testing::Combine (::testing::Values ("en", "ru", "es"),
                                              ::testing::Values (TemolanAudioProcessorEditor::minWidth,
                                                                 TemolanAudioProcessorEditor::maxWidth)),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param)) + "_" + std::to_string (std::get<1> (info.param));
                          });
} // namespace
} // namespace temolan
