/*
 * Drives a PresetBrowser through its child widgets and checks the rows it builds. The fixture
 * builds the browser over the shared presets, and the test access exposes its list, search box,
 * segment buttons and viewport. The helpers read rows back as names, headers or row indices, and
 * they send mouse releases straight to the list. The tests cover grouped and flat listings,
 * filtering and search, acting on release and ignoring drags, hover, layout at several sizes,
 * callbacks, and repaints after favourites change elsewhere.
 */
#include "PresetBrowserTestAccess.h"
#include "PresetUiTestSupport.h"
#include "support/RepaintSpy.h"

#include "processor/FactoryPresets.h"
#include "ui/editor/PresetBrowser.h"

namespace temolan
{
namespace
{
using test::PresetUiTest;
using Row = PresetBrowser::Row;

class PresetBrowserTest : public PresetUiTest
{
protected:
    // 226 x 584 is the panel size whose child bounds SegmentsAndLayoutAtPanelWidth checks exactly.
    PresetBrowserTest() { browser->setBounds (0, 0, 226, 584); }

    // Header text is wrapped in brackets, so a header never compares equal to a preset of the same
    // name.
    std::vector<juce::String> listedNames()
    {
        std::vector<juce::String> names;
        for (const auto& row : browser->getRows())
            names.push_back (row.isHeader() ? "[" + row.text + "]" : presets().getPresetName (row.entryIndex));
        return names;
    }

    std::vector<juce::String> headers()
    {
        std::vector<juce::String> names;
        for (const auto& row : browser->getRows())
            if (row.isHeader())
                names.push_back (row.text);
        return names;
    }

    // Returns the first row whose header text or preset name matches, or -1. Folded categories
    // list no presets, so -1 also means the preset is hidden.
    int rowOf (const juce::String& text)
    {
        const auto& rows = browser->getRows();
        for (int i = 0; i < (int) rows.size(); ++i)
            if ((rows[(size_t) i].isHeader() && rows[(size_t) i].text == text)
                || (! rows[(size_t) i].isHeader() && presets().getPresetName (rows[(size_t) i].entryIndex) == text))
                return i;
        return -1;
    }

    /** Types into the search field; the field reports the change asynchronously. */
    void search (const juce::String& text)
    {
        children.searchBox.setText (text);
        // Without the pump the rows would still show the previous query.
        pump();
    }

    /** A mouse release on the list at x in the middle of a row, pressed at pressX. */
    void release (int row, int x, bool dragged = false, int pressX = -1)
    {
        auto& list = children.list;
        const auto& r = browser->getRows()[(size_t) row];
        // The pointer lands at the row's vertical middle: a row at y 28 with height 24 is hit at y
        // 40.
        const juce::Point<float> at ((float) x, (float) r.y + (float) r.height * 0.5f);
        const juce::Point<float> down (pressX < 0 ? at.x : (float) pressX, at.y);
        const auto now = juce::Time::getCurrentTime();
        // mouseUp is called directly with the press position and the dragged flag.
        // ClicksActOnReleaseButNeverAfterADrag shows that the flag alone, with no movement, still
        // counts as a click.
        list.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                        juce::MouseInputSource::defaultTiltY, &list, &list, now, down, now, 1, dragged));
    }

    // The browser is declared before children, so it exists when children is built from it.
    std::unique_ptr<PresetBrowser> browser { std::make_unique<PresetBrowser> (presets()) };
    PresetBrowserTestAccess children { *browser };
};

//==============================================================================
TEST_F (PresetBrowserTest, GroupedAtStartWithOnlyTheCurrentCategoryOpen)
{
    addUserPresets ({ "Mine" });
    // Rows are rebuilt so that the User category picks up the preset just added.
    browser->rebuildRows();

    std::vector<juce::String> expected { "Init" };
    for (const auto& category : getFactoryCategories())
        expected.push_back (category.name);
    expected.push_back ("User");
    EXPECT_EQ (headers(), expected);

    const auto& rows = browser->getRows();
    ASSERT_GE (rows.size(), 2u);
    EXPECT_TRUE (rows[0].first && rows[0].open);
    EXPECT_EQ (rows[0].count, 1);
    EXPECT_EQ (rows[1].entryIndex, 0) << "Init's one preset under its open header";
    EXPECT_EQ (browser->getOpenCategories(), std::set<juce::String> { "Init" });

    // Rows stack with no gaps: headers are 28 tall and presets 24, so rows start at 0, 28, 52, 80
    // and so on.
    int y = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].y, y);
        EXPECT_EQ (rows[i].height, rows[i].isHeader() ? 28 : 24);
        EXPECT_EQ (rows[i].first, i == 0);
        // From index 2 on, every row must be a closed header, because only Init is open.
        if (i >= 2)
            EXPECT_TRUE (rows[i].isHeader() && ! rows[i].open) << "closed categories list no presets";
        y += rows[i].height;
    }
    EXPECT_EQ (rows.back().count, 1) << "User";
}

