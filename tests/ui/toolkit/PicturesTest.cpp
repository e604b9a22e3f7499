/*
 * Renders toolkit components over the window's background colour, checks sampled pixels against
 * the colours each look should produce, and saves gallery pictures of the results. The Pictures
 * fixture's render puts a component alone in a backing window sized to it, applies one of five
 * states, takes a snapshot and detaches the component again. addRow collects each test's pictures
 * and saveGallery tiles them into one saved image. render switches focusFramesVisible on only for
 * a focused snapshot and off straight after; TearDown clears it again after every test.
 */
#include "WidgetTestSupport.h"
#include "support/KeyboardFocus.h"
#include "support/XErrors.h"

#include "ui/toolkit/ActivityLed.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/ChoiceControl.h"
#include "ui/toolkit/IconButton.h"
#include "ui/toolkit/Logo.h"
#include "ui/toolkit/Palette.h"
#include "ui/toolkit/RotaryControl.h"
#include "ui/toolkit/SectionHost.h"
#include "ui/toolkit/SegmentedControl.h"

#include <functional>

namespace
{
using namespace temolan;
using test::coloursClose;
using test::ignoreXErrors;

// allStates fixes the column order of every gallery row; because normal comes first,
// images.front() and segments.front() are always the normal picture that the focus checks compare
// against.
enum class State { normal, hover, on, disabled, focused };
constexpr State allStates[] = { State::normal, State::hover, State::on, State::disabled, State::focused };

// Used for SCOPED_TRACE messages so a failing expectation names the state it was checked in.
const char* stateName (State s)
{
    switch (s)
    {
        case State::normal: return "normal";
        case State::hover: return "hover";
        case State::on: return "on";
        case State::disabled: return "disabled";
        case State::focused: return "focused";
    }
    // Reached only for a value outside the five enumerators.
    return "";
}

/** Pictures are rendered over the window's background colour, so every expected colour
    is that colour with the painted colour laid over it. */
juce::Colour base() { return Palette::background; }
// Expected colour of a possibly translucent paint c laid over the background, for example over
// (Palette::plate) for a plate drawn on the window.
juce::Colour over (juce::Colour c) { return base().overlaidWith (c); }

class Pictures : public ::testing::Test
{
protected:
    // Clears the flag even when an expectation failed partway through a render, so no later test
    // starts with focus frames drawn.
    void TearDown() override { focusFramesVisible = false; }

    /** Renders the component in a state over the window's background colour. */
    juce::Image render (juce::Component& c, State state) { bool focused = false; return render (c, state, focused); }

    /** The same; for the focused state it reports whether the component got the focus. */
    juce::Image render (juce::Component& c, State state, bool& focused)
    {
        // Reset first so every state other than focused reports false, even when the caller's
        // variable started true.
        focused = false;
        test::Backing window (base());
        // The window takes the component's size at the origin, so the snapshot covers exactly the
        // component and nothing else.
        window.setBounds (c.getBounds().withZeroOrigin());
        window.addAndMakeVisible (c);
        c.setTopLeftPosition (0, 0);
        // Disabled is the only state made through setEnabled; every other state re-enables the
        // component.
        c.setEnabled (state != State::disabled);

        if (state == State::focused)
        {
            // Taking the keyboard focus needs a real window on the desktop; X errors from doing so
            // without a usable display are ignored so the test reports the failed focus instead.
            ignoreXErrors();
            window.addToDesktop (0);
            window.setVisible (true);
            focused = test::takeKeyboardFocus (c);
            EXPECT_TRUE (focused) << "keyboard focus needs a display (tests run under xvfb-run)";
            // Turned on only for this snapshot so the focus frame shows in the focused picture and
            // in no other.
            focusFramesVisible = true;
        }

        // Set after the component has its parent: re-parenting makes a button look at the mouse again.
        if (auto* button = dynamic_cast<juce::Button*> (&c))
        {
            // Hover is faked through buttonOver because no real mouse is over the button; every
            // other state forces buttonNormal.
            button->setState (state == State::hover ? juce::Button::buttonOver : juce::Button::buttonNormal);
            button->setToggleState (state == State::on, juce::dontSendNotification);
        }

        // Snapshot at scale 1, including child components, so pixel coordinates match the
        // component's own units.
        auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        focusFramesVisible = false;
        // Detaches the caller's component before the local window is destroyed on return, so the
        // component is left without a parent.
        window.removeChildComponent (&c);
        return image;
    }

