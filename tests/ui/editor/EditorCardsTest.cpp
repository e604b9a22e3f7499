#include "ModuleCardTestAccess.h"
#include "support/EditorTestSupport.h"
#include "support/RepaintSpy.h"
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
    // A window repaints only the areas asked for, into an image that starts at their corner;
    // after each change the window must look as one painted whole. The areas must cover every
    // pixel a moving card leaves, and what is drawn must not depend on where the repaint
    // starts: under the canvas's scale JUCE's float arithmetic of that origin decides whether
    // a whole-unit rectangle touches the pixel beside it, and a card's one-unit divider came
    // out two pixels wide while the cards moved.
    test::EditorRig rig ({ false, true });
    // On the desktop in a frame, as in the standalone program's window: a component that is
    // not showing asks for no repaint when it moves.
    test::ignoreXErrors();
    juce::Component frame;
    frame.setSize (1304, 844);
    frame.addAndMakeVisible (*rig.editor);
    rig.editor->setBounds (4, 30, 1296, 810);
    frame.addToDesktop (0);
    frame.setVisible (true);
    rig.tick (12);

    auto& asked = test::spyOnRepaints (frame).areas;

    juce::Image window (juce::Image::RGB, frame.getWidth(), frame.getHeight(), true);
    const auto paintWhole = [&]
    {
        juce::Graphics g (window);
        frame.paintEntireComponent (g, true);
    };
    // As the window's peer does: an image of the areas' bounds painted with its origin at
    // their corner, then each area copied to the screen.
    const auto paintAsked = [&]
    {
        asked.clipTo (frame.getLocalBounds());
        const auto total = asked.getBounds();
        if (! total.isEmpty())
        {
            juce::Image part (juce::Image::RGB, total.getWidth(), total.getHeight(), true);
            auto inPart = asked;
            inPart.offsetAll (-total.getX(), -total.getY());
            {
                juce::LowLevelGraphicsSoftwareRenderer context (part, -total.getPosition(), inPart);
                juce::Graphics g (context);
                frame.paintEntireComponent (g, true);
            }
            juce::Graphics screen (window);
            for (const auto& r : asked)
                screen.drawImage (part, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                                  r.getX() - total.getX(), r.getY() - total.getY(), r.getWidth(), r.getHeight());
        }
        asked.clear();
    };
    paintWhole();

    // What the window does between ticks: repaint what was asked, at 60 frames a second.
    const auto frames = [&] (int count)
    {
        for (int frameIndex = 0; frameIndex < count; ++frameIndex)
        {
            rig.clock.advance (1000.0 / 60.0);
            EditorTestAccess::rack (*rig.editor).advanceAnimations();
            if (frameIndex % 2 == 1)
                EditorTestAccess::tick (*rig.editor);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            paintAsked();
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

    // Pixels more than 8 levels off a full paint. A few antialiased edge pixels of paths
    // (the choice boxes' chevrons, knob arcs) differ by up to 20 levels with the origin: JUCE
    // rasterises a vertex lying on a pixel's edge to one side or the other. A stale or doubled
    // line is a run of such pixels.
    const auto pixelsOff = [&] (const char* what)
    {
        const juce::Image parts = window.createCopy();
        paintWhole();
        int count = 0;
        juce::Point<int> first;
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
            {
                const auto a = parts.getPixelAt (x, y), b = window.getPixelAt (x, y);
                const int d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                          std::abs (a.getBlue() - b.getBlue()) });
                if (d > 8 && count++ == 0)
                    first = { x, y };
            }
        if (count >= 16)
        {
            test::saveTestPicture (parts, juce::String ("cards-repainted-in-parts-") + what);
            test::saveTestPicture (window, juce::String ("cards-painted-whole-") + what);
        }
        return std::make_pair (count, first);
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
    };
    for (const auto& step : steps)
    {
        step.change();
        const auto [count, first] = pixelsOff (step.what);
        EXPECT_LT (count, 16) << step.what << ": first at " << first.toString();
    }
    frame.removeFromDesktop();
    frame.removeChildComponent (rig.editor.get());
}

} // namespace
} // namespace temolan