TEST_F (PresetBrowserTest, LoadingFromAnotherCategoryOpensItToo)
{
    // After loading, the tick opens the loaded preset's category, and Init stays open.
    ASSERT_TRUE (presets().loadPreset (indexOf ("Rap Lead")));
    browser->tick();
    EXPECT_EQ (browser->getOpenCategories(), (std::set<juce::String> { "Init", "Rap & Spoken" }));
    EXPECT_NE (rowOf ("Fast Flow"), -1);

    ASSERT_TRUE (presets().loadPreset (indexOf ("Crooner")));
    browser->tick();
    // The count is three: Init, Rap & Spoken, and the category holding Crooner.
    EXPECT_EQ (browser->getOpenCategories().size(), 3u) << "opened categories stay open";
}

TEST_F (PresetBrowserTest, FilterAndQueryTable)
{
    addUserPresets ({ "Soft Room", "alpha take", "Zed" });
    juce::SharedResourcePointer<UiSettings> settings;
    settings->toggleFavourite ("Init");
    settings->toggleFavourite ("Crooner");
    // Favourites match by exact name, so "zed" never brings up "Zed": the favourites case expects
    // only Init and Crooner.
    settings->toggleFavourite ("zed"); // not the exact name of "Zed"

    using Names = std::vector<juce::String>;
    struct Case { const char* what; int filter; juce::String query; Names expected; };
    // The expected user order puts "alpha take" before "Soft Room" and "Zed", so names are
    // expected sorted without regard to case.
    const Case cases[] = {
        { "blank query behaves as none", PresetBrowser::all, "   ", {} },
        { "capitals find small letters", PresetBrowser::all, "SOFT", { "Soft Ballad", "Soft Room" } },
        { "query trimmed", PresetBrowser::all, "  ballad ", { "Soft Ballad" } },
        { "inner text", PresetBrowser::all, "ess", { "Master Ess Guard", "Find the Ess" } },
        { "no match", PresetBrowser::all, "nothing like it", {} },
        { "favourites by exact name", PresetBrowser::favourites, "", { "Init", "Crooner" } },
        { "favourites and query", PresetBrowser::favourites, "CROON", { "Crooner" } },
        { "user presets", PresetBrowser::user, "", { "alpha take", "Soft Room", "Zed" } },
        { "user presets and query", PresetBrowser::user, "soft", { "Soft Room" } },
        { "user presets, blank query", PresetBrowser::user, " \t", { "alpha take", "Soft Room", "Zed" } },
        { "10000 characters", PresetBrowser::all, juce::String::repeatedString ("s", 10000), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        browser->setFilter (c.filter);
        search (c.query);
        EXPECT_EQ (browser->getFilter(), c.filter);

        // Only the All filter with a query that is blank after trimming lists grouped under
        // headers. Every other case is flat and is compared in order.
        if (c.filter == PresetBrowser::all && c.query.trim().isEmpty())
        {
            EXPECT_FALSE (headers().empty()) << "grouped";
            continue;
        }

        EXPECT_TRUE (headers().empty()) << "flat";
        EXPECT_EQ (listedNames(), c.expected);
    }
}

TEST_F (PresetBrowserTest, CyrillicAndRightToLeftNamesAreFound)
{
    // Letters beyond ASCII fold case only as far as the C library's locale does, so these
    // queries keep the names' own case.
    addUserPresets ({ "\xd0\x93\xd0\xbe\xd0\xbb\xd0\xbe\xd1\x81 A", "\xd8\xb5\xd9\x88\xd8\xaa 2" });
    const juce::String cyrillic = juce::CharPointer_UTF8 ("\xd0\x93\xd0\xbe\xd0\xbb\xd0\xbe\xd1\x81 A");
    const juce::String arabic = juce::CharPointer_UTF8 ("\xd8\xb5\xd9\x88\xd8\xaa 2");
    // Both names must exist before the searches, or an empty result would prove nothing.
    ASSERT_NE (indexOf (cyrillic), -1);
    ASSERT_NE (indexOf (arabic), -1);

    // The query is an inner part of the name. Its trailing ASCII letter is lower case where the
    // name has a capital, so ASCII folding still applies.
    search (juce::CharPointer_UTF8 ("\xd0\xbe\xd0\xbb\xd0\xbe\xd1\x81 a"));
    EXPECT_EQ (listedNames(), std::vector<juce::String> { cyrillic });

    search (juce::CharPointer_UTF8 ("\xd9\x88\xd8\xaa"));
    EXPECT_EQ (listedNames(), std::vector<juce::String> { arabic });
}

TEST_F (PresetBrowserTest, FavouritesFilterWithoutFavouritesIsEmpty)
{
    click (children.favouritesButton);
    EXPECT_EQ (browser->getFilter(), PresetBrowser::favourites);
    EXPECT_TRUE (browser->getRows().empty());
    // Even with no rows, the list stays as tall as the viewport.
    EXPECT_EQ (children.list.getHeight(), children.viewport.getHeight());

    click (children.allButton);
    EXPECT_EQ (browser->getFilter(), PresetBrowser::all);
    EXPECT_FALSE (headers().empty());
}

TEST_F (PresetBrowserTest, HeartZoneTogglesTheFavouriteWithoutLoading)
{
    juce::SharedResourcePointer<UiSettings> settings;
    // Init is open at the start, so the row just below its header is its preset.
    const int initRow = rowOf ("Init") + 1;
    ASSERT_FALSE (browser->getRows()[(size_t) initRow].isHeader());
    const int width = children.list.getWidth();

    // Changing a parameter marks the preset dirty. If it is still dirty after a heart click,
    // nothing was loaded; a real load clears it.
    test::setParameter (*processor, "threshold", -35.0f);
    // Five pixels from the right edge is inside the heart zone, so the favourite is set.
    release (initRow, width - 5);
    EXPECT_TRUE (settings->favourites.contains ("Init"));
    EXPECT_TRUE (presets().isDirty()) << "the preset was not loaded";

    // width - 28 is the zone's leftmost pixel and toggles the favourite off again. width - 29, one
    // pixel further left, loads the preset instead.
    release (initRow, width - 28);
    EXPECT_FALSE (settings->favourites.contains ("Init")) << "the heart zone is the last 28 px";

    release (initRow, width - 29);
    EXPECT_FALSE (presets().isDirty()) << "left of the heart zone loads the preset";
    EXPECT_FALSE (settings->favourites.contains ("Init"));
}

TEST_F (PresetBrowserTest, ClicksActOnReleaseButNeverAfterADrag)
{
    const int rapHeader = rowOf ("Rap & Spoken");
    ASSERT_NE (rapHeader, -1);

    // The press at x 10 and the release at x 40 are 30 pixels apart, so the header does not fold.
    release (rapHeader, 40, true, 10);
    EXPECT_EQ (browser->getOpenCategories().count ("Rap & Spoken"), 0u) << "a drag does not fold";

    // Press and release share x 40. The dragged flag is set, yet the closed category opens.
    release (rapHeader, 40, true); // held long, not moved: still a click
    EXPECT_EQ (browser->getOpenCategories().count ("Rap & Spoken"), 1u);

    const int fastFlow = rowOf ("Fast Flow");
    ASSERT_NE (fastFlow, -1);
    // The press is 30 pixels from the release, so no load happens, and the current index stays 0,
    // Init's.
    release (fastFlow, 60, true, 30);
    EXPECT_EQ (presets().getCurrentIndex(), 0) << "a drag does not load";

    release (fastFlow, 60);
    EXPECT_EQ (presets().getCurrentIndex(), indexOf ("Fast Flow"));
}

TEST_F (PresetBrowserTest, HoverFollowsTheMouseAndEndsWhenItLeaves)
{
    auto& list = children.list;
    // Sends a move at x 30 and the given y, then returns the event so it can be reused for
    // mouseExit.
    const auto move = [&list] (float y)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 30.0f, y }, {},
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &list, &list, now, { 30.0f, y }, now, 0, false);
        list.mouseMove (e);
        return e;
    };

    EXPECT_EQ (list.getHoverRow(), -1);
    move (27.0f);
    // The first header is 28 tall and covers y 0 to 27, so y 28 is the first pixel of row 1.
    EXPECT_EQ (list.getHoverRow(), 0) << "the header spans 0..27";
    move (28.0f);
    EXPECT_EQ (list.getHoverRow(), 1);
    // With few rows the list fills the viewport, so its last pixel row lies below every row.
    const auto below = move ((float) list.getHeight() - 1.0f);
    EXPECT_EQ (list.getHoverRow(), -1) << "below the last row";
    move (60.0f);
    // The move to y 60 sets the hover first, so clearing it is what the exit proves.
    list.mouseExit (below);
    EXPECT_EQ (list.getHoverRow(), -1);
}