    /** Places each picture side by side into one gallery row. */
    void addRow (const juce::String& name, const std::vector<juce::Image>& images)
    {
        rows.push_back ({ name, images });
    }

    // Two passes over the same rows: the first sizes the image, the second draws into it. A row's
    // width is the sum of its image widths plus 8 each, and the height adds each row's tallest
    // image plus 8; five 96x30 buttons give a row 5 × 104 = 520 wide and 38 high.
    void saveGallery (const juce::String& name)
    {
        int width = 0, height = 0;
        for (const auto& row : rows)
        {
            int w = 0, h = 0;
            for (const auto& image : row.second)
            {
                w += image.getWidth() + 8;
                h = std::max (h, image.getHeight());
            }
            width = std::max (width, w);
            height += h + 8;
        }
        // std::max keeps the image at least 1x1 when no rows were added, so an empty gallery still
        // yields a valid image.
        juce::Image gallery (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), true);
        {
            // The Graphics sits in its own scope so it is destroyed before the gallery is saved.
            juce::Graphics g (gallery);
            g.fillAll (base());
            int y = 0;
            for (const auto& row : rows)
            {
                int x = 0, h = 0;
                for (const auto& image : row.second)
                {
                    g.drawImageAt (image, x, y);
                    x += image.getWidth() + 8;
                    h = std::max (h, image.getHeight());
                }
                y += h + 8;
            }
        }
        test::savePicture (gallery, name);
    }

    test::LookScope look;
    // One entry per addRow call; the row's name is stored but saveGallery draws only the images.
    std::vector<std::pair<juce::String, std::vector<juce::Image>>> rows;
};

// Five looks of juce::TextButton, chosen by component properties, each rendered in all five
// states; every look becomes one gallery row.
TEST_F (Pictures, GalleryOfButtonsWithTheirColours)
{
    struct Kind { const char* name; std::function<void (juce::TextButton&)> setUp; };
    const Kind kinds[] = {
        { "plate", [] (juce::TextButton&) {} },
        { "pill", [] (juce::TextButton& b) { b.getProperties().set ("pill", true); } },
        { "segment", [] (juce::TextButton& b) { b.getProperties().set ("segment", true); } },
        { "flat", [] (juce::TextButton& b) { b.getProperties().set ("flat", true); } },
        { "lamp", [] (juce::TextButton& b) { b.getProperties().set ("lamp", (int) Palette::green.getARGB()); } },
    };

    for (const auto& kind : kinds)
    {
        std::vector<juce::Image> images;
        for (auto state : allStates)
        {
            // A fresh button for each state, so no toggle, hover or focus state is carried over
            // from the previous picture.
            juce::TextButton button ("SPLIT");
            // Without this the focused state could not take the keyboard focus.
            button.setWantsKeyboardFocus (true);
            kind.setUp (button);
            button.setBounds (0, 0, 96, 30);
            bool focused = false;
            const auto image = render (button, state, focused);
            images.push_back (image);
            // Declared after rendering, so the trace labels only the expectations that follow.
            SCOPED_TRACE (juce::String (kind.name) + " " + stateName (state));

            const juce::String name (kind.name);
            // (8, 26) is near the bottom-left of the 96x30 button, inside its body, where the
            // hover and normal fills are compared.
            if (name == "plate" && state == State::hover)
            {
                EXPECT_TRUE (coloursClose (image.getPixelAt (8, 26), over (juce::Colour (0x8c444f67u)), 3));
            }
            if (name == "plate" && state == State::normal)
            {
                EXPECT_TRUE (coloursClose (image.getPixelAt (8, 26), over (Palette::plate), 3));
            }
            if (name == "segment" && state == State::on)
            {
                EXPECT_LE (test::nearestColourDistance (image, { 20, 8, 56, 14 }, juce::Colour (0xff9edef3u)), 3);
            }
            if (name == "segment" && state == State::normal)
            {
                EXPECT_TRUE (test::inkHasColour (image, { 20, 8, 56, 14 }, base(), Palette::textDim));
            }
            // The frame is drawn over the unfocused outline, so the top-centre pixel must equal
            // the normal picture's pixel with the focus frame colour laid over it.
            if (focused)
            {
                // The frame lies over the unfocused picture's outline.
                EXPECT_TRUE (coloursClose (image.getPixelAt (48, 0),
                                           images.front().getPixelAt (48, 0).overlaidWith (focusFrameColour()), 2));
            }
            // Disabled text must use textFaint; for the lamp look it is searched for in a box
            // starting at x 40 instead of x 20.
            if (state == State::disabled)
            {
                EXPECT_TRUE (test::inkHasColour (image, name == "lamp" ? juce::Rectangle<int> (40, 8, 50, 14)
                                                                       : juce::Rectangle<int> (20, 8, 56, 14),
                                                 base(), Palette::textFaint));
            }
        }
        addRow (kind.name, images);
    }

    saveGallery ("gallery-buttons");
}

