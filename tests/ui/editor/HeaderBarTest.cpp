/*
 * Tests the editor's header bar against a processor with presets. The areas covered are the preset
 * menu and its results, previous/next stepping, the modified marker, A/B compare and copy, undo
 * and redo, bypass, the input and sibilance lamps, favourites, click callbacks and layout. The
 * HeaderBarTest fixture builds one bar over the fixture's processor at 1392 × 62. Most tests
 * change the processor or click a part and then call tick, so the bar reads the new state before
 * its parts are checked through HeaderBarTestAccess.
 */
#include "HeaderBarTestAccess.h"
#include "PresetUiTestSupport.h"
#include "support/MenuWalk.h"
#include "support/ProcessorTestAccess.h"

#include "processor/FactoryPresets.h"
#include "ui/editor/HeaderBar.h"
#include "ui/toolkit/Palette.h"

#include <vector>

namespace temolan
{
namespace
{
using test::MenuLine;
using test::PresetUiTest;
using test::walk;

// Adds a header bar to the preset fixture. parts() builds a new HeaderBarTestAccess over the bar
// on each call.
class HeaderBarTest : public PresetUiTest
{
protected:
    // 1392 × 62 is the size the Layout test's bounds are written for.
    HeaderBarTest() { bar->setBounds (0, 0, 1392, 62); }

    // The bar refreshes its texts, colours, levels and enabled states on tick, so checks made
    // before this call see the old state.
    void tick() { bar->tick(); }
    HeaderBarTestAccess parts() { return HeaderBarTestAccess (*bar); }

    // Built in the member initialiser, before the constructor body sizes it.
    std::unique_ptr<HeaderBar> bar { std::make_unique<HeaderBar> (*processor) };
};

//==============================================================================
TEST_F (HeaderBarTest, PresetMenuWithoutUserPresets)
{
    const auto lines = walk (bar->buildPresetMenu());
    const auto& categories = getFactoryCategories();

    // "Factory", Init, one sub-menu per category, "User", the placeholder, a separator
    // and the two actions.
    ASSERT_EQ (lines.size(), 2 + categories.size() + 5);
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, "Factory");

    EXPECT_EQ (lines[1].text, "Init") << "a one-item category stands as a plain item";
    // Init is entry 0, so its id is 1, and id 0 is left for a menu with no choice.
    EXPECT_EQ (lines[1].id, 1);
    EXPECT_TRUE (lines[1].ticked);
    EXPECT_TRUE (lines[1].subMenu.empty());

    // Ids continue from 2 across the categories in order, so a category's first id is 2 plus the
    // count of presets before it.
    int firstId = 2;
    for (size_t c = 0; c < categories.size(); ++c)
    {
        const auto& line = lines[2 + c];
        const auto& category = categories[c];
        SCOPED_TRACE (category.name);
        // A category reads as its name, two spaces and its preset count in brackets.
        EXPECT_EQ (line.text, juce::String (category.name) + "  (" + juce::String ((int) category.presets.size()) + ")");
        EXPECT_FALSE (line.ticked);
        ASSERT_EQ (line.subMenu.size(), category.presets.size());
        for (size_t p = 0; p < category.presets.size(); ++p)
        {
            EXPECT_EQ (line.subMenu[p].text, category.presets[p].name);
            EXPECT_EQ (line.subMenu[p].id, firstId + (int) p) << "item id is the entry index + 1";
            EXPECT_TRUE (line.subMenu[p].enabled);
        }
        firstId += (int) category.presets.size();
    }