TEST_F (PresetBrowserTest, HeaderClickAnywhereFolds)
{
    const int width = children.list.getWidth();
    // The header is taken only when Crooner starts hidden, that is when Male Vocal is closed.
    // Otherwise -1 fails the assert.
    const int header = rowOf ("Crooner") == -1 ? rowOf ("Male Vocal") : -1;
    ASSERT_NE (header, -1);

    // On a preset row this x would toggle the favourite. On a header it only opens the category.
    release (header, width - 3); // in the heart zone of a preset row
    EXPECT_EQ (browser->getOpenCategories().count ("Male Vocal"), 1u);
    EXPECT_NE (rowOf ("Crooner"), -1);

    release (rowOf ("Male Vocal"), 2);
    EXPECT_EQ (browser->getOpenCategories().count ("Male Vocal"), 0u);
    EXPECT_EQ (rowOf ("Crooner"), -1);

    // x 100 on Init's header closes the last open category.
    release (rowOf ("Init"), 100);
    EXPECT_TRUE (browser->getOpenCategories().empty()) << "Init folds like any other";
}

TEST_F (PresetBrowserTest, FavouriteFromElsewhereShowsAtTheNextRebuild)
{
    juce::SharedResourcePointer<UiSettings> settings;
    click (children.favouritesButton);
    EXPECT_TRUE (browser->getRows().empty());

    settings->toggleFavourite ("Crooner");
    browser->tick();
    // A tick does not rebuild the list for a favourite set elsewhere, so the filtered list stays
    // empty.
    EXPECT_TRUE (browser->getRows().empty()) << "favourites are not watched";

    browser->setBounds (browser->getBounds()); // no change, no rebuild
    // Setting the same bounds changes nothing, while a new height forces the layout and rebuild
    // that shows Crooner.
    browser->setSize (226, 600);
    EXPECT_EQ (listedNames(), std::vector<juce::String> { "Crooner" });
}