TEST_F (Pictures, GalleryOfParameterControls)
{
    // The host holds two parameters: amount, a float from 0 to 100 starting at 35, and mode, a
    // choice of Split or Wide starting at index 0.
    test::ParameterHost host ([] {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f), 35.0f));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                                  juce::StringArray { "Split", "Wide" }, 0));
        return layout;
    }());

    std::vector<juce::Image> knobs, segments, boxes, toggles;
    for (auto state : allStates)
    {
        SCOPED_TRACE (stateName (state));

        // Each control is rebuilt per state and attached to the same parameter state, so all
        // pictures show the same values.
        RotaryControl knob (host.state, "amount", "Amount", Palette::accent, {});
        knob.setBounds (0, 0, 80, 110);
        knobs.push_back (render (knob, state));

        SegmentedControl segmented (host.state, "mode", Palette::accent, {});
        segmented.setBounds (0, 0, 200, 28);
        bool focused = false;
        const auto image = render (segmented, state, focused);
        segments.push_back (image);
        // The same focus-frame check as for buttons, at the top centre of the 200-wide control.
        if (focused)
        {
            EXPECT_TRUE (coloursClose (image.getPixelAt (100, 0),
                                       segments.front().getPixelAt (100, 0).overlaidWith (focusFrameColour()), 2));
        }
        // (100, 14) is the centre of the control, between its segments, where the track colour
        // shows.
        EXPECT_TRUE (coloursClose (image.getPixelAt (100, 14), over (Palette::well), 2));  // the gap shows the track
        // The bottom-edge hairline is checked only when unfocused, because the focus frame is
        // drawn over the outline.
        if (! focused)
        {
            EXPECT_TRUE (coloursClose (image.getPixelAt (150, 27), over (Palette::hairline), 3));
        }
        // The selected segment's text colour is looked for in every state except disabled.
        if (state != State::disabled)
        {
            EXPECT_LE (test::nearestColourDistance (image, { 30, 6, 50, 16 }, juce::Colour (0xff9edef3u)), 3);
        }

        ChoiceControl choice (host.state, "mode", "Mode", Palette::accent, {});
        choice.setBounds (0, 0, 120, 28);
        boxes.push_back (render (choice, state));

        juce::ToggleButton toggle ("Link");
        toggle.setBounds (0, 0, 90, 26);
        // A plain juce::ToggleButton; render's Button branch turns it on in the on state.
        toggles.push_back (render (toggle, state));
    }

    addRow ("knobs", knobs);
    addRow ("segments", segments);
    addRow ("boxes", boxes);
    addRow ("toggles", toggles);
    saveGallery ("gallery-controls");
}

// The rectangle's half-pixel offset puts its top and bottom lines exactly on pixel rows 0 and 23.
// Those rows show the focus colour, while rows 1 and 12 stay pure background, so the outline is
// one pixel thick and unfilled.
TEST_F (Pictures, FocusFrameIsAOnePixelOutlineInTheFocusColour)
{
    juce::Image image (juce::Image::ARGB, 40, 24, true);
    {
        juce::Graphics g (image);
        g.fillAll (base());
        drawFocusFrame (g, { 0.5f, 0.5f, 39.0f, 23.0f }, 11.5f);
    }
    EXPECT_TRUE (coloursClose (image.getPixelAt (20, 0), over (juce::Colour (0xcc8fe6ffu)), 2));
    EXPECT_TRUE (coloursClose (image.getPixelAt (20, 23), over (juce::Colour (0xcc8fe6ffu)), 2));
    EXPECT_TRUE (coloursClose (image.getPixelAt (20, 12), base(), 0));
    EXPECT_TRUE (coloursClose (image.getPixelAt (20, 1), base(), 0));
}