    const size_t u = 2 + categories.size();
    EXPECT_TRUE (lines[u].header);
    EXPECT_EQ (lines[u].text, "User");
    EXPECT_EQ (lines[u + 1].text, "(no user presets yet)");
    // The placeholder has id -1 and is disabled, so it cannot load anything.
    EXPECT_EQ (lines[u + 1].id, -1);
    EXPECT_FALSE (lines[u + 1].enabled);
    EXPECT_TRUE (lines[u + 2].separator);
    EXPECT_EQ (lines[u + 3].text, "Save Preset As...");
    EXPECT_EQ (lines[u + 3].id, HeaderBar::saveItemId);
    EXPECT_EQ (lines[u + 4].text, "Rescan User Presets");
    EXPECT_EQ (lines[u + 4].id, HeaderBar::rescanItemId);
    EXPECT_TRUE (lines[u + 3].enabled && lines[u + 4].enabled);
    EXPECT_FALSE (lines[u + 3].ticked || lines[u + 4].ticked);
}

TEST_F (HeaderBarTest, PresetMenuListsUserPresetsAtTopLevelAndTicksTheCurrentCategory)
{
    // Added out of name order, to show the menu sorts them.
    addUserPresets ({ "beta", "Alpha" });
    const int alpha = indexOf ("Alpha");
    // User presets follow all factory presets, so the first one's index equals the factory count.
    ASSERT_EQ (alpha, presets().getNumFactoryPresets());

    const int softBallad = indexOf ("Soft Ballad");
    ASSERT_TRUE (presets().loadPreset (softBallad));

    const auto lines = walk (bar->buildPresetMenu());
    // Only the loaded preset and the category holding it are ticked.
    EXPECT_FALSE (lines[1].ticked) << "Init is no longer current";

    int tickedCategories = 0;
    for (const auto& line : lines)
        if (! line.subMenu.empty() && line.ticked)
        {
            ++tickedCategories;
            EXPECT_TRUE (line.text.startsWith ("Female Vocal  ("));
            // Within that category, only the item with id softBallad + 1 is ticked.
            for (const auto& item : line.subMenu)
                EXPECT_EQ (item.ticked, item.id == softBallad + 1) << item.text;
        }
    EXPECT_EQ (tickedCategories, 1);

    const auto user = std::find_if (lines.begin(), lines.end(), [] (const MenuLine& l) { return l.header && l.text == "User"; });
    ASSERT_NE (user, lines.end());
    // After the header come at least the two presets, the separator, Save and Rescan.
    ASSERT_GE (lines.end() - user, 6);
    // "Alpha" is listed before "beta" although it was added second.
    EXPECT_EQ (user[1].text, "Alpha");
    EXPECT_EQ (user[1].id, alpha + 1);
    EXPECT_TRUE (user[1].subMenu.empty());
    EXPECT_EQ (user[2].text, "beta");
    EXPECT_EQ (user[2].id, alpha + 2);
    EXPECT_TRUE (user[3].separator) << "no placeholder once there are user presets";

    // alpha + 1 is the index of "beta".
    ASSERT_TRUE (presets().loadPreset (alpha + 1));
    const auto again = walk (bar->buildPresetMenu());
    const auto userAgain = std::find_if (again.begin(), again.end(), [] (const MenuLine& l) { return l.header && l.text == "User"; });
    EXPECT_TRUE (userAgain[2].ticked);
    EXPECT_FALSE (userAgain[1].ticked);
}

TEST_F (HeaderBarTest, PresetMenuResults)
{
    const int count = presets().getNumPresets();

    // Id 0 and the placeholder's id load nothing and leave the preset unmodified.
    bar->handlePresetMenuResult (0);
    bar->handlePresetMenuResult (HeaderBar::noUserPresetsItemId);
    EXPECT_EQ (presets().getCurrentIndex(), 0);
    EXPECT_FALSE (presets().isDirty());

    // Id 5 loads entry 4.
    bar->handlePresetMenuResult (5);
    EXPECT_EQ (presets().getCurrentIndex(), 4) << "an item loads the entry at its id minus one";
    EXPECT_EQ (presets().getCurrentPresetName(), presets().getPresetName (4));

    bar->handlePresetMenuResult (count + 1);
    EXPECT_EQ (presets().getCurrentIndex(), 4) << "an id past the list loads nothing";

    // The file is written straight to the folder, so the list grows only after a rescan.
    test::writePresetFile ("Late.tmpreset", test::presetFileText ("Late", {}));
    EXPECT_EQ (presets().getNumPresets(), count);
    bar->handlePresetMenuResult (HeaderBar::rescanItemId);
    EXPECT_EQ (presets().getNumPresets(), count + 1) << "rescan rereads the preset folder";
    EXPECT_EQ (presets().getPresetName (count), "Late");
}

//==============================================================================
TEST_F (HeaderBarTest, PreviousAndNextWrapAround)
{
    addUserPresets ({ "One", "Two" });
    // last is the index of the second user preset.
    const int last = presets().getNumPresets() - 1;

    struct Case { const char* what; int from; bool next; int expected; };
    // Stepping wraps at both ends. From no match (index -1), next goes to 1 and previous to the
    // last entry.
    const Case cases[] = {
        { "next from Init", 0, true, 1 },
        { "previous from Init goes to the last user preset", 0, false, last },
        { "next from the last entry", last, true, 0 },
        { "previous from the last entry", last, false, last - 1 },
        { "next from no match", -1, true, 1 },
        { "previous from no match", -1, false, last },
        { "next in the middle", 7, true, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A negative index needs a name of its own, and "Mine" matches no entry.
        presets().setCurrentPreset (c.from, c.from < 0 ? juce::String ("Mine") : presets().getPresetName (c.from));
        ASSERT_EQ (presets().getCurrentIndex(), c.from);
        click (c.next ? parts().nextButton : parts().previousButton);
        EXPECT_EQ (presets().getCurrentIndex(), c.expected);
        tick();
        // After the tick the button shows the new preset's name.
        EXPECT_EQ (parts().presetButton.getButtonText(), presets().getPresetName (c.expected));
    }
}

TEST_F (HeaderBarTest, ModifiedMarkerAndTooltip)
{
    EXPECT_EQ (parts().presetButton.getButtonText(), "Init");
    EXPECT_EQ (parts().presetButton.getTooltip(), "Browse presets");

    test::setParameter (*processor, "output", 3.0f);
    test::setParameter (*processor, "bypass", 1.0f);
    tick();
    // These two parameters are left out of the modified check.
    EXPECT_EQ (parts().presetButton.getButtonText(), "Init") << "output and bypass leave the preset unmodified";

    test::setParameter (*processor, "threshold", -31.0f);
    tick();
    // A modified preset shows two spaces and an asterisk after its name.
    EXPECT_EQ (parts().presetButton.getButtonText(), "Init  *");
    EXPECT_EQ (parts().presetButton.getTooltip(), "Preset modified - click to browse or save");

    click (parts().nextButton);
    tick();
    // Loading another preset clears the marker and the tooltip.
    EXPECT_EQ (parts().presetButton.getButtonText(), presets().getPresetName (1));
    EXPECT_EQ (parts().presetButton.getTooltip(), "Browse presets");
}

TEST_F (HeaderBarTest, CompareAndCopyThroughTheButtons)
{
    // Copy writes the current side, A, into slot 1, B.
    click (parts().copyButton);
    tick();
    EXPECT_EQ (parts().compareButton.getButtonText(), "A") << "copying does not switch sides";
    // The copy label names the direction from the current side to the other.
    EXPECT_EQ (parts().copyButton.getButtonText(), "A > B");
    EXPECT_EQ (presets().getCompareSlot (1), presets().captureValues());

    click (parts().compareButton);
    tick();
    EXPECT_EQ (presets().getCompareSide(), 1);
    EXPECT_EQ (parts().compareButton.getButtonText(), "B");
    EXPECT_EQ (parts().copyButton.getButtonText(), "B > A");

    click (parts().compareButton);
    tick();
    EXPECT_EQ (parts().compareButton.getButtonText(), "A");
    EXPECT_EQ (parts().copyButton.getButtonText(), "A > B");
}

TEST_F (HeaderBarTest, UndoAndRedoFollowTheHistory)
{
    // With the history cleared, the only undo step afterwards is the preset load below.
    processor->getUndoManager().clearUndoHistory();
    tick();
    EXPECT_FALSE (parts().undoButton.isEnabled());
    EXPECT_FALSE (parts().redoButton.isEnabled());

    click (parts().nextButton);
    pump (300); // the parameter tree records the load on its timer
    tick();
    EXPECT_TRUE (parts().undoButton.isEnabled());
    EXPECT_FALSE (parts().redoButton.isEnabled());

    const float loaded = test::realValue (*processor, "threshold");
    click (parts().undoButton);
    tick();
    EXPECT_TRUE (parts().redoButton.isEnabled());
    // Undo brings threshold back to its value before the load.
    EXPECT_NE (test::realValue (*processor, "threshold"), loaded);

    click (parts().redoButton);
    tick();
    EXPECT_EQ (test::realValue (*processor, "threshold"), loaded);
}

TEST_F (HeaderBarTest, BypassColoursAndTooltips)
{
    EXPECT_TRUE (parts().bypassButton.active) << "the power glyph is always drawn in its active colour";
    EXPECT_EQ (parts().bypassButton.activeColour, Palette::amber);
    EXPECT_EQ (parts().bypassButton.getTooltip(), "Bypass: compare with the original sound");

    click (parts().bypassButton);
    EXPECT_EQ (test::realValue (*processor, "bypass"), 1.0f);
    tick();
    // Only the colour tells on from off: red while bypassed, amber otherwise.
    EXPECT_EQ (parts().bypassButton.activeColour, Palette::red);
    EXPECT_EQ (parts().bypassButton.getTooltip(),
               "Bypass is on: nothing is processed. Click to turn the processing back on.");

    click (parts().bypassButton);
    EXPECT_EQ (test::realValue (*processor, "bypass"), 0.0f);
    tick();
    EXPECT_EQ (parts().bypassButton.activeColour, Palette::amber);
    EXPECT_EQ (parts().bypassButton.getTooltip(), "Bypass: compare with the original sound");

    // A bar built while bypass is on shows it from the start.
    test::setParameter (*processor, "bypass", 1.0f);
    // Built after bypass is set, so the bar must read the state in its constructor without a tick.
    HeaderBar second (*processor);
    EXPECT_TRUE (HeaderBarTestAccess (second).bypassButton.getToggleState());
    EXPECT_EQ (HeaderBarTestAccess (second).bypassButton.activeColour, Palette::red);
}

TEST_F (HeaderBarTest, InputLampLevels)
{
    struct Case { float left, right, level; };
    // Levels follow the louder channel, mapped from -60 dB as 0 over 48 dB and clamped to 0 … 1.
    // 0.01 is -40 dB, giving (−40 + 60) / 48 = 20/48. 0.5 is about -6 dB, giving 54/48, which
    // clamps to 1.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 0.001f, 0.0f, 0.0f },          // -60 dB
        { 0.0005f, 0.0f, 0.0f },         // below -60 dB
        { 0.01f, 0.0f, 20.0f / 48.0f },  // -40 dB
        { 0.0f, 0.01f, 20.0f / 48.0f },  // either channel
        { 0.01f, 0.5f, 1.0f },           // the louder one counts
        { 0.5f, 0.0f, 1.0f },            // -6 dB, past full
        { 1.0e-7f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Peaks are written straight into the processor's level store, and tick reads them.
        processor->getLevels().inputPeak[0] = c.left;
        processor->getLevels().inputPeak[1] = c.right;
        tick();
        EXPECT_NEAR (parts().inputLamp.getLevel(), c.level, 1.0e-5f) << c.left << " / " << c.right;
    }

    EXPECT_EQ (parts().sibilanceLamp.getLevel(), 0.0f);
    // The sibilance lamp is either 1 or 0, following the processor's flag.
    ProcessorTestAccess::sibilanceActive (*processor) = true;
    tick();
    EXPECT_EQ (parts().sibilanceLamp.getLevel(), 1.0f);
    ProcessorTestAccess::sibilanceActive (*processor) = false;
    tick();
    EXPECT_EQ (parts().sibilanceLamp.getLevel(), 0.0f);
}

TEST_F (HeaderBarTest, FavouriteButtonFollowsTheExactName)
{
    // Shares the one UiSettings instance with every other SharedResourcePointer to it that is
    // alive.
    juce::SharedResourcePointer<UiSettings> settings;
    // A lowercase "init" must not mark "Init" as a favourite.
    settings->toggleFavourite ("init");
    tick();
    EXPECT_FALSE (parts().favouriteButton.active) << "favourites match case-sensitively";

    click (parts().favouriteButton);
    EXPECT_TRUE (settings->favourites.contains ("Init"));
    tick();
    EXPECT_TRUE (parts().favouriteButton.active);
    EXPECT_EQ (parts().favouriteButton.activeColour, Palette::amberLight);

    click (parts().favouriteButton);
    tick();
    EXPECT_FALSE (parts().favouriteButton.active);
    // Removing "Init" leaves the lowercase entry in place.
    EXPECT_TRUE (settings->favourites.contains ("init"));
}

TEST_F (HeaderBarTest, CallbacksAreReadAtClickTime)
{
    // Clicks before any callback is set must do nothing.
    click (parts().panelButton);
    click (parts().settingsButton);
    click (parts().guideButton); // unset: nothing happens

    int panel = 0, guide = 0;
    juce::Component* anchor = nullptr;
    bar->onTogglePresetPanel = [&] { ++panel; };
    bar->onShowGuide = [&] { ++guide; };
    // The settings callback receives the settings button as its anchor.
    bar->onShowSettings = [&] (juce::Component* c) { anchor = c; };

    click (parts().panelButton);
    click (parts().settingsButton);
    click (parts().guideButton);
    // Each count is 1, so the clicks made before assignment were lost and the bar reads its
    // callbacks at click time.
    EXPECT_EQ (panel, 1);
    EXPECT_EQ (guide, 1);
    EXPECT_EQ (anchor, &parts().settingsButton);
}

TEST_F (HeaderBarTest, InitKeepsTheOutput)
{
    test::setParameter (*processor, "output", 4.0f);
    test::setParameter (*processor, "threshold", -40.0f);
    // Init resets threshold to its default while output stays within 0.01 of 4.
    click (parts().initButton);
    EXPECT_EQ (presets().getCurrentIndex(), 0);
    EXPECT_EQ (test::realValue (*processor, "threshold"), test::defaultRealValue (*processor, "threshold"));
    EXPECT_NEAR (test::realValue (*processor, "output"), 4.0f, 0.01f);
}

TEST_F (HeaderBarTest, Layout)
{
    struct Case { juce::Component* c; juce::Rectangle<int> bounds; };
    // Parts are laid out from the right edge inward, and bypass ends at 1354 + 28 = 1382, 10 px
    // short of the 1392 width.
    const Case cases[] = {
        { &parts().panelButton, { 12, 12, 38, 38 } },
        { &parts().logo, { 55, 0, 270, 62 } },
        { &parts().bypassButton, { 1354, 13, 28, 36 } },
        { &parts().guideButton, { 1314, 13, 36, 36 } },
        { &parts().settingsButton, { 1272, 13, 36, 36 } },
        { &parts().inputLamp, { 1208, 21, 26, 20 } },
        { &parts().sibilanceLamp, { 1236, 21, 34, 20 } },
        { &parts().redoButton, { 1162, 13, 36, 36 } },
        { &parts().undoButton, { 1120, 13, 36, 36 } },
        { &parts().initButton, { 1078, 13, 36, 36 } },
        { &parts().copyButton, { 1006, 13, 56, 36 } },
        { &parts().compareButton, { 964, 13, 36, 36 } },
        { &parts().saveButton, { 920, 13, 36, 36 } },
        { &parts().previousButton, { 336, 16, 30, 30 } },
        { &parts().nextButton, { 876, 16, 30, 30 } },
        { &parts().favouriteButton, { 845, 16, 30, 30 } },
        { &parts().presetButton, { 366, 13, 479, 36 } },
    };
    // The child index in the message shows which case failed.
    for (const auto& c : cases)
        EXPECT_EQ (c.c->getBounds(), c.bounds) << bar->getIndexOfChildComponent (c.c);
    // The preset area spans 332 to 910, covering previous, preset, favourite and next but not save
    // at 920.
    EXPECT_EQ (bar->getPresetArea(), juce::Rectangle<int> (332, 13, 578, 36));

    EXPECT_EQ (parts().logo.getName(), "TEMOLAN");
    bool logoClicks = true, logoChildClicks = true;
    parts().logo.getInterceptsMouseClicks (logoClicks, logoChildClicks);
    // The logo does not take clicks, so they pass to the bar beneath.
    EXPECT_FALSE (logoClicks);
    // Panel is the first child and copy the last, which fixes the children's order.
    EXPECT_EQ (bar->getIndexOfChildComponent (&parts().panelButton), 0);
    EXPECT_EQ (bar->getIndexOfChildComponent (&parts().copyButton), bar->getNumChildComponents() - 1);
}
} // namespace
} // namespace temolan
