/*
 * Checks the editor's fixed layout against a table for the four combinations of standalone and
 * preset column: the canvas's background cards, wells, titled sections, labels and legends, and
 * each panel's bounds in canvas coordinates. Other tests toggle the preset column and check the
 * relayout and the saved setting, and check each parameter control's card, bounds, caption, knob
 * diameter and value text. They also show that malformed stored settings fall back to a usable
 * layout, and that tooltips are translated while captions are not.
 */
#include "support/EditorTestSupport.h"
#include "ui/toolkit/Translation.h"

#include <gtest/gtest.h>

namespace temolan
{
namespace
{
using Rect = juce::Rectangle<int>;

struct LayoutCase
{
    bool standalone;
    bool presetPanel;
    // From the expected rectangles: L is the Sibilance card's left edge, T the middle row's
    // height, B the bottom row's top, S the first well's height; e.g. L = 266 leaves room for the
    // 226-wide preset card at x 24 plus a 16 gap, and L = 24 when that column is hidden.
    int B, T, S, L;
};

std::string describe (const LayoutCase& c)
{
    return std::string (c.standalone ? "standalone" : "plug-in") + (c.presetPanel ? ", column shown" : ", column hidden");
}

// Standalone rows sit 60 higher (B 692 against 752) to make room for the source bar at y 840; B −
// T is 298 in every row.
const LayoutCase layoutCases[] = {
    { false, true,  752, 454, 198, 266 },
    { false, false, 752, 454, 198, 24 },
    { true,  true,  692, 394, 166, 266 },
    { true,  false, 692, 394, 166, 24 },
};

// Maps the component's bounds from its parent's coordinates into the canvas's, so controls nested
// in cards compare against canvas numbers.
Rect boundsInCanvas (juce::Component& component, Canvas& canvas)
{
    return canvas.getLocalArea (component.getParentComponent(), component.getBounds());
}
} // namespace

TEST (EditorLayout, CardsWellsSectionsAndComponentsFollowTheTable)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (describe (c));
        test::EditorRig rig ({ c.standalone, c.presetPanel });
        auto& editor = *rig.editor;
        auto& canvas = EditorTestAccess::canvas (editor);
        const int B = c.B, T = c.T, S = c.S, L = c.L;

        // Order: header, Sibilance, Reduction, Detector, Output, then the preset card, then the
        // source bar; the preset card runs from 92 to B − 16, e.g. 92 + 644 = 736 for B = 752.
        std::vector<Rect> expectedCards = { { 24, 16, 1392, 62 }, { L, 92, 1150 - L, T }, { 1166, 92, 250, T },
                                            { 24, B, 1126, 134 }, { 1166, B, 250, 134 } };
        if (c.presetPanel)
            expectedCards.push_back ({ 24, 92, 226, B - 108 });
        if (c.standalone)
            expectedCards.push_back ({ 24, 840, 1392, 46 });
        ASSERT_EQ (canvas.backgroundCards.size(), expectedCards.size());
        for (size_t i = 0; i < expectedCards.size(); ++i)
        {
            const auto& card = canvas.backgroundCards[i];
            EXPECT_EQ (Rect (card.x, card.y, card.width, card.height), expectedCards[i]) << "card " << i;
            // The source bar is the last card only in standalone and has radius 16; the header has
            // 20 and every other card 22.
            EXPECT_EQ (card.cornerRadius, c.standalone && i + 1 == expectedCards.size() ? 16.0f
                                          : i == 0 ? 20.0f : 22.0f) << "card " << i;
        }

        // The numbers the layout table is checked against.
        EXPECT_EQ (canvas.backgroundCards[1].width, c.presetPanel ? 884 : 1126) << "Sibilance card";
        // The ribbon well's height is T − 86 − S: 454 − 86 − 198 = 170 in the plug-in and 394 − 86
        // − 166 = 142 standalone, as checked next.
        const std::vector<Rect> expectedWells = { { L + 15, 134, 1118 - L, S }, { L + 15, S + 164, 1118 - L, T - 86 - S },
                                                  { 38, B + 38, 1096, 84 }, { 1181, 134, 218, 96 } };
        EXPECT_EQ (canvas.wells, expectedWells);
        EXPECT_EQ (canvas.wells[1].getHeight(), c.standalone ? 142 : 170) << "ribbon well";

