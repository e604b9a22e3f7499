/*
 * Exercises the editor's window sizing, interface scaling, size menu, outline drawing and focus
 * frames through a test rig that builds an editor and lets the test advance its timer by ticks.
 * Every size is checked against one base size of 1440 × 900 at aspect 1.6. Some checks call static
 * fitting functions directly, and others put the editor on the real desktop and compare it with
 * that display's user area. Other tests compare snapshot pixels for the bypass and file-drag
 * outline, drive the shared focus-frame flag through a key press and a mouse press, and confirm
 * how far each tick moves the tick clock.
 */
#include "support/EditorTestSupport.h"
#include "support/MenuWalk.h"
#include "support/XErrors.h"
#include "ui/editor/TickClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace temolan
{
TEST (EditorWindow, OpensAtNineTenthsWithinItsLimitsAndAspect)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    // 1296 × 810 is 0.9 of the 1440 × 900 base, the size a fresh editor opens at.
    EXPECT_EQ (editor.getWidth(), 1296);
    EXPECT_EQ (editor.getHeight(), 810);
    EXPECT_TRUE (editor.isResizable());

    auto* rules = editor.getConstrainer();
    ASSERT_NE (rules, nullptr);
    // The limits are 0.7 and 2.0 times the base, and both keep 2880 / 1800 = 1.6.
    EXPECT_EQ (rules->getMinimumWidth(), 1008);
    EXPECT_EQ (rules->getMinimumHeight(), 630);
    EXPECT_EQ (rules->getMaximumWidth(), 2880);
    EXPECT_EQ (rules->getMaximumHeight(), 1800);
    EXPECT_DOUBLE_EQ (rules->getFixedAspectRatio(), 1.6);

    // What a host's request becomes under the size rules.
    struct Request { int width, height, grantedWidth, grantedHeight; };
    // Each request is clamped to the limits and bent to 1.6. 600 × 600 grows to the minimum 1008 ×
    // 630, 1440 × 900 passes unchanged, and 4000 × 2500 shrinks to the maximum.
    const Request requests[] = { { 600, 600, 1008, 630 }, { 1440, 900, 1440, 900 }, { 4000, 2500, 2880, 1800 } };
    for (const auto& r : requests)
    {
        auto bounds = juce::Rectangle<int> (0, 0, r.width, r.height);
        // The flags let the constrainer move every edge, and the 10000 square keeps the
        // screen-limit rectangle from cutting any request.
        rules->checkBounds (bounds, editor.getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), r.grantedWidth) << r.width << " x " << r.height;
        EXPECT_EQ (bounds.getHeight(), r.grantedHeight) << r.width << " x " << r.height;
    }
}

TEST (EditorWindow, InterfaceScaleSizesTheWindowAndScalesTheCanvas)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    auto& canvas = EditorTestAccess::canvas (editor);

    struct Case { float scale; int width, height; };
    // Width and height are the 1440 × 900 base times the scale, so 1.25 gives 1800 × 1125.
    for (const auto& c : { Case { 0.75f, 1080, 675 }, Case { 0.9f, 1296, 810 }, Case { 1.0f, 1440, 900 },
                           Case { 1.25f, 1800, 1125 }, Case { 1.5f, 2160, 1350 } })
    {
        editor.setInterfaceScale (c.scale);
        EXPECT_EQ (editor.getWidth(), c.width) << c.scale;
        EXPECT_EQ (editor.getHeight(), c.height) << c.scale;
        // One uniform scale maps the whole canvas onto the whole window.
        EXPECT_EQ (canvas.getBoundsInParent(), editor.getLocalBounds()) << c.scale;
        // Every call leaves the recheck countdown at 10, whatever scale came before.
        EXPECT_EQ (EditorTestAccess::scaleRecheckCountdown (editor), 10);
    }
}

