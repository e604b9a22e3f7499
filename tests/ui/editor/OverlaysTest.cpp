/*
 * Tests the about and guide overlays that cover the 1440 × 900 canvas. It checks their panel and
 * control geometry, that showing one takes the focus and brings it to the front, and each way of
 * closing it: plain Escape, a press outside the panel, and the close button. It also checks how
 * guide text splits into a title and a body, that the guide follows the interface language, and
 * the pixels of the dimmed backdrop and panel. Helpers build a synthetic left press, modifier
 * sets, and colour blending and comparison for the probes.
 */
#include "support/EditorTestSupport.h"
#include "support/KeyboardFocus.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/Translation.h"

#include <gtest/gtest.h>

namespace temolan::test
{
namespace
{
using Access = EditorTestAccess;

// Builds a single left-button press at a point in the target's own coordinates, with the target as
// both event and origin component.
juce::MouseEvent pressAt (juce::Component& target, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, at, now, 1, false);
}

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier),
    alt (juce::ModifierKeys::altModifier);

// The proportion is alpha / 255. For 0x99 that is 0.6, so black under white blends to 153 in each
// channel.
juce::Colour blend (juce::Colour under, juce::Colour over, int alpha)
{
    // interpolatedWith mixes premultiplied values: the opaque form of the painted colour.
    return under.interpolatedWith (over.withAlpha ((juce::uint8) 0xff), (float) alpha / 255.0f);
}

// Only red, green and blue are compared; alpha is ignored.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (Overlays, GeometryOnTheCanvas)
{
    EditorRig rig;
    auto& about = Access::aboutOverlay (*rig.editor);
    auto& help = Access::helpOverlay (*rig.editor);

    for (juce::Component* overlay : { (juce::Component*) &about, (juce::Component*) &help })
    {
        EXPECT_FALSE (overlay->isVisible());
        EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));
        EXPECT_TRUE (overlay->getWantsKeyboardFocus());
    }

    about.show();
    // Each panel is centred on the canvas: (1440 − 480) / 2 = 480 and (900 − 364) / 2 = 268.
    EXPECT_EQ (about.panelBounds(), juce::Rectangle<int> (480, 268, 480, 364));
    EXPECT_EQ (about.closeButton.getBounds(), juce::Rectangle<int> (914, 282, 30, 30));
    EXPECT_EQ (about.websiteLink.getBounds(), juce::Rectangle<int> (608, 463, 320, 26));
    EXPECT_EQ (about.supportLink.getBounds(), juce::Rectangle<int> (608, 489, 320, 26));
    EXPECT_EQ (about.websiteLink.findColour (juce::HyperlinkButton::textColourId), Palette::accent);

    help.show();
    // Centred again: (1440 − 900) / 2 = 270 and (900 − 760) / 2 = 70. The text view is inset 24 on
    // each side: 294 = 270 + 24 and 852 = 900 − 48.
    EXPECT_EQ (help.panelBounds(), juce::Rectangle<int> (270, 70, 900, 760));
    EXPECT_EQ (help.closeButton.getBounds(), juce::Rectangle<int> (1114, 82, 30, 30));
    EXPECT_EQ (help.textView.getBounds(), juce::Rectangle<int> (294, 124, 852, 688));
    EXPECT_TRUE (help.textView.isReadOnly());
    EXPECT_TRUE (help.textView.isMultiLine());

    // Small sizes never give negative boxes.
    for (auto [w, h] : { std::pair { 100, 60 }, { 0, 0 }, { 61, 90 } })
    {
        help.setSize (w, h);
        EXPECT_GE (help.textView.getHeight(), 0) << w << " x " << h;
        EXPECT_GE (help.textView.getWidth(), 0) << w << " x " << h;
    }
}