TEST_F (PresetBrowserTest, SegmentsAndLayoutAtPanelWidth)
{
    // Children keep 14-pixel margins: 14 + 198 + 14 = 226. The save button ends at 570, 14 above
    // the 584-pixel bottom.
    EXPECT_EQ (children.closeButton.getBounds(), juce::Rectangle<int> (193, 9, 24, 24));
    EXPECT_EQ (children.searchBox.getBounds(), juce::Rectangle<int> (14, 42, 198, 32));
    // The segments run from 17 to 209: three buttons of 62, 62 and 64 with 2-pixel gaps make 192,
    // that is 226 - 34.
    EXPECT_EQ (children.allButton.getBounds(), juce::Rectangle<int> (17, 87, 62, 24));
    EXPECT_EQ (children.favouritesButton.getBounds(), juce::Rectangle<int> (81, 87, 62, 24));
    EXPECT_EQ (children.userButton.getBounds(), juce::Rectangle<int> (145, 87, 64, 24));
    EXPECT_EQ (children.saveAsButton.getBounds(), juce::Rectangle<int> (14, 538, 198, 32));
    EXPECT_EQ (children.viewport.getBounds(), juce::Rectangle<int> (14, 124, 198, 404));

    browser->setSize (226, 644);
    // Sixty more pixels of height all go to the viewport: 404 becomes 464.
    EXPECT_EQ (children.viewport.getBounds(), juce::Rectangle<int> (14, 124, 198, 464));

    // Too narrow for anything: nothing gets a negative size.
    for (int width : { 0, 20, 34, 37 })
    {
        browser->setSize (width, 100);
        for (auto* child : browser->getChildren())
            EXPECT_GE (child->getWidth(), 0) << width;
        // The segment buttons and their gaps span width - 34, never less than zero: 20 gives 0 and
        // 37 gives 3.
        EXPECT_EQ (children.allButton.getWidth() + children.favouritesButton.getWidth() + children.userButton.getWidth()
                       + (children.favouritesButton.getX() - children.allButton.getRight())
                       + (children.userButton.getX() - children.favouritesButton.getRight()),
                   juce::jmax (0, width - 34));
    }
}