TEST_F (Pictures, EveryGlyphIsDrawnCentredInItsButton)
{
    std::vector<juce::Image> images;
    // Every glyph index from 0 to numGlyphs - 1 is drawn in a 28x28 button; its ink's centre must
    // lie within 1 px of 14, half the button's size.
    for (int glyph = 0; glyph < IconButton::numGlyphs; ++glyph)
    {
        IconButton button (glyph, "Close", true);
        button.setBounds (0, 0, 28, 28);
        const auto image = test::snapshotOn (button, base());
        images.push_back (image);

        const auto ink = test::inkBounds (image, base());
        ASSERT_FALSE (ink.isEmpty()) << "glyph " << glyph;
        // Undo and redo are drawn off-centre within their own view boxes (their arcs
        // stop 2 units short of the box), so their ink sits 1.5 px to one side.
        const float offset = glyph == IconButton::undo ? -1.5f : glyph == IconButton::redo ? 1.5f : 0.0f;
        const auto centre = ink.toFloat().getCentre();
        EXPECT_NEAR (centre.x, 14.0f + offset, 1.0f) << "glyph " << glyph << " ink " << ink.toString();
        // The vertical centre is not checked for help.
        if (glyph != IconButton::help)  // the "?" sits where the font puts it
        {
            EXPECT_NEAR (centre.y, 14.0f, 1.0f) << "glyph " << glyph << " ink " << ink.toString();
        }
    }
    addRow ("glyphs", images);
    saveGallery ("glyphs");

    // Indices just outside the range, numGlyphs and -1, give an empty path string instead of a
    // shape.
    EXPECT_EQ (juce::String (getGlyphShape (IconButton::numGlyphs).path), "");
    EXPECT_EQ (juce::String (getGlyphShape (-1).path), "");
}

// The settings glyph in a 28x28 box gets a 1.2 stroke, and its bounds are expected from 14 - 9 +
// 1.5 = 6.5 to 14 + 9 - 1.5 = 21.5.
TEST_F (Pictures, WideGlyphsAreScaledToThreeQuarters)
{
    float stroke = 0.0f;
    const auto path = makeGlyphPath (IconButton::settings, 28.0f, 28.0f, stroke);
    EXPECT_FLOAT_EQ (stroke, 1.2f);
    const auto bounds = path.getBounds();
    EXPECT_NEAR (bounds.getX(), 14.0f - 9.0f + 2.0f * 0.75f, 0.01f);  // the rays start 2 units in
    EXPECT_NEAR (bounds.getRight(), 14.0f + 9.0f - 2.0f * 0.75f, 0.01f);
}

TEST_F (Pictures, IconButtonStates)
{
    IconButton heart (IconButton::heart, "Favourite", true);
    heart.setBounds (0, 0, 28, 28);

    const auto outlined = test::snapshotOn (heart, base());
    // The same button is snapshotted three times in turn: inactive, active, then active and
    // disabled.
    heart.setActive (true);
    const auto filled = test::snapshotOn (heart, base());
    heart.setEnabled (false);
    const auto disabledActive = test::snapshotOn (heart, base());

    // The heart's middle is empty while inactive and filled in the active colour while active.
    EXPECT_TRUE (coloursClose (outlined.getPixelAt (14, 14), base(), 0));
    EXPECT_TRUE (coloursClose (filled.getPixelAt (14, 14), Palette::accentLight, 2));
    // Disabling does not take away the active fill.
    EXPECT_TRUE (coloursClose (disabledActive.getPixelAt (14, 14), Palette::accentLight, 2));

    // A flat idle button draws only its glyph; a plated one draws its plate too.
    IconButton plated (IconButton::close, "Close", false);
    plated.setBounds (0, 0, 28, 28);
    EXPECT_TRUE (coloursClose (test::snapshotOn (plated, base()).getPixelAt (14, 25), over (Palette::plate), 4));
    IconButton flat (IconButton::close, "Close", true);
    flat.setBounds (0, 0, 28, 28);
    EXPECT_TRUE (coloursClose (test::snapshotOn (flat, base()).getPixelAt (14, 25), base(), 0));

    addRow ("icon states", { outlined, filled, disabledActive });
    saveGallery ("icon-states");
}

