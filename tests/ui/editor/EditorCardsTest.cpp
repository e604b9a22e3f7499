#include "ModuleCardTestAccess.h"
#include "support/EditorTestSupport.h"
#include "support/XErrors.h"
#include "ui/toolkit/CanvasBackground.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/RotaryControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace temolan
{
namespace
{
/** Centre x of each knob of a card's content, in the order of the given captions. */
std::vector<int> knobCentres (ModuleCard& card, std::initializer_list<const char*> captions)
{
    std::vector<int> centres;
    for (const char* caption : captions)
        for (auto* child : card.content.getChildren())
            if (auto* knob = dynamic_cast<RotaryControl*> (child); knob != nullptr && knob->caption == caption)
                centres.push_back (knob->getBounds().getCentreX());
    return centres;
}

struct KnobCase
{
    bool presetPanel;
    int deessWidth, advancedWidth;
    std::vector<int> deessCentres, advancedCentres;
};

TEST (EditorCards, KnobsSpreadWithTheCardWhileTheRightColumnKeepsItsWidth)
{
    const KnobCase cases[] = {
        { true, 640, 494, { 84, 198, 312 }, { 56, 128, 200, 272 } },
        { false, 777, 599, { 114, 269, 423 }, { 74, 170, 266, 362 } },
    };

    for (const auto& c : cases)
    {
        test::EditorRig rig ({ false, c.presetPanel });
        auto& deess = EditorTestAccess::card (*rig.editor, 0);
        auto& advanced = EditorTestAccess::card (*rig.editor, 1);
        ASSERT_EQ (deess.getWidth(), c.deessWidth);
        ASSERT_EQ (advanced.getWidth(), c.advancedWidth);
        EXPECT_EQ (knobCentres (deess, { "Threshold", "Frequency", "Range" }), c.deessCentres);
        EXPECT_EQ (knobCentres (advanced, { "Ratio", "Attack", "Release", "Hold" }), c.advancedCentres);
        ASSERT_EQ (deess.content.rules.size(), 1u);
        EXPECT_EQ (deess.content.rules[0].getX(), c.deessWidth - 256);
        EXPECT_EQ (advanced.content.rules[0].getX(), c.advancedWidth - 176);
    }
}

TEST (EditorCards, DeEssCollapsesFromTheDefaultLayoutAndTheLayoutSurvivesANewEditor)
{
    test::EditorRig rig ({ false, true });
    auto& deess = EditorTestAccess::card (*rig.editor, 0);
    ASSERT_EQ (rig.settings->getModuleLayout(), "deess:1,advanced:1");

    ModuleCardTestAccess (deess).collapseButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (deess.isCollapsed());
    EXPECT_FALSE (EditorTestAccess::card (*rig.editor, 1).isCollapsed());
    EXPECT_EQ (rig.settings->getModuleLayout(), "deess:0,advanced:1");

    // The summary of the collapsed card follows "range".
    rig.setParameter ("range", 9.5f);
    rig.tick();
    EXPECT_EQ (ModuleCardTestAccess (deess).summary, "9.5 dB");

    rig.editor = std::make_unique<TemolanAudioProcessorEditor> (*rig.processor);
    EXPECT_TRUE (EditorTestAccess::card (*rig.editor, 0).isCollapsed());
    EXPECT_EQ (EditorTestAccess::rack (*rig.editor).getLayoutString(), "deess:0,advanced:1");
}
TEST (EditorCards, KeptCardGlassFollowsCollapseDragScaleSizeAndSkin)
{
    // The cards keep their glass as drawn: after each change a card's paint must still match
    // the glass drawn afresh from the canvas background, or a kept picture has gone stale.
    test::EditorRig rig ({ false, true });
    rig.tick (12);

    auto worstDifference = [&rig] (int index, bool dragging, float scale)
    {
        auto& card = EditorTestAccess::card (*rig.editor, index);
        auto& canvas = EditorTestAccess::canvas (*rig.editor);
        const int w = (int) std::ceil ((float) card.getWidth() * scale), h = (int) std::ceil ((float) card.getHeight() * scale);
        juce::Image viaCard (juce::Image::ARGB, w, h, true), direct (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (viaCard);
            g.addTransform (juce::AffineTransform::scale (scale));
            card.onPaintCard (g, card, dragging);
        }
        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (scale));
            drawGlassCard (g, card.getLocalBounds().toFloat(), canvas.getLocalPoint (&card, juce::Point<int>()).toFloat(),
                           22.0f, canvas.background, dragging);
        }
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto a = viaCard.getPixelAt (x, y), b = direct.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
            }
        return worst;
    };

    auto collapseFirst = [&rig]
    {
        ModuleCardTestAccess (EditorTestAccess::card (*rig.editor, 0)).collapseButton.triggerClick();
        // The rack moves the cards on its own timer, by the ticks' clock.
        for (int i = 0; i < 30; ++i)
        {
            rig.tick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
    };

    struct Step
    {
        const char* what;
        std::function<void()> change;
        int card;
        bool dragging;
        float scale;
    };
    const Step steps[] = {
        { "first paint", [] {}, 0, false, 1.0f },
        { "the same again", [] {}, 0, false, 1.0f },
        { "collapsed", collapseFirst, 0, false, 1.0f },
        { "the other card moved", [] {}, 1, false, 1.0f },
        { "dragged", [] {}, 1, true, 1.0f },
        { "another pixel scale", [] {}, 1, true, 2.0f },
        { "another window size", [&rig] { rig.editor->setSize (1296, 810); rig.tick (12); }, 1, true, 2.0f },
        { "another skin", [&rig] { applySkin (1); rig.tick (12); }, 1, true, 2.0f },
        { "open again", collapseFirst, 0, false, 2.0f },
    };

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_LE (worstDifference (step.card, step.dragging, step.scale), 2) << step.what;
    }
    applySkin (0);
}