        ASSERT_EQ (canvas.sections.size(), 4u);
        const char* titles[] = { "Sibilance", "Reduction", "Detector", "Output" };
        const Rect sectionBounds[] = { { L, 92, 1150 - L, T }, { 1166, 92, 250, T }, { 24, B, 1126, 134 }, { 1166, B, 250, 134 } };
        const int insets[] = { 210, 80, 0, 130 };
        for (int i = 0; i < 4; ++i)
        {
            const auto& s = canvas.sections[(size_t) i];
            EXPECT_EQ (s.title, titles[i]);
            EXPECT_EQ (Rect (s.x, s.y, s.width, s.height), sectionBounds[i]) << titles[i];
            EXPECT_EQ (s.rightInset, insets[i]) << titles[i];
            EXPECT_TRUE (s.status.isEmpty());
        }

        ASSERT_EQ (canvas.labels.size(), 2u);
        const auto& ribbonLabel = canvas.labels[0];
        // W is the ribbon label's width less 4; the note starts 8 past the label's right edge (L +
        // 20 + W + 4 + 8) and always ends at x 960, since L + W + 32 + (1150 − L − W − 222) = 960.
        const int W = ribbonLabel.width - 4;
        EXPECT_GT (W, 60);
        EXPECT_EQ (Rect (ribbonLabel.x, ribbonLabel.y, ribbonLabel.width, ribbonLabel.height), Rect (L + 20, S + 146, W + 4, 13));
        const auto& note = canvas.labels[1];
        EXPECT_EQ (Rect (note.x, note.y, note.width, note.height), Rect (L + W + 32, S + 146, 1150 - L - W - 222, 13));
        ASSERT_EQ (canvas.legends.size(), 2u);
        EXPECT_EQ (canvas.legends[0].y, 107);
        EXPECT_EQ (canvas.legends[1].y, S + 145);
        EXPECT_EQ (canvas.legends[1].x, 1130);

        EXPECT_EQ (boundsInCanvas (EditorTestAccess::headerBar (editor), canvas), Rect (24, 16, 1392, 62));
        EXPECT_EQ (EditorTestAccess::presetBrowser (editor).isVisible(), c.presetPanel);
        EXPECT_EQ (boundsInCanvas (EditorTestAccess::presetBrowser (editor), canvas), Rect (24, 92, 226, B - 108));
        EXPECT_EQ (boundsInCanvas (EditorTestAccess::spectrumPanel (editor), canvas), expectedWells[0]);
        EXPECT_EQ (boundsInCanvas (EditorTestAccess::ribbonPanel (editor), canvas), expectedWells[1]);
        EXPECT_EQ (boundsInCanvas (EditorTestAccess::reductionPanel (editor), canvas), Rect (1166, 92, 250, T));
        EXPECT_EQ (boundsInCanvas (EditorTestAccess::detectorPanel (editor), canvas), expectedWells[2]);
        EXPECT_EQ (boundsInCanvas (EditorTestAccess::sourceBar (editor), canvas), Rect (24, 840, 1392, 46));
        EXPECT_EQ (EditorTestAccess::sourceBar (editor).isVisible(), c.standalone);
        // The rack spans from L to 1416 and ends 16 above B: 1416 − 266 = 1150 with the column
        // shown, 1392 without.
        EXPECT_EQ (boundsInCanvas (EditorTestAccess::rack (editor), canvas), Rect (L, B - 190, 1416 - L, 174));
        EXPECT_EQ (EditorTestAccess::rack (editor).getWidth(), c.presetPanel ? 1150 : 1392);
        EXPECT_EQ (boundsInCanvas (*editor.findControl ("output"), canvas), Rect (1173, B + 32, 110, 100));
        EXPECT_EQ (boundsInCanvas (EditorTestAccess::meter (editor, 0), canvas), Rect (1286, B + 8, 46, 118));
        EXPECT_EQ (boundsInCanvas (EditorTestAccess::meter (editor, 1), canvas), Rect (1332, B + 8, 70, 118));

