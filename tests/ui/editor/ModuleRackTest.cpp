/*
 * Tests a rack holding a "deess" card and an "advanced" card: widths, collapsing, the layout text,
 * dragging headers to reorder, animation timing and presses on cards. `Rack` installs a tick clock
 * that returns its own `now`, which changes only in `advanceClock`; that call also runs the rack's
 * animations, so positions move only when a test asks. Every layout the rack reports through
 * `onLayoutChanged` is collected in `stored`, so a test can check which actions report a change
 * and which do not. `click` and `drag` turn points into synthetic mouse sequences on a card.
 */
#include "ui/toolkit/WidgetTestSupport.h"

#include "ModuleCardTestAccess.h"

#include "ui/editor/ModuleRack.h"
#include "ui/editor/TickClock.h"
#include "ui/toolkit/Palette.h"

namespace
{
using namespace temolan;
using test::mouseEventAt;

const juce::ModifierKeys left = juce::ModifierKeys::leftButtonModifier;

/** The editor's rack: "De-ess" (640) and "Advanced" (494), added in that order. */
struct Rack
{
    explicit Rack (int width)
    {
        // The lambda captures `this`, so the destructor must remove it before the Rack goes away.
        setTickClock ([this] { return now; });
        rack.add (&deess);
        rack.add (&advanced);
        // Each reported layout is appended, so a test sees both whether a report happened and how
        // many there were.
        rack.onLayoutChanged = [this] { stored.add (rack.getLayoutString()); };
        rack.setBounds (0, 0, width, 174);
    }

    // Clearing the hook stops later code from calling a lambda that points into a destroyed Rack.
    ~Rack() { setTickClock ({}); }

    void advanceClock (double ms)
    {
        now += ms;
        rack.advanceAnimations();
    }

    std::vector<juce::Rectangle<int>> bounds() const { return { deess.getBounds(), advanced.getBounds() }; }