TEST_F (Pictures, LogoWithItsTwoColouredRuns)
{
    // The logo must let clicks pass through (getInterceptsMouseClicks reports false) and must
    // carry the title checked below.
    Logo logo;
    logo.setBounds (0, 0, 260, 62);
    bool clicks = true, childClicks = true;
    logo.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_EQ (logo.getTitle(), "TEMOLAN");

    const auto image = test::snapshotOn (logo, base());
    test::savePicture (image, "logo");

    // Each of the two runs' colours must appear within its own box of the title area, with a
    // margin of 3.
    EXPECT_LE (test::nearestColourDistance (image, { 69, 9, 30, 30 }, juce::Colour (0xffeef2f8u)), 3);
    EXPECT_LE (test::nearestColourDistance (image, { 95, 9, 120, 30 }, juce::Colour (0xffeea24au)), 3);
    // Ink must appear both in the left 62x62 square and in the strip from x 70, y 40.
    EXPECT_FALSE (test::inkBounds (image.getClippedImage ({ 0, 0, 62, 62 }), base()).isEmpty());
    EXPECT_FALSE (test::inkBounds (image.getClippedImage ({ 70, 40, 180, 14 }), base()).isEmpty());

    // The emblem alone, large: the frame's cyan and amber both show.
    juce::Image emblem (juce::Image::ARGB, 240, 240, true);
    {
        juce::Graphics g (emblem);
        g.fillAll (base());
        // The emblem drawn alone at 240x240: the accent colour must appear in its left half and
        // amber in its right half, each within 12.
        drawLogoEmblem (g, { 0.0f, 0.0f, 240.0f, 240.0f });
    }
    test::savePicture (emblem, "logo-emblem");
    EXPECT_LE (test::nearestColourDistance (emblem, { 0, 0, 120, 240 }, Palette::accent), 12);
    EXPECT_LE (test::nearestColourDistance (emblem, { 120, 0, 120, 240 }, Palette::amber), 12);
}

TEST_F (Pictures, ActivityLampGlowsWithItsLevel)
{
    ActivityLed lamp ("ESS", Palette::amber);
    lamp.setBounds (0, 0, 48, 16);

    const auto dark = test::snapshotOn (lamp, base());
    // At level 0 the core at (5, 8) shows amber at alpha 56 over the background, and (5, 1) above
    // it stays untouched.
    EXPECT_TRUE (coloursClose (dark.getPixelAt (5, 8), over (Palette::amber.withAlpha ((juce::uint8) 56)), 2));
    EXPECT_TRUE (coloursClose (dark.getPixelAt (5, 1), base(), 0));  // no halo at level 0

    // At full level the core is plain amber, the halo reaches (5, 1), and the label text to the
    // right uses textDim.
    lamp.setLevel (1.0f);
    const auto lit = test::snapshotOn (lamp, base());
    EXPECT_TRUE (coloursClose (lit.getPixelAt (5, 8), Palette::amber, 2));
    EXPECT_GT (test::channelDistance (lit.getPixelAt (5, 1), base()), 0);  // the halo
    EXPECT_TRUE (test::inkHasColour (lit, { 14, 0, 34, 16 }, base(), Palette::textDim));

    addRow ("lamp", { dark, lit });
    saveGallery ("lamp");
}

TEST_F (Pictures, ActivityLampIgnoresSmallMovesButAlwaysGoesDarkAndLightsUp)
{
    ActivityLed lamp ("IN", Palette::accent);

    // Each case starts from level 0, moves to before, then sets set. 0.49 to 0.5 is ignored as a
    // small move, while 0 to 0.001 (lighting up), 0.01 to 0 (going dark) and 0.3 to 0.35 are all
    // stored.
    const std::tuple<float, float, float> cases[] = {  // before, set, stored
        { 0.49f, 0.5f, 0.49f }, { 0.0f, 0.001f, 0.001f }, { 0.01f, 0.0f, 0.0f }, { 0.3f, 0.35f, 0.35f },
    };
    for (const auto& [before, set, stored] : cases)
    {
        // Reset to 0 so every case starts from the same known level.
        lamp.setLevel (0.0f);
        lamp.setLevel (before);
        lamp.setLevel (set);
        EXPECT_FLOAT_EQ (lamp.getLevel(), stored) << before << " -> " << set;
    }
}