TEST (EditorWindow, SizesFitTheDisplaysUserArea)
{
    // User areas of common screens (a 24 px panel taken off) and a window frame of 0 (a host)
    // or 8 x 31 (title bar and borders).
    struct Case { const char* screen; int width, height; juce::Point<int> frame; float requested; int grantedWidth; };
    // The granted widths agree with taking the frame off the area and keeping 1.6. On 1920 × 1176
    // with 8 × 31, (1176 − 31) × 1.6 = 1832. On 1280 × 776, (776 − 31) × 1.6 = 1192, below the
    // 1296 that 0.9 asks for.
    const Case cases[] = {
        { "1920 x 1200", 1920, 1176, { 8, 31 }, 1.5f, 1832 },    // 2160 x 1350 would not fit: the largest that does
        { "1920 x 1200", 1920, 1176, { 8, 31 }, 1.25f, 1800 },
        { "1920 x 1080", 1920, 1056, { 8, 31 }, 1.25f, 1640 },
        { "1920 x 1080", 1920, 1056, { 0, 0 }, 1.0f, 1440 },
        { "1280 x 800", 1280, 776, { 8, 31 }, 0.9f, 1192 },
        { "1280 x 800", 1280, 776, { 8, 31 }, 0.75f, 1080 },
        { "1024 x 600", 1024, 576, { 8, 31 }, 0.75f, 1008 },     // never below the smallest size
    };
    for (const auto& c : cases)
    {
        // The area starts below the 24 px panel, as a screen's user area would.
        const juce::Rectangle<int> area (0, 24, c.width, c.height);
        const float granted = TemolanAudioProcessorEditor::fittedScale (c.requested, area, c.frame);
        // The granted scale is compared as a rounded width at the 1440 base, so a fraction of a
        // pixel does not fail the case.
        EXPECT_EQ (juce::roundToInt (1440.0f * granted), c.grantedWidth) << c.screen << " asked " << c.requested;
        // At the 1008 floor the window may not fit (1024 × 600 leaves 576 − 31 = 545 px of
        // height), so fitting is checked only above it.
        if (c.grantedWidth > 1008)
            EXPECT_TRUE (TemolanAudioProcessorEditor::scaleFits (granted, area, c.frame)) << c.screen;
    }
}

namespace
{
// Puts the editor on the test's screen as a window of its own; the user area of that screen.
juce::Rectangle<int> showOnScreen (TemolanAudioProcessorEditor& editor)
{
    // X errors raised while the native window is created are ignored so the test can go on.
    test::ignoreXErrors();
    editor.addToDesktop (0);
    editor.setVisible (true);
    // The display chosen is the one holding the window's screen bounds, so the area matches where
    // the window opened.
    return juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor.getScreenBounds())->userArea;
}
} // namespace

// A screen that holds none of the fixed sizes exactly keeps its largest size as an item of its
// own: ticked while in force, and the way back after a smaller size was chosen.
TEST (EditorWindow, OnScreenTheSizeMenuTicksTheSizeInForceAndLeadsBackToTheLargest)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    const auto area = showOnScreen (editor);
    // The frame is empty because addToDesktop (0) gives the window no title bar or border.
    const float largest = TemolanAudioProcessorEditor::largestFittingScale (area, {});
    // When the largest fitting scale is within 0.01 of a fixed one there is no separate fit item
    // to tick, so this screen gives nothing to check.
    for (float fixed : TemolanAudioProcessorEditor::interfaceScales)
        if (std::abs (fixed - largest) < 0.01f)
            GTEST_SKIP() << "this screen holds a fixed size exactly";
    // Width in pixels at the largest scale, rounded the way the editor's width is compared.
    const int largestWidth = juce::roundToInt (1440.0f * largest);

    // The ticked items of the size menu, by text.
    const auto ticked = [&editor]
    {
        juce::StringArray texts;
        for (const auto& line : test::walk (editor.buildSettingsMenu()))
            if (line.text == "Interface Size")
                for (const auto& item : line.subMenu)
                    if (item.ticked)
                        texts.add (item.text);
        return texts;
    };
    // The fit item names its scale as a rounded percentage, so 1.272 reads "Fit to Screen (127
    // %)".
    const juce::String fitText = "Fit to Screen (" + juce::String (juce::roundToInt (largest * 100.0f)) + " %)";

    editor.chooseSettingsItem (TemolanAudioProcessorEditor::fitScreenItem);
    EXPECT_EQ (editor.getWidth(), largestWidth);
    EXPECT_TRUE (TemolanAudioProcessorEditor::scaleFits ((float) editor.getWidth() / 1440.0f, area, {}));
    EXPECT_EQ (ticked(), juce::StringArray (fitText));

    // The first fixed item is 75 %, 1080 px wide.
    editor.chooseSettingsItem (TemolanAudioProcessorEditor::firstScaleItem);
    EXPECT_EQ (editor.getWidth(), 1080);
    EXPECT_EQ (ticked(), juce::StringArray ("75 %"));

    // Choosing fit again must return to the largest size rather than keep the last fixed one.
    editor.chooseSettingsItem (TemolanAudioProcessorEditor::fitScreenItem);
    EXPECT_EQ (editor.getWidth(), largestWidth) << "back to the largest size";
    EXPECT_EQ (ticked(), juce::StringArray (fitText));
    // The native window is taken down before the rig goes out of scope.
    editor.removeFromDesktop();
}