TEST_F (PresetBrowserTest, ListNarrowsForTheScrollBarOnlyWhenItOverflows)
{
    const int viewWidth = children.viewport.getWidth();
    const int viewHeight = children.viewport.getHeight();
    EXPECT_EQ (children.list.getWidth(), viewWidth);
    EXPECT_EQ (children.list.getHeight(), viewHeight) << "fewer rows: as tall as the viewport";

    for (const auto* category : { "Female Vocal", "Male Vocal", "Rap & Spoken", "Podcast & Speech" })
        release (rowOf (category), 50);

    const auto& last = browser->getRows().back();
    ASSERT_GT (last.y + last.height, viewHeight);
    // Ten pixels are taken from the list for the scroll bar, and its height becomes the bottom of
    // the last row.
    EXPECT_EQ (children.list.getWidth(), viewWidth - 10);
    EXPECT_EQ (children.list.getHeight(), last.y + last.height);
}

TEST_F (PresetBrowserTest, CloseAndSaveCallbacks)
{
    // These clicks come before any callback is set. They must not fail, and they must not add to
    // the counts below.
    click (children.closeButton);
    click (children.saveAsButton);

    int closes = 0, saves = 0;
    browser->onTogglePresetPanel = [&] { ++closes; };
    browser->onSavePreset = [&] { ++saves; };
    click (children.closeButton);
    click (children.saveAsButton);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (saves, 1);
}

TEST_F (PresetBrowserTest, VanishedUserPresetStillLoadsFromTheList)
{
    addUserPresets ({ "Short Lived" });
    click (children.userButton);
    ASSERT_EQ (listedNames(), std::vector<juce::String> { "Short Lived" });

    // The file is deleted after the list was built, so the row outlives the file.
    ASSERT_TRUE (PresetManager::getPresetsFolder().getChildFile ("Short Lived.tmpreset").deleteFile());
    // Releasing on the row still loads the preset by name and sets the threshold to -30.
    release (0, 40);
    EXPECT_EQ (presets().getCurrentPresetName(), "Short Lived");
    EXPECT_NEAR (test::realValue (*processor, "threshold"), -30.0f, 0.01f);

    presets().rescanUserPresets();
    browser->tick();
    // After a rescan and a tick, the User filter lists nothing.
    EXPECT_TRUE (browser->getRows().empty()) << "gone after the next scan";
}

TEST_F (PresetBrowserTest, AFavouriteChangedElsewhereRepaintsTheHearts)
{
    // The header bar's heart writes the same favourites; the rows show them at paint time,
    // so the list must be repainted when they change, not only when it is next hovered.
    browser->setVisible (true);
    ASSERT_TRUE (children.list.isVisible());
    auto& spy = test::spyOnRepaints (children.list);
    juce::SharedResourcePointer<UiSettings> settings;
    const auto current = presets().getCurrentPresetName();
    // This first tick takes in the current state, so a steady tick inside the loop has nothing to
    // repaint.
    browser->tick();

    for (const char* change : { "favourite set", "favourite cleared" })
    {
        SCOPED_TRACE (change);
        spy.repaints = 0;
        browser->tick();
        EXPECT_EQ (spy.repaints, 0) << "a steady tick repaints nothing";

        settings->toggleFavourite (current);   // what the header bar's heart does
        browser->tick();
        EXPECT_GT (spy.repaints, 0);
    }
    // Takes the spy's cached image off the list before the fixture is torn down.
    children.list.setCachedComponentImage (nullptr);
}
} // namespace
} // namespace temolan