TEST (Overlays, ShowTakesTheFocusAndEveryClosePathOnlyHides)
{
    ShownEditor shown;
    auto& editor = *shown.rig.editor;

    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE (which == 0 ? "about" : "guide");
        auto show = [&]
        {
            if (which == 0)
                Access::aboutOverlay (editor).show();
            else
                Access::helpOverlay (editor).show();
        };
        auto* overlay = which == 0 ? (juce::Component*) &Access::aboutOverlay (editor) : (juce::Component*) &Access::helpOverlay (editor);
        auto& closeButton = which == 0 ? Access::aboutOverlay (editor).closeButton : Access::helpOverlay (editor).closeButton;
        const auto panel = which == 0 ? Access::aboutOverlay (editor).panelBounds() : Access::helpOverlay (editor).panelBounds();

        show();
        EXPECT_TRUE (overlay->isVisible());
        EXPECT_TRUE (overlay->hasKeyboardFocus (false));
        EXPECT_EQ (Access::canvas (editor).getChildComponent (Access::canvas (editor).getNumChildComponents() - 1), overlay)
            << "frontmost";

        // Escape with a modifier is not the overlay's.
        for (auto mods : { shift, ctrl, alt, shift.withFlags (juce::ModifierKeys::ctrlModifier) })
        {
            // `key` returns false when the key is not used, and an Escape with any modifier must
            // leave the overlay shown.
            EXPECT_FALSE (shown.key (juce::KeyPress (juce::KeyPress::escapeKey, mods, 0)));
            EXPECT_TRUE (overlay->isVisible());
        }
        EXPECT_TRUE (shown.key (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (overlay->isVisible());

        // Presses: on the panel (its corners too) nothing; just outside it closes.
        show();
        // `getBottomRight` lies one pixel outside the rectangle, so subtracting 1 gives the last
        // inside pixel; the unadjusted point below counts as outside and closes the overlay.
        for (auto at : { panel.getCentre(), panel.getTopLeft(), panel.getBottomRight() - juce::Point<int> (1, 1) })
        {
            overlay->mouseDown (pressAt (*overlay, at.toFloat()));
            EXPECT_TRUE (overlay->isVisible()) << at.toString();
        }
        overlay->mouseDown (pressAt (*overlay, panel.getBottomRight().toFloat()));
        EXPECT_FALSE (overlay->isVisible());

        show();
        overlay->mouseDown (pressAt (*overlay, { 5.0f, 5.0f }));
        EXPECT_FALSE (overlay->isVisible());

        show();
        closeButton.triggerClick();
        // The button's click arrives asynchronously, so the message loop must run before the
        // overlay is hidden.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_FALSE (overlay->isVisible());
        EXPECT_EQ (closeButton.getTooltip(), tr ("Close"));
    }
}

TEST (Overlays, EscapeWhileTheGuideTextHasTheFocus)
{
    ShownEditor shown;
    auto& help = Access::helpOverlay (*shown.rig.editor);

    for (auto mods : { shift, ctrl, alt })
    {
        help.show();
        // Focus has moved into the text view, so Escape reaches the overlay from a child rather
        // than from the overlay itself.
        ASSERT_TRUE (takeKeyboardFocus (help.textView));
        shown.key (juce::KeyPress (juce::KeyPress::escapeKey, mods, 0));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_TRUE (help.isVisible()) << mods.getRawFlags();
    }

    // The dispatch loop above may have handed the display's focus to another program's window.
    ASSERT_TRUE (takeKeyboardFocus (help.textView));
    EXPECT_TRUE (shown.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (help.isVisible());

    // Other keys in the text view do nothing to it.
    help.show();
    ASSERT_TRUE (takeKeyboardFocus (help.textView));
    const auto text = help.textView.getText();
    shown.key (juce::KeyPress ('x', {}, 'x'));
    EXPECT_EQ (help.textView.getText(), text);
    EXPECT_TRUE (help.isVisible());
}

TEST (Overlays, GuideTextTitleAndBody)
{
    HelpOverlay help;
    help.setSize (1440, 900);

    struct Case
    {
        const char* text;
        const char* title;
        const char* body;
    };
    // The first line becomes the title. The body is the rest with CRLF turned into LF, leading
    // blank and whitespace-only lines dropped, and trailing newlines kept. An empty first line
    // gives an empty title.
    const Case cases[] = {
        { "", "", "" },
        { "Only a title", "Only a title", "" },
        { "Title\n", "Title", "" },
        { "Title\r\nBody\r\nmore", "Title", "Body\nmore" },
        { "Title\r\n\r\n  \n\t Body\n\nEnd\n", "Title", "Body\n\nEnd\n" },
        { "\nBody", "", "Body" },
    };
    for (const auto& c : cases)
    {
        help.showText (c.text);
        EXPECT_EQ (help.title, c.title) << c.text;
        EXPECT_EQ (help.textView.getText(), c.body) << c.text;
        // Each call puts the caret back at the start, even on the same overlay.
        EXPECT_EQ (help.textView.getCaretPosition(), 0);
        EXPECT_TRUE (help.isVisible());
    }
}

TEST (Overlays, TheGuideFollowsTheInterfaceLanguage)
{
    EditorRig rig;
    juce::StringArray titles;
    for (auto code : { "en", "ru", "es" })
    {
        setCurrentLanguage (code);
        auto& help = Access::helpOverlay (*rig.editor);
        help.show();
        // The guide text is normalised to LF, as `showText` does, so the title and the body tail
        // can be compared directly.
        const auto guide = getGuideText().replace ("\r\n", "\n");
        EXPECT_EQ (help.title, guide.upToFirstOccurrenceOf ("\n", false, false)) << code;
        EXPECT_TRUE (help.title.isNotEmpty()) << code;
        EXPECT_FALSE (juce::CharacterFunctions::isWhitespace (help.textView.getText()[0])) << code;
        EXPECT_TRUE (guide.endsWith (help.textView.getText())) << code;
        titles.add (help.title);
        help.setVisible (false);
    }
    // English has a fixed title; the other languages must give different titles.
    EXPECT_EQ (titles[0], "TEMOLAN User Guide");
    EXPECT_NE (titles[1], titles[0]);
    EXPECT_NE (titles[2], titles[0]);
}

TEST (Overlays, Pictures)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    const auto bare = rig.canvasSnapshot();

    // About.
    Access::aboutOverlay (editor).show();
    const auto about = rig.canvasSnapshot();
    saveTestPicture (about, "overlay-about");

    // These points lie outside the panel, so each must be the bare canvas covered by the
    // background colour at 0x99.
    for (auto at : { juce::Point<float> (100, 100), { 1300, 850 }, { 470, 400 } })
        EXPECT_TRUE (near (probeCanvas (about, at.x, at.y), blend (probeCanvas (bare, at.x, at.y), Palette::background, 0x99), 3))
            << "dimmed at " << at.toString();
    EXPECT_TRUE (near (probeCanvas (about, 500, 448), Palette::panel, 2)) << "panel";
    // The separator line is the hairline colour blended over the panel at the hairline's own
    // alpha.
    EXPECT_TRUE (near (probeCanvas (about, 700, 422), blend (Palette::panel, Palette::hairline, Palette::hairline.getAlpha()), 3))
        << "separator";
    EXPECT_TRUE (hasInkIn (about, { 512, 294, 150, 34 }, Palette::panel, 40)) << "product name";
    EXPECT_TRUE (hasInkIn (about, { 608, 463, 200, 26 }, Palette::panel, 40)) << "website link";
    EXPECT_TRUE (hasInkIn (about, { 512, 580, 300, 30 }, Palette::panel, 20)) << "rights line";
    // The band between the separator and the links must be plain panel within a tolerance of 2.
    EXPECT_FALSE (hasInkIn (about, { 500, 430, 400, 14 }, Palette::panel, 2)) << "between the separator and the links";
    Access::aboutOverlay (editor).setVisible (false);

    // Guide.
    Access::helpOverlay (editor).show();
    const auto guide = rig.canvasSnapshot();
    saveTestPicture (guide, "overlay-guide");

    // (260, 450) is just left of the guide panel and (700, 60) just above it, so both still lie in
    // the dimmed area.
    for (auto at : { juce::Point<float> (100, 100), { 1300, 850 }, { 260, 450 }, { 700, 60 } })
        EXPECT_TRUE (near (probeCanvas (guide, at.x, at.y), blend (probeCanvas (bare, at.x, at.y), Palette::background, 0x99), 3))
            << "dimmed at " << at.toString();
    EXPECT_TRUE (near (probeCanvas (guide, 280, 450), Palette::panel, 2)) << "panel";
    EXPECT_TRUE (near (probeCanvas (guide, 720, 820), Palette::panel, 2)) << "panel below the text";
    EXPECT_TRUE (hasInkIn (guide, { 294, 80, 300, 34 }, Palette::panel, 40)) << "title";
    EXPECT_TRUE (hasInkIn (guide, { 294, 124, 600, 200 }, Palette::panel, 40)) << "guide text";
    // The close button's box must hold ink that differs from the panel.
    EXPECT_TRUE (hasInkIn (guide, { 1114, 82, 30, 30 }, Palette::panel, 20)) << "close button";
}
} // namespace temolan::test