TEST_F (Pictures, SectionHostPaintsCaptionsLabelsNotesLegendsAndRules)
{
    // One titled section with a hint and one untitled section with an amber hint, plus a label, a
    // two-line note, a two-item legend and a rule at y 116.
    SectionHost host;
    host.setBounds (0, 0, 420, 220);

    SectionHost::Section sibilance;
    sibilance.x = 0; sibilance.y = 0; sibilance.width = 420; sibilance.height = 120;
    sibilance.title = "Sibilance";
    sibilance.accent = Palette::accent;
    sibilance.hint = "DRAG THE BAND - DRAG THE LINE";
    host.sections.push_back (sibilance);

    SectionHost::Section untitled;
    untitled.x = 0; untitled.y = 120; untitled.width = 420; untitled.height = 100;
    untitled.hint = "A HINT";
    untitled.hintColour = Palette::amber;
    host.sections.push_back (untitled);

    host.labels.push_back ({ 20, 60, 120, 14, "Threshold", true, false });
    host.notes.push_back ({ 200, 60, 200, 40, "First line\nSecond line" });
    host.legends.push_back ({ 400, 100, { { "In", Palette::accent, true }, { "Out", Palette::amber, false } } });
    host.rules.push_back ({ 10, 116, 400, 1 });

    const auto image = test::snapshotOn (host, base());
    test::savePicture (image, "section-host");

    EXPECT_TRUE (coloursClose (image.getPixelAt (200, 116), over (Palette::hairline), 1));
    // shownHint is the hint with its " - " separator replaced by the character in the expected
    // UTF-8 string; it is filled in by painting.
    EXPECT_EQ (host.sections[0].shownHint, juce::String (juce::CharPointer_UTF8 ("DRAG THE BAND \xc2\xb7 DRAG THE LINE")));
    // An untitled section's text starts at 18, while a titled one's starts beyond 44 to leave room
    // for the caption.
    EXPECT_FLOAT_EQ (host.sections[1].textStart, 18.0f);
    EXPECT_GT (host.sections[0].textStart, 34.0f + 10.0f);

    // Caption dot, caption text, bold label colour and the hint's own colour.
    EXPECT_TRUE (coloursClose (image.getPixelAt (22, 16 + (int) (getFont (11.0f, 600, 0.22f).getHeight() / 2.0f)),
                               Palette::accent, 3));
    EXPECT_LE (test::nearestColourDistance (image, { 34, 14, 100, 20 }, Palette::text), 3);
    EXPECT_TRUE (test::inkHasColour (image, { 20, 60, 120, 14 }, base(), juce::Colour (0xffaebcd6u)));
    EXPECT_TRUE (test::inkHasColour (image, { 18, 134, 100, 16 }, base(), Palette::amber));

    // The legend runs leftwards from x 400: the last item's text ends there, its square
    // sits 14 units left of that text.
    const auto legendFont = getFont (9.5f, 400, 0.0f);
    // outLeft is where the last item's text begins; its square is sampled 4 px into it, at outLeft
    // - 14 + 4.
    const float outLeft = 400.0f - legendFont.getStringWidthFloat ("Out");
    EXPECT_TRUE (coloursClose (image.getPixelAt ((int) (outLeft - 14.0f + 4.0f), (int) (100 + legendFont.getHeight() / 2.0f)),
                               Palette::amber, 2));

    // A status replaces the hint, and clearing it brings the hint back.
    host.sections[0].status = "LIVE";
    host.sections[0].statusColour = Palette::green;
    const auto withStatus = test::snapshotOn (host, base());
    EXPECT_TRUE (test::inkHasColour (withStatus, { 100, 14, 200, 20 }, base(), Palette::green));
    host.sections[0].status = {};
    const auto back = test::snapshotOn (host, base());
    EXPECT_GT (test::nearestColourDistance (back, { 100, 14, 200, 20 }, Palette::green), 40);
}