    double now = 1000.0;
    // Per the tests below, the last argument picks the header glyphs: true gives minus and plus,
    // false gives chevrons.
    ModuleCard deess { "deess", "De-ess", Palette::amber, 640, true };
    ModuleCard advanced { "advanced", "Advanced", Palette::accent, 494, false };
    ModuleRack rack;
    juce::StringArray stored;
};

/** A click (press and release without moving) at a point of the card. */
void click (ModuleCard& card, juce::Point<float> at, int clicks = 1)
{
    // The second click of a pair passes `clicks = 2`, as a real double-click would.
    card.mouseDown (mouseEventAt (card, at, at, left, false, clicks));
    card.mouseUp (mouseEventAt (card, at, at, {}, false, clicks));
}

// Each offset is measured from the press point, not from the previous drag. The release comes at
// the last offset, or at the press point when the list is empty.
void drag (ModuleCard& card, juce::Point<float> from, std::initializer_list<float> dxs)
{
    card.mouseDown (mouseEventAt (card, from, from, left));
    float last = 0.0f;
    for (float dx : dxs)
    {
        card.mouseDrag (mouseEventAt (card, from.translated (dx, 0.0f), from, left, true));
        last = dx;
    }
    card.mouseUp (mouseEventAt (card, from.translated (last, 0.0f), from, {}, true));
}

struct WidthCase
{
    const char* layout;
    int rackWidth;
    juce::Rectangle<int> deess, advanced;
    const char* result;
};

TEST (ModuleRack, Widths)
{
    // At 1150 the two widths plus a 16 gap fit exactly: 640 + 16 + 494. At 1392 the extra 242 is
    // shared in the ratio 640 : 494, about 137 and 105, giving 777 and 599. A collapsed card is 46
    // wide and the open one takes the rest: 1150 − 46 − 16 = 1088.
    const WidthCase cases[] = {
        { "deess:1,advanced:1", 1150, { 0, 0, 640, 174 }, { 656, 0, 494, 174 }, "deess:1,advanced:1" },
        { "deess:1,advanced:1", 1392, { 0, 0, 777, 174 }, { 793, 0, 599, 174 }, "deess:1,advanced:1" },
        { "deess:1,advanced:0", 1150, { 0, 0, 1088, 174 }, { 1104, 0, 46, 174 }, "deess:1,advanced:0" },
        { "deess:0,advanced:1", 1392, { 0, 0, 46, 174 }, { 62, 0, 1330, 174 }, "deess:0,advanced:1" },
        { "advanced:1,deess:1", 1150, { 510, 0, 640, 174 }, { 0, 0, 494, 174 }, "advanced:1,deess:1" },
        // Too narrow for both: the card opened longest ago (the first open token) collapses.
        { "deess:1,advanced:1", 900, { 0, 0, 46, 174 }, { 62, 0, 838, 174 }, "deess:0,advanced:1" },
        { "advanced:1,deess:1", 900, { 62, 0, 838, 174 }, { 0, 0, 46, 174 }, "advanced:0,deess:1" },
    };

    // At 900 the two open widths (1150) cannot fit, so the first open token collapses and the
    // other gets 900 − 62 = 838. The layout string then reports that collapse.
    for (const auto& c : cases)
    {
        Rack r (c.rackWidth);
        r.rack.applyLayoutString (c.layout);
        EXPECT_EQ (r.deess.getBounds(), c.deess) << c.layout << " at " << c.rackWidth;
        EXPECT_EQ (r.advanced.getBounds(), c.advanced) << c.layout << " at " << c.rackWidth;
        EXPECT_EQ (r.rack.getLayoutString(), juce::String (c.result));
        EXPECT_TRUE (r.stored.isEmpty()) << "applying a layout does not report a change";
    }
}

TEST (ModuleRack, FreshRackFillsItsWidthWithBothCardsOpen)
{
    Rack r (1392);
    EXPECT_EQ (r.bounds(), (std::vector<juce::Rectangle<int>> { { 0, 0, 777, 174 }, { 793, 0, 599, 174 } }));
    EXPECT_EQ (r.rack.getLayoutString(), "deess:1,advanced:1");
}

TEST (ModuleRack, DeEssCollapsesFromTheDefaultLayout)
{
    // A fresh rack knows both open cards; before, only "De-ess" was in the open order
    // and its collapse reopened it at once.
    Rack r (1150);
    // Both cards must be in `openOrder` from the start; otherwise collapsing De-ess would leave
    // nothing open and reopen it.
    ASSERT_EQ (r.rack.openOrder, (std::vector<ModuleCard*> { &r.deess, &r.advanced }));

    ModuleCardTestAccess (r.deess).collapseButton.triggerClick();
    // `triggerClick` posts the click asynchronously, so the message loop must run before the
    // collapse can be seen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (r.deess.isCollapsed());
    EXPECT_FALSE (r.advanced.isCollapsed());
    EXPECT_EQ (r.stored, juce::StringArray { "deess:0,advanced:1" });

    // 170 ms is the full animation length, as the test below pins down, so the bounds are final
    // here.
    r.advanceClock (170.0);
    EXPECT_EQ (r.bounds(), (std::vector<juce::Rectangle<int>> { { 0, 0, 46, 174 }, { 62, 0, 1088, 174 } }));

    // Collapsing the only open card opens the leftmost again.
    r.advanced.onCollapseToggle();
    EXPECT_FALSE (r.deess.isCollapsed());
    EXPECT_TRUE (r.advanced.isCollapsed());
    EXPECT_EQ (r.rack.getLayoutString(), "deess:1,advanced:0");

    // ... and when that is the same card, it simply stays open.
    r.deess.onCollapseToggle();
    EXPECT_FALSE (r.deess.isCollapsed());
    EXPECT_EQ (r.rack.getLayoutString(), "deess:1,advanced:0");
}

struct TextCase
{
    const char* what;
    juce::String text;
    const char* result;
};

TEST (ModuleRack, LayoutTexts)
{
    // Each repetition is 19 characters, so the loop stops at 527 repetitions, or 10 013
    // characters. Only the first "advanced" and "deess" tokens count, and "deess:9" is not ":1",
    // which gives the expected "advanced:1,deess:0".
    juce::String longText;
    while (longText.length() < 10000)
        longText << "advanced:1,deess:9,";

    const TextCase cases[] = {
        { "default", "deess:1,advanced:1", "deess:1,advanced:1" },
        { "empty: every card collapsed, then the leftmost opened", "", "deess:1,advanced:0" },
        { "unknown id", "x:1", "deess:1,advanced:0" },
        { "reordered", "advanced:1,deess:0", "advanced:1,deess:0" },
        { "only ':1' opens", "deess:10,advanced:1", "deess:0,advanced:1" },
        { "no colon counts as collapsed", "deess,advanced:1", "deess:0,advanced:1" },
        { "deess:7", "deess:7", "deess:1,advanced:0" },
        { "a repeated id keeps its first token", "advanced:0,advanced:1,deess:0", "advanced:1,deess:0" },
        { "an unnamed card goes to the end, collapsed", "advanced:1", "advanced:1,deess:0" },
        { "unknown tokens are skipped", "zz:1,advanced:1,:1,deess:1", "advanced:1,deess:1" },
        { "ids match exactly", " deess:1,Advanced:1", "deess:1,advanced:0" },
        { "10 000 characters", longText, "advanced:1,deess:0" },
    };

    for (const auto& c : cases)
    {
        Rack r (1150);
        r.rack.applyLayoutString (c.text);
        EXPECT_EQ (r.rack.getLayoutString(), juce::String (c.result)) << c.what;
        // No input may leave every card collapsed; when none opens, the leftmost is opened.
        EXPECT_FALSE (r.rack.openOrder.empty()) << c.what;

        // What the rack writes reads back to the same layout.
        Rack again (1150);
        again.rack.applyLayoutString (r.rack.getLayoutString());
        EXPECT_EQ (again.rack.getLayoutString(), juce::String (c.result)) << c.what;
    }
}

TEST (ModuleRack, DraggingAHeaderPastItsNeighboursCentreSwapsThem)
{
    Rack r (1150);
    const juce::Point<float> header { 200.0f, 20.0f };

    // Advanced (x 656, centre 903) is dragged left; De-ess's centre is at 320.
    r.advanced.mouseDown (mouseEventAt (r.advanced, header, header, left));
    r.advanced.mouseDrag (mouseEventAt (r.advanced, header.translated (-4.0f, 0.0f), header, left, true));
    EXPECT_FALSE (ModuleCardTestAccess (r.advanced).dragging) << "4 units is still a click";
    // A −500 offset puts it at x 156 with its centre at 403, which is still right of De-ess's
    // centre at 320.
    r.advanced.mouseDrag (mouseEventAt (r.advanced, header.translated (-500.0f, 0.0f), header, left, true));
    EXPECT_TRUE (ModuleCardTestAccess (r.advanced).dragging);
    EXPECT_EQ (r.advanced.getX(), 156);
    EXPECT_EQ (r.rack.getLayoutString(), "deess:1,advanced:1") << "centre 403 has not passed 320";

    // At −900 the card would start at −244; it is clamped to 0, its centre 247 passes 320 and the
    // order swaps.
    r.advanced.mouseDrag (mouseEventAt (r.advanced, header.translated (-900.0f, 0.0f), header, left, true));
    EXPECT_EQ (r.advanced.getX(), 0) << "clamped to the rack";
    EXPECT_EQ (r.rack.getLayoutString(), "advanced:1,deess:1");
    EXPECT_EQ (r.rack.draggedCard, &r.advanced);

    // De-ess slides to its new slot while Advanced stays under the mouse.
    r.advanceClock (85.0);
    EXPECT_GT (r.deess.getX(), 0);
    EXPECT_LT (r.deess.getX(), 510);
    EXPECT_EQ (r.advanced.getX(), 0);
    EXPECT_TRUE (r.stored.isEmpty());

    // The reorder is reported only on release, as one entry.
    r.advanced.mouseUp (mouseEventAt (r.advanced, header.translated (-900.0f, 0.0f), header, {}, true));
    EXPECT_EQ (r.rack.draggedCard, nullptr);
    EXPECT_EQ (r.stored, juce::StringArray { "advanced:1,deess:1" });
    EXPECT_FALSE (r.advanced.isCollapsed()) << "a drag is not a click";

    r.advanceClock (170.0);
    EXPECT_EQ (r.bounds(), (std::vector<juce::Rectangle<int>> { { 510, 0, 640, 174 }, { 0, 0, 494, 174 } }));
    EXPECT_FALSE (r.rack.isAnimating());
}

TEST (ModuleRack, AnimationEndsExactlyAfter170Milliseconds)
{
    Rack r (1150);
    // Collapsing Advanced starts De-ess growing from 640 to 1088.
    r.advanced.onCollapseToggle();
    ASSERT_TRUE (r.rack.isAnimating());

    const auto start = r.deess.getBounds();
    r.advanceClock (10.0);
    const auto early = r.deess.getBounds();
    r.advanceClock (150.0);
    const auto late = r.deess.getBounds();
    EXPECT_GT (early.getWidth(), start.getWidth());
    EXPECT_LT (early.getWidth(), 1088);
    // Fast away, slow into place: most of the way is covered in the first half.
    EXPECT_GT (late.getWidth(), early.getWidth());
    EXPECT_LT (late.getWidth(), 1088);
    // By 160 ms the growth must exceed 403, nine tenths of the 448, which the easing reaches well
    // before the end.
    EXPECT_GT (late.getWidth() - start.getWidth(), (1088 - 640) * 9 / 10);

    r.advanceClock (10.0);
    EXPECT_EQ (r.bounds(), (std::vector<juce::Rectangle<int>> { { 0, 0, 1088, 174 }, { 1104, 0, 46, 174 } }));
    EXPECT_FALSE (r.rack.isAnimating());
}

TEST (ModuleRack, PressOnACollapsedCardOpensItUnlessItBecomesADrag)
{
    Rack r (1150);
    r.rack.applyLayoutString ("deess:1,advanced:0");
    // 23 is the middle of the 46-wide strip.
    const juce::Point<float> low { 23.0f, 150.0f };  // below the header strip: the whole strip is a header

    // Offsets of 3 then −4 end 4 units from the press, still within click distance, so the card
    // opens.
    drag (r.advanced, low, { 3.0f, -4.0f });
    EXPECT_FALSE (r.advanced.isCollapsed()) << "a press moved 4 units or less opens the card";
    EXPECT_EQ (r.stored, juce::StringArray { "deess:1,advanced:1" });

    r.rack.applyLayoutString ("deess:1,advanced:0");
    r.stored.clear();
    drag (r.advanced, low, { -10.0f });
    EXPECT_TRUE (r.advanced.isCollapsed()) << "a drag moves the strip and does not open it";
    EXPECT_EQ (r.stored, juce::StringArray { "deess:1,advanced:0" });

    // A press below the header of an open card does nothing.
    r.stored.clear();
    // y 100 is below the header of an open card.
    click (r.deess, { 300.0f, 100.0f });
    EXPECT_FALSE (r.deess.isCollapsed());
    EXPECT_TRUE (r.stored.isEmpty());
}

TEST (ModuleRack, DoubleClickCollapsesOnlyACardThatWasOpenWhenThePairBegan)
{
    Rack r (1150);
    const juce::Point<float> header { 200.0f, 20.0f };

    // JUCE delivers the double-click after the second release.
    auto doubleClick = [&] (ModuleCard& card, juce::Point<float> at)
    {
        click (card, at, 1);
        click (card, at, 2);
        card.mouseDoubleClick (mouseEventAt (card, at, at, {}, false, 2));
    };

    doubleClick (r.deess, header);
    EXPECT_TRUE (r.deess.isCollapsed());
    EXPECT_EQ (r.stored, juce::StringArray { "deess:0,advanced:1" });

    // On the collapsed strip the first click opens it; the double-click must not undo that.
    doubleClick (r.deess, { 23.0f, 100.0f });
    EXPECT_FALSE (r.deess.isCollapsed());
    EXPECT_EQ (r.rack.getLayoutString(), "deess:1,advanced:1");

    // Below the header a double-click does nothing.
    doubleClick (r.advanced, { 200.0f, 100.0f });
    EXPECT_FALSE (r.advanced.isCollapsed());
}

TEST (ModuleCard, ButtonContentAndSummary)
{
    ModuleCard card ("deess", "De-ess", Palette::amber, 640, true);
    juce::Rectangle<int> laidOut;
    int layouts = 0;
    card.onLayoutContent = [&] (juce::Rectangle<int> b) { laidOut = b; ++layouts; };

    // At 640 wide the button sits at x 605, leaving 11 to the right edge. At 46 wide, x 11 centres
    // it: (46 − 24) / 2 = 11.
    card.setBounds (10, 0, 640, 174);
    EXPECT_EQ (ModuleCardTestAccess (card).collapseButton.getBounds(), juce::Rectangle<int> (605, 9, 24, 24));
    EXPECT_EQ (card.content.getBounds(), juce::Rectangle<int> (0, 0, 640, 174));
    EXPECT_EQ (laidOut, juce::Rectangle<int> (0, 0, 640, 174));
    EXPECT_EQ (ModuleCardTestAccess (card).collapseButton.glyph, (int) IconButton::minus);

    card.setCollapsed (true);
    card.setBounds (0, 0, 46, 174);
    EXPECT_EQ (ModuleCardTestAccess (card).collapseButton.getBounds(), juce::Rectangle<int> (11, 9, 24, 24));
    EXPECT_EQ (ModuleCardTestAccess (card).collapseButton.glyph, (int) IconButton::plus);
    EXPECT_FALSE (card.content.isVisible());
    // The one layout is from the open card; the collapsed resize hides the content and does not
    // call `onLayoutContent`.
    EXPECT_EQ (layouts, 1) << "a collapsed card lays out no content";

    ModuleCard chevrons ("advanced", "Advanced", Palette::accent, 494, false);
    EXPECT_EQ (ModuleCardTestAccess (chevrons).collapseButton.glyph, (int) IconButton::chevronUp);
    chevrons.setCollapsed (true);
    EXPECT_EQ (ModuleCardTestAccess (chevrons).collapseButton.glyph, (int) IconButton::chevronDown);
    chevrons.setSummary ("4.0 : 1");
    EXPECT_EQ (ModuleCardTestAccess (chevrons).summary, "4.0 : 1");
    EXPECT_EQ (chevrons.getTitle(), "Advanced");
}
} // namespace