        for (auto* overlay : { (juce::Component*) &EditorTestAccess::helpOverlay (editor),
                               (juce::Component*) &EditorTestAccess::aboutOverlay (editor),
                               (juce::Component*) &EditorTestAccess::updateOverlay (editor) })
        {
            // The overlays start hidden and are laid out at 1440 by 900 in their parent's
            // coordinates.
            EXPECT_EQ (overlay->getBounds(), Rect (0, 0, 1440, 900));
            EXPECT_FALSE (overlay->isVisible());
        }
    }
}

TEST (EditorLayout, TogglingThePresetColumnRelaysAndRemembersIt)
{
    test::EditorRig rig ({ false, true });
    auto& editor = *rig.editor;
    auto& canvas = EditorTestAccess::canvas (editor);

    editor.togglePresetPanel();
    EXPECT_FALSE (editor.isPresetPanelVisible());
    EXPECT_FALSE (rig.settings->isPresetPanelVisible());
    EXPECT_FALSE (EditorTestAccess::presetBrowser (editor).isVisible());
    // Plug-in rig without the preset card: five cards, and the Sibilance section widens from 884
    // to 1126.
    EXPECT_EQ (canvas.backgroundCards.size(), 5u);
    EXPECT_EQ (canvas.sections[0].width, 1126);
    EXPECT_EQ (EditorTestAccess::rack (editor).getWidth(), 1392);

    editor.togglePresetPanel();
    EXPECT_TRUE (rig.settings->isPresetPanelVisible());
    EXPECT_EQ (canvas.sections[0].width, 884);
    EXPECT_EQ (EditorTestAccess::rack (editor).getWidth(), 1150);
}

TEST (EditorLayout, EveryParameterControlIsFiledAndPlaced)
{
    test::EditorRig rig;
    auto& editor = *rig.editor;

    // Bounds are in the card content's coordinates; the knobs are centred on the table's x
    // centres, e.g. 84 − 55 gives a 110-wide box centred at 84.
    struct Placement { const char* id; int card; Rect bounds; };
    // At the preferred widths (both cards open in a rack of 1150) the knobs sit at the table's centres.
    const Placement placements[] = {
        { "threshold", 0, { 84 - 55, 40, 110, 128 } },
        { "frequency", 0, { 198 - 55, 40, 110, 128 } },
        { "range", 0, { 312 - 55, 40, 110, 128 } },
        { "mode", 0, { 404, 64, 126, 30 } },
        { "listen", 0, { 404, 124, 218, 30 } },
        { "ratio", 1, { 56 - 36, 52, 72, 104 } },
        { "attack", 1, { 128 - 36, 52, 72, 104 } },
        { "release", 1, { 200 - 36, 52, 72, 104 } },
        { "hold", 1, { 272 - 36, 52, 72, 104 } },
        { "stereo", 1, { 334, 64, 144, 30 } },
        { "phase", 1, { 334, 124, 144, 30 } },
    };
    for (const auto& p : placements)
    {
        auto* control = editor.findControl (p.id);
        ASSERT_NE (control, nullptr) << p.id;
        EXPECT_EQ (control->getParentComponent(), &EditorTestAccess::card (editor, p.card).content) << p.id;
        EXPECT_EQ (control->getBounds(), p.bounds) << p.id;
        EXPECT_TRUE (control->isVisible()) << p.id;
    }
    EXPECT_EQ (editor.findControl ("output")->getParentComponent(), &EditorTestAccess::canvas (editor));
    // No control is found for these ids, nor for an unknown one.
    EXPECT_EQ (editor.findControl ("bandTop"), nullptr);
    EXPECT_EQ (editor.findControl ("bypass"), nullptr);
    EXPECT_EQ (editor.findControl ("no such id"), nullptr);

    // Each knob's valueToText is compared with the UTF-8 decoded text; the expected texts show the
    // precision varying by parameter, e.g. release 40 has no decimals and hold 0.25 has two.
    struct KnobCase { const char* id; const char* caption; int diameter; double value; const char* text; };
    const KnobCase knobs[] = {
        { "threshold", "Threshold", 76, -20.0, "\xe2\x88\x92" "20.0 dB" },
        { "frequency", "Frequency", 76, 5200.0, "5.2 kHz" },
        { "range", "Range", 76, 12.0, "12.0 dB" },
        { "ratio", "Ratio", 54, 4.0, "4.0 : 1" },
        { "attack", "Attack", 54, 1.5, "1.5 ms" },
        { "release", "Release", 54, 40.0, "40 ms" },
        { "hold", "Hold", 54, 0.25, "0.25 ms" },
        { "output", "Output", 50, 3.0, "+3.0 dB" },
    };
    for (const auto& k : knobs)
    {
        auto* knob = dynamic_cast<RotaryControl*> (editor.findControl (k.id));
        ASSERT_NE (knob, nullptr) << k.id;
        EXPECT_EQ (knob->caption, k.caption);
        EXPECT_EQ (knob->diameter, k.diameter) << k.id;
        ASSERT_TRUE (knob->valueToText) << k.id;
        EXPECT_EQ (knob->valueToText (k.value), juce::String::fromUTF8 (k.text)) << k.id;
    }
    auto* frequency = dynamic_cast<RotaryControl*> (editor.findControl ("frequency"));
    // The knob's own text conversion uses the same kHz form as valueToText.
    EXPECT_EQ (frequency->knob.getTextFromValue (12000.0), "12.0 kHz");
}