TEST_F (Pictures, SectionHostDrawsTheSameWhereAScaledRepaintOfSeveralAreasReaches)
{
    // A repaint of a few areas far apart, drawn at the window's scale as the canvas is: every
    // item the areas reach is drawn there as a whole repaint draws it (glyphs may round a
    // level differently), though the clip's bounding box spans items the areas do not reach.
    SectionHost host;
    // The second section is copied from the first, so it shares the hint and rightInset, and it
    // shows a red status instead of a hint.
    host.setBounds (0, 0, 420, 220);
    SectionHost::Section first;
    first.width = 420; first.height = 120;
    first.title = "Sibilance";
    first.accent = Palette::accent;
    first.hint = "DRAG THE BAND - DRAG THE LINE";
    first.rightInset = 60;
    host.sections.push_back (first);
    SectionHost::Section second = first;
    second.y = 120; second.height = 100;
    second.title = "Out";
    second.status = "BYPASS";
    second.statusColour = Palette::red;
    host.sections.push_back (second);
    host.labels.push_back ({ 20, 60, 120, 14, "Threshold", true, false });
    host.notes.push_back ({ 200, 60, 200, 40, "First line\nSecond line" });
    host.legends.push_back ({ 400, 100, { { "In", Palette::accent, true }, { "Out", Palette::amber, false } } });
    host.rules.push_back ({ 10, 116, 400, 1 });

    // The 378x198 image is the 420x220 host scaled by 0.9. The clip is set in image pixels before
    // the scale is added, so the cases' areas are image coordinates.
    const float scale = 0.9f;
    auto paint = [&] (const juce::RectangleList<int>& clip)
    {
        juce::Image image (juce::Image::ARGB, 378, 198, true);
        juce::Graphics g (image);
        g.fillAll (base());
        g.reduceClipRegion (clip);
        g.addTransform (juce::AffineTransform::scale (scale));
        host.paint (g);
        return image;
    };

    // Each case holds up to three areas; empty ones are skipped when the clip is built.
    const juce::Rectangle<int> cases[][3] = {
        { { 5, 10, 12, 20 }, { 300, 180, 20, 10 }, {} },            // the dot's halo, nothing else
        { { 60, 15, 8, 8 }, { 350, 95, 30, 12 }, { 180, 60, 6, 30 } }, // title, legend, note
        { { 200, 14, 40, 6 }, { 60, 130, 90, 14 }, { 100, 100, 120, 3 } }, // hint, status, rule
        { { 0, 52, 30, 12 }, { 250, 125, 4, 4 }, {} },              // a label's start, empty spot
    };

    const auto whole = paint (juce::Rectangle<int> (0, 0, 378, 198));
    for (const auto& areas : cases)
    {
        juce::RectangleList<int> clip;
        for (const auto& area : areas)
            if (! area.isEmpty())
                clip.add (area);
        const auto part = paint (clip);

        // Pixels are compared only inside the clip's own rectangles, not across its bounding box,
        // with a margin of 2 per pixel.
        int differing = 0;
        for (const auto& area : clip)
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    differing += coloursClose (part.getPixelAt (x, y), whole.getPixelAt (x, y), 2) ? 0 : 1;
        EXPECT_EQ (differing, 0) << clip.getBounds().toString();
    }
}

// narrow is worked out while painting, so a snapshot is taken before each check. A hint too long
// for the room sets it, and a later paint with a short hint clears it again.
TEST_F (Pictures, TooWideHintsTightenTheirSpacing)
{
    SectionHost host;
    host.setBounds (0, 0, 200, 60);
    SectionHost::Section section;
    section.width = 200; section.height = 60;
    section.title = "Out";
    section.hint = "A HINT FAR TOO LONG FOR THE ROOM THAT IS LEFT";
    host.sections.push_back (section);

    test::snapshotOn (host, base());
    EXPECT_TRUE (host.sections[0].narrow);

    host.sections[0].hint = "OK";
    test::snapshotOn (host, base());
    EXPECT_FALSE (host.sections[0].narrow);
}
} // namespace