TEST (EditorWindow, OnScreenTheSizeMenuOffersOnlyWhatFitsAndTheWindowNeverOutgrowsIt)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    const auto area = showOnScreen (editor);

    juce::StringArray offered;
    const float largest = TemolanAudioProcessorEditor::largestFittingScale (area, {});
    for (const auto& line : test::walk (editor.buildSettingsMenu()))
        if (line.text == "Interface Size")
            for (const auto& item : line.subMenu)
            {
                // Separators carry no scale and would otherwise be looked up as one.
                if (item.separator)
                    continue;
                // The fit item stands for the largest fitting scale, and every other item's id
                // counts up from 100 through interfaceScales.
                const float scale = item.id == TemolanAudioProcessorEditor::fitScreenItem
                                        ? largest
                                        : TemolanAudioProcessorEditor::interfaceScales[(size_t) (item.id - 100)];
                if (TemolanAudioProcessorEditor::scaleFits (scale, area, {}))
                    offered.add (item.text);
                else
                    ADD_FAILURE() << item.text.toStdString() << " does not fit " << area.toString().toStdString();
            }
    // 75 % is required to fit on any screen the test runs on.
    EXPECT_TRUE (offered.contains ("75 %"));
    EXPECT_EQ (offered.contains ("150 %"), TemolanAudioProcessorEditor::scaleFits (1.5f, area, {}));
    // The largest size that fits is offered too, unless a fixed size is that size already.
    const bool fixedIsLargest = std::any_of (TemolanAudioProcessorEditor::interfaceScales.begin(),
                                             TemolanAudioProcessorEditor::interfaceScales.end(),
                                             [largest] (float s) { return std::abs (s - largest) < 0.01f; });
    // The same rounding and 0.01 tolerance as in the previous test decide whether the fit item
    // should appear.
    EXPECT_EQ (offered.contains ("Fit to Screen (" + juce::String (juce::roundToInt (largest * 100.0f)) + " %)"), ! fixedIsLargest);

    // Asked for more than the display holds, directly or by a restored size.
    editor.setInterfaceScale (1.5f);
    // Even a direct setInterfaceScale (1.5) is held inside the user area.
    EXPECT_LE (editor.getWidth(), area.getWidth());
    EXPECT_LE (editor.getHeight(), area.getHeight());
    // setSize bypasses the scale logic, so the window may exceed the display until the next tick.
    editor.setSize (2880, 1800);
    rig.tick();
    EXPECT_LE (editor.getWidth(), area.getWidth()) << "a window that outgrew its display shrinks on the next tick";
    EXPECT_LE (editor.getHeight(), area.getHeight());
    // The shrunk window keeps 1.6 within 0.01, allowing for whole-pixel rounding.
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 1.6, 0.01);
    editor.removeFromDesktop();
}

TEST (EditorWindow, BackgroundRenderScaleFollowsWindowAndDisplayWithinLimits)
{
    struct Case { int width; std::optional<double> displayScale; float expected; };
    // Expected values are width / 1440 times the display scale, clamped to 0.7 … 3.0. 2880 at 2.0
    // gives 4, which becomes 3. 720 at 1.0 gives 0.5, which becomes 0.7. Width 0 gives 0.7.
    const Case cases[] = {
        { 1440, 1.0, 1.0f },
        { 1296, 1.0, 0.9f },
        { 1440, 2.0, 2.0f },
        { 2880, 2.0, 3.0f },           // 4 clamped
        { 1008, 1.0, 0.7f },
        { 720, 1.0, 0.7f },            // clamped
        { 1440, std::nullopt, 1.0f },  // no main display counts as scale 1
        { 2160, std::nullopt, 1.5f },
        { 0, 1.0, 0.7f },
    };
    // -1 in the message marks a case with no display scale.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TemolanAudioProcessorEditor::backgroundRenderScaleFor (c.width, c.displayScale), c.expected)
            << c.width << " at " << c.displayScale.value_or (-1.0);
}