TEST (EditorLayout, BrokenSettingsShowTheDefaults)
{
    // Neither "maybe" nor an empty value hides the column, while "0" does; whatever the module
    // layout string, the rack must still hold both cards with at least one open.
    struct Case { const char* moduleLayout; const char* presetPanel; bool columnShown; };
    const Case cases[] = {
        { "x:1", "maybe", true },
        { "", "", true },
        { ",,,:::", "0", false },
        { "advanced:1,deess:0", "1", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.moduleLayout);
        test::TempFolder home;
        {
            juce::SharedResourcePointer<UiSettings> settings;
            settings->properties->setValue ("moduleLayout", c.moduleLayout);
            settings->properties->setValue ("presetPanel", c.presetPanel);
            settings->setUpdateAutoCheck (false);

            TemolanAudioProcessor processor { false };
            TemolanAudioProcessorEditor editor (processor);
            EXPECT_EQ (editor.isPresetPanelVisible(), c.columnShown);
            // At least one card is open and the rack keeps both cards.
            auto& rack = EditorTestAccess::rack (editor);
            ASSERT_EQ (rack.cards.size(), 2u);
            EXPECT_TRUE (! rack.cards[0]->isCollapsed() || ! rack.cards[1]->isCollapsed());
            EXPECT_EQ (editor.getWidth(), 1296);
        }
    }
}
} // namespace temolan

namespace temolan
{
TEST (EditorLayout, TooltipsAreTranslatedCaptionsAreNot)
{
    // A rig built with the "ru" language.
    test::EditorRig rig ({ false, true, "ru" });
    auto& editor = *rig.editor;

    auto* threshold = dynamic_cast<RotaryControl*> (editor.findControl ("threshold"));
    ASSERT_NE (threshold, nullptr);
    const juce::String thresholdTip ("How loud a sibilant must be, against the whole voice, before it is turned down. Lower catches more.");
    // Equal to tr of the English text yet different from it, so a translation exists and the
    // tooltip uses it, while the caption stays English.
    EXPECT_EQ (threshold->knob.getTooltip(), tr (thresholdTip));
    EXPECT_NE (threshold->knob.getTooltip(), thresholdTip);
    EXPECT_EQ (threshold->caption, "Threshold");

    auto* mode = dynamic_cast<juce::SettableTooltipClient*> (editor.findControl ("mode"));
    ASSERT_NE (mode, nullptr);
    // The mode box's translated tooltip keeps the choice names Split and Wide in Latin letters.
    EXPECT_EQ (mode->getTooltip(), juce::String::fromUTF8 ("Split приглушает только шипение сибилянта; Wide на мгновение приглушает весь голос."));
}
} // namespace temolan
