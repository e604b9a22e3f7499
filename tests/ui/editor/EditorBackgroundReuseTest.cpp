// The process keeps the editor's last backgrounds, so an editor opened again paints at once.
// What is handed back must be what a fresh render would draw: for the same size, layout and
// palette the very same picture, and for any other layout or palette a new one.

#include "support/EditorTestSupport.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

#include <gtest/gtest.h>

namespace temolan
{
namespace
{
using Editor = TemolanAudioProcessorEditor;

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (a.getWidth() * pa.pixelStride)) != 0)
            return false;
    return true;
}

/** What the editor's canvas shows now. */
struct Shown
{
    juce::Image background, withStaticLayers;
    float scale = 0.0f;
};

Shown shownBy (Editor& editor)
{
    auto& canvas = EditorTestAccess::canvas (editor);
    return { canvas.background.image, canvas.withStaticLayers(), canvas.background.scale };
}

/** The background a fresh render gives for the editor's current lists, scale and palette. */
juce::Image freshBackgroundOf (Editor& editor)
{
    auto& canvas = EditorTestAccess::canvas (editor);
    forgetCanvasBackgrounds();
    return renderCanvasBackground (canvas.background.scale, canvas.backgroundCards, canvas.wells).image;
}

/** A second editor on the rig's processor, after the first was closed. */
void reopen (test::EditorRig& rig)
{
    rig.editor.reset();
    rig.editor = std::make_unique<Editor> (*rig.processor);
}

/** An editor in the same state built with nothing kept: what the reopened one must show. */
Shown freshEditorLike (test::EditorRig& rig, int width)
{
    rig.editor.reset();
    forgetCanvasBackgrounds();
    rig.editor = std::make_unique<Editor> (*rig.processor);
    if (rig.editor->getWidth() != width)
    {
        rig.editor->setSize (width, width * canvasHeight / canvasWidth);
        rig.tick (12);
    }
    return shownBy (*rig.editor);
}

/** What the editor showed equals, pixel for pixel, what a fresh editor in its state shows. */
void expectAsAFreshEditorShows (test::EditorRig& rig, const Shown& shown, int width = 1296)
{
    const auto fresh = freshEditorLike (rig, width);
    ASSERT_NE (fresh.background.getPixelData(), shown.background.getPixelData()) << "drawn anew";
    EXPECT_TRUE (samePixels (shown.background, fresh.background));
    EXPECT_TRUE (samePixels (shown.withStaticLayers, fresh.withStaticLayers));
}
} // namespace

TEST (EditorBackgroundReuse, AReopenedEditorShowsTheKeptBackgroundAndItIsTheFreshOne)
{
    for (const int width : { 1296, 1440 })
    {
        SCOPED_TRACE (width);
        forgetCanvasBackgrounds();
        test::EditorRig rig;
        rig.editor->setSize (width, width * canvasHeight / canvasWidth);
        rig.tick (12);
        const auto first = shownBy (*rig.editor);

        reopen (rig);
        if (rig.editor->getWidth() != width)
        {
            rig.editor->setSize (width, width * canvasHeight / canvasWidth);
            rig.tick (12);
        }
        const auto again = shownBy (*rig.editor);
        EXPECT_EQ (again.background.getPixelData(), first.background.getPixelData()) << "kept, not drawn again";
        EXPECT_FLOAT_EQ (again.scale, (float) width / canvasWidth);

        expectAsAFreshEditorShows (rig, again, width);
    }
}

TEST (EditorBackgroundReuse, ThePresetColumnShownOrHiddenGetsItsOwnBackground)
{
    forgetCanvasBackgrounds();
    test::EditorRig rig;   // column shown
    const auto withColumn = shownBy (*rig.editor);

    rig.editor->togglePresetPanel();
    const auto without = shownBy (*rig.editor);
    EXPECT_NE (without.background.getPixelData(), withColumn.background.getPixelData());
    EXPECT_FALSE (samePixels (without.background, withColumn.background));

    // Back: the kept one with the column, the same picture.
    rig.editor->togglePresetPanel();
    const auto back = shownBy (*rig.editor);
    EXPECT_EQ (back.background.getPixelData(), withColumn.background.getPixelData());

    // Hidden again, and a new editor opened with the column hidden: the kept one without.
    rig.editor->togglePresetPanel();
    EXPECT_EQ (shownBy (*rig.editor).background.getPixelData(), without.background.getPixelData());
    EXPECT_TRUE (samePixels (without.background, freshBackgroundOf (*rig.editor)));
    reopen (rig);
    const auto reopened = shownBy (*rig.editor);
    EXPECT_TRUE (samePixels (reopened.background, without.background));
    expectAsAFreshEditorShows (rig, reopened);
}

TEST (EditorBackgroundReuse, TheStandaloneSourceBarGetsItsOwnBackground)
{
    forgetCanvasBackgrounds();
    juce::Image plugInBackground;
    {
        test::EditorRig plugIn;
        plugInBackground = shownBy (*plugIn.editor).background;
    }

    test::EditorRig standalone ({ true });
    const auto shown = shownBy (*standalone.editor);
    EXPECT_NE (shown.background.getPixelData(), plugInBackground.getPixelData());
    EXPECT_FALSE (samePixels (shown.background, plugInBackground));
    expectAsAFreshEditorShows (standalone, shown);
}

TEST (EditorBackgroundReuse, ALanguageRebuildShowsThePanelsInTheNewLanguage)
{
    // The background itself holds no text and may be kept; the panels' layers drawn into it
    // do, and must be those of the new language.
    forgetCanvasBackgrounds();
    test::EditorRig rig;
    const auto english = shownBy (*rig.editor);

    setCurrentLanguage ("ru");
    rig.tick();   // rebuilds the interface
    const auto russian = shownBy (*rig.editor);
    EXPECT_TRUE (samePixels (russian.background, english.background));
    EXPECT_FALSE (samePixels (russian.withStaticLayers, english.withStaticLayers)) << "the panels' texts changed";

    EditorTestAccess::settings (*rig.editor).setLanguage ("ru");
    expectAsAFreshEditorShows (rig, russian);
    EXPECT_EQ (getCurrentLanguage(), "ru");
}

TEST (EditorBackgroundReuse, APaletteChangeDrawsTheBackgroundInTheNewColours)
{
    // The skin table has one row, so a skin change is made here as applySkin makes it:
    // new colours and a new palette version, which the next tick rebuilds on.
    forgetCanvasBackgrounds();
    test::EditorRig rig;
    const auto before = shownBy (*rig.editor);

    const auto savedTint = Palette::glassTint, savedWell = Palette::well;
    Palette::glassTint = juce::Colour (0x5a30a050);
    Palette::well = juce::Colour (0xff402020);
    ++paletteVersion;
    rig.tick();
    const auto after = shownBy (*rig.editor);
    EXPECT_NE (after.background.getPixelData(), before.background.getPixelData());
    EXPECT_FALSE (samePixels (after.background, before.background));
    EXPECT_TRUE (samePixels (after.background, freshBackgroundOf (*rig.editor)));

    Palette::glassTint = savedTint;
    Palette::well = savedWell;
    applySkin (0);
    forgetCanvasBackgrounds();
}
} // namespace temolan