TEST (EditorWindow, SizesAHostForcesLeaveTheCanvasUsable)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    auto& canvas = EditorTestAccess::canvas (editor);

    // A zero size would scale the canvas by 0, yet its transform must stay invertible.
    editor.setSize (0, 0);
    EXPECT_FALSE (canvas.getTransform().isSingularity());
    rig.tick (12);  // the deferred background check runs at width 0 too

    editor.setSize (1440, 900);
    EXPECT_EQ (canvas.getBoundsInParent(), editor.getLocalBounds());
    // The snapshot is taken at the base size, where canvas and window are both 1440 × 900.
    const auto image = rig.snapshot();
    EXPECT_EQ (image.getWidth(), 1440);

    // A host that sets a size below the limits and off the aspect directly: the canvas
    // follows the width, the picture stays whole.
    editor.setSize (600, 600);
    rig.tick (12);
    // The canvas height follows the width at 1.6, 600 / 1.6 = 375, not the window's 600.
    EXPECT_EQ (canvas.getBoundsInParent().getWidth(), 600);
    EXPECT_EQ (canvas.getBoundsInParent().getHeight(), 375);
    // 600 / 1440 is about 0.42, below the 0.7 floor.
    EXPECT_FLOAT_EQ (canvas.background.scale, 0.7f);
    EXPECT_EQ (rig.snapshot().getWidth(), 600);
}

TEST (EditorWindow, OutlineShowsBypassAndTheFileDragOverIt)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    editor.setSize (1440, 900);

    // (5, 450) lies on the left edge at half of the 900 height, where the outline is drawn.
    const auto at = [&rig] { return rig.snapshot().getPixelAt (5, 450); };
    const auto plain = at();

    rig.setParameter ("bypass", 1.0f);
    rig.tick();
    EXPECT_TRUE (EditorTestAccess::bypassShown (editor));
    const auto bypassed = at();
    // Bypass tints the outline red, and a rise of more than 60 in red separates it from the plain
    // edge.
    EXPECT_GT (bypassed.getRed(), plain.getRed() + 60);
    test::saveTestPicture (rig.snapshot(), "editor-bypass-outline");

    // An empty file list is enough to turn on the drag state.
    editor.fileDragEnter ({}, 0, 0);
    const auto dragged = at();
    EXPECT_GT (dragged.getBlue(), dragged.getRed()) << "the drag's accent wins over bypass";
    editor.fileDragExit ({});
    // Ending the drag restores the exact bypass pixel, so the drag accent leaves no trace.
    EXPECT_EQ (at(), bypassed);

    rig.setParameter ("bypass", 0.0f);
    rig.tick();
    EXPECT_FALSE (EditorTestAccess::bypassShown (editor));
    // With bypass off the pixel equals the plain one again.
    EXPECT_EQ (at(), plain);
}
} // namespace temolan

namespace temolan
{
TEST (EditorWindow, TabShowsFocusFramesAndAnyPressEndsThem)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;
    // focusFramesVisible is shared state outside the editor, reset here so earlier tests cannot
    // decide the result.
    focusFramesVisible = false;

    // keyPressed returns false for Tab so the key still moves focus, yet it turns the frames on.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::tabKey))) << "Tab still moves the focus";
    EXPECT_TRUE (focusFramesVisible);

    // A press on a nested control, as the listener the editor registered for its children gets it.
    auto* knob = editor.findControl ("ratio");
    ASSERT_NE (knob, nullptr);
    // The event names the knob as both event and original component, as a press passed up from a
    // child would.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, knob, knob, juce::Time::getCurrentTime(), {},
                                  juce::Time::getCurrentTime(), 1, false);
    EditorTestAccess::endFocusFrames (editor, press);
    EXPECT_FALSE (focusFramesVisible);
}

TEST (EditorWindow, TicksMoveTheTestClock)
{
    test::EditorRig rig;
    const double start = tickClockMs();
    rig.tick (3);
    // Three ticks move the clock by 99 ms, 33 ms per tick.
    EXPECT_DOUBLE_EQ (tickClockMs() - start, 99.0);
}
} // namespace temolan