TEST (EditorCards, RepaintsWhileTheCardsMoveLeaveTheWindowAsAFullPaintDrawsIt)
{
    // The window repaints only the areas asked for, so a layout that moves a card's content
    // must ask for every pixel it leaves; after each change the window must look as one
    // painted whole.
    test::EditorRig rig ({ false, true });
    // On the desktop, as in a window: a component not showing asks for no repaint when it
    // moves. The window's own paints are left out (the areas are kept here instead).
    test::ignoreXErrors();
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    rig.editor->setSize (1296, 810);
    ASSERT_EQ (rig.editor->getBounds().getWidth(), 1296) << "the display is too small";
    rig.tick (12);

    struct KeepAreas : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return invalidate (editorBounds); }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return false; }
        void releaseResources() override {}
        juce::Rectangle<int> editorBounds;
        juce::RectangleList<int> areas;
    };
    auto* keeper = new KeepAreas();
    keeper->editorBounds = rig.editor->getLocalBounds();
    rig.editor->setCachedComponentImage (keeper);
    auto& asked = keeper->areas;

    juce::Image window (juce::Image::RGB, 1296, 810, true);
    const auto paint = [&] (const juce::RectangleList<int>* areas)
    {
        juce::Graphics g (window);
        if (areas == nullptr || g.reduceClipRegion (*areas))
            rig.editor->paintEntireComponent (g, true);
    };
    paint (nullptr);

    // What the window does between ticks: repaint what was asked, at 60 frames a second.
    const auto frames = [&] (int count)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            rig.clock.advance (1000.0 / 60.0);
            EditorTestAccess::rack (*rig.editor).advanceAnimations();
            if (frame % 2 == 1)
                EditorTestAccess::tick (*rig.editor);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            paint (&asked);
            asked.clear();
        }
    };
    const auto toggleCard = [&] (int card)
    {
        ModuleCardTestAccess (EditorTestAccess::card (*rig.editor, card)).collapseButton.triggerClick();
        frames (14);
        ASSERT_FALSE (EditorTestAccess::rack (*rig.editor).isAnimating());
    };
    const auto togglePresets = [&]
    {
        EditorTestAccess::presetBrowser (*rig.editor).onTogglePresetPanel();
        frames (3);
    };

    const auto worstAgainstFullPaint = [&] (const char* what)
    {
        const juce::Image parts = window.createCopy();
        paint (nullptr);
        int worst = 0;
        juce::Point<int> at;
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
            {
                const auto a = parts.getPixelAt (x, y), b = window.getPixelAt (x, y);
                const int d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                          std::abs (a.getBlue() - b.getBlue()) });
                if (d > worst)
                {
                    worst = d;
                    at = { x, y };
                }
            }
        if (worst > 0)
        {
            test::saveTestPicture (parts, juce::String ("cards-repainted-in-parts-") + what);
            test::saveTestPicture (window, juce::String ("cards-painted-whole-") + what);
        }
        return std::make_pair (worst, at);
    };

    const struct
    {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        { "presets-hidden", togglePresets },
        { "presets-shown", togglePresets },
        { "deess-collapsed", [&] { toggleCard (0); } },
        { "deess-open", [&] { toggleCard (0); } },
        { "advanced-collapsed", [&] { toggleCard (1); } },
        { "advanced-open", [&] { toggleCard (1); } },
        { "presets-hidden-again", togglePresets },
        { "wide-deess-collapsed", [&] { toggleCard (0); } },
        { "wide-deess-open", [&] { toggleCard (0); } },
        { "presets-shown-again", togglePresets },
        { "again-advanced-collapsed", [&] { toggleCard (1); } },
        { "again-advanced-open", [&] { toggleCard (1); } },
    };
    for (const auto& step : steps)
    {
        step.change();
        const auto [worst, at] = worstAgainstFullPaint (step.what);
        EXPECT_EQ (worst, 0) << step.what << ": worst at " << at.toString();
    }
    rig.editor->removeFromDesktop();
}

} // namespace
} // namespace temolan
